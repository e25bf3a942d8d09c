// Reading an input file of the text-file layer as items (numbers and strings
// separated by commas and line ends) or as lines ended by CR. The end of the
// data is failure 62; a read that fails takes nothing from the file.
#ifndef HARVEL_TEXTIO_FILES_ITEM_READER_H_
#define HARVEL_TEXTIO_FILES_ITEM_READER_H_

#include <string>
#include <string_view>

#include "textio/files/number_text.h"
#include "textio/files/status.h"
#include "textio/files/text_length.h"

namespace harvel {

struct InputFile;  // textio/files/input_file.h

Status readNumberItem(int fileNumber, Number* value);
Status readStringItem(int fileNumber, std::string* item);
// The next line without its line end, at most 255 bytes.
Status readLine(int fileNumber, std::string* line);
// readLine on a file already found with findInputFile, for a caller reading
// many lines in a row.
Status readLine(InputFile& file, std::string* line);
// The same line as readLine reads, without copying it when it lies whole in
// the file's read-ahead block: `line` views the block, or `spill` when the
// line had to be put together. The view is valid until the next read of the
// file.
Status readLineView(InputFile& file, std::string* spill, std::string_view* line);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_ITEM_READER_H_

// Reading an input file of the text-file layer as items (numbers and strings
// separated by commas and line ends) or as lines ended by CR. The end of the
// data is failure 62; a read that fails takes nothing from the file.
#ifndef HARVEL_TEXTIO_FILES_ITEM_READER_H_
#define HARVEL_TEXTIO_FILES_ITEM_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/files/input_file.h"
#include "textio/files/number_text.h"
#include "textio/files/status.h"
#include "textio/files/text_length.h"
#include "textio/files/utf8_units.h"

namespace harvel {

class TextInput;  // text_input.h

Status readNumberItem(TextInput& file, Number* value);
Status readStringItem(TextInput& file, std::string* item);
// The next line without its line end, at most 255 bytes.
Status readLine(TextInput& file, std::string* line);

// The lines readLine makes of a line of `length` bytes ended by CR: pieces
// of 255 bytes, then the rest, which is an empty line when the length is a
// multiple of 255.
constexpr std::uint64_t linesReadOf(std::uint64_t length) { return length / kMaxTextLength + 1; }

// A reader of an input file for a caller that reads many lines in a row
// (the record reader): the reading state stays in the file layer, which
// shows the caller its bytes only as views of its read-ahead block or as the
// caller's own scratch string. Valid while the file is.
class InputReader {
 public:
  explicit InputReader(TextInput& file);

  // The line readLine reads, without copying it when it lies whole in the
  // read-ahead block: `line` views the block, or `scratch` when the line had
  // to be put together. The view is valid until the next read of the file.
  // With kUtf8Character the pieces of a long line are 255 characters of
  // UTF-8 (utf8_units.h), not 255 bytes; the line ends are the same.
  Status readLine(std::string* scratch, std::string_view* line, LineUnit unit = LineUnit::kByte);

  // The bytes of the data from the reading position on that are in memory,
  // taking none of them: at least one, or none at the data end. `toDataEnd`
  // tells whether they run up to the data end. Valid until the next read.
  // At least kInputReadRoom readable bytes (that never count) follow them.
  Status peek(std::string_view* bytes, bool* toDataEnd);
  // The same, with the bytes not all searched for a byte 26 yet, for a
  // caller that looks at every byte it takes anyway and takes none from the
  // first byte 26 on (the reads after it then find the data end there).
  // `toDataEnd` tells whether they run up to the data end when none of them
  // is a byte 26.
  Status peekUnsearched(std::string_view* bytes, bool* toDataEnd);
  // Takes the first `count` bytes of those peek showed last; after
  // peekUnsearched, bytes the caller found to hold no byte 26.
  void take(std::size_t count);

 private:
  InputFile* file_;
};

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_ITEM_READER_H_

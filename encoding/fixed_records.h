// Records of a fixed number of bytes with no line ends between them (as
// mainframes write them): every byte, CR and LF included, is data. Each
// record is read as the line it would be if it were ended by CR: its pieces
// of 255 characters, then an empty piece when the last one is full. A last
// record cut short by the end of the data is read as a last line without
// its end, and its length is kept for the report.
#ifndef HARVEL_ENCODING_FIXED_RECORDS_H_
#define HARVEL_ENCODING_FIXED_RECORDS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "textio/files/item_reader.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"

namespace harvel::encoding {

class FixedRecords {
 public:
  FixedRecords(TextInput& data, std::size_t recordLength, LineUnit unit);

  // The next line, as InputReader::readLine gives one: fails with 62 at
  // the end of the data, or with the code of a read error. The view is
  // valid until the next call.
  Status readLine(std::string_view* line);

  // The bytes of a last record shorter than the record length; 0 when the
  // data ended at a record's end.
  std::size_t shortRecordBytes() const { return shortRecord_; }

 private:
  Status readRecord(bool* read);

  InputReader reader_;
  std::size_t recordLength_;
  LineUnit unit_;
  std::string record_;
  std::size_t at_ = 0;           // where the next piece begins
  bool inRecord_ = false;
  bool emptyPieceNext_ = false;  // the last piece was full
  std::size_t shortRecord_ = 0;
};

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_FIXED_RECORDS_H_

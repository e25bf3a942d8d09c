/*
 * Cuts data without line ends into records of a set byte length and hands each out in pieces of at
 * most 255 units, bytes or characters. readLine drives it: it asks readRecord for more only when
 * the last record is used up, then moves at_ through it. Lines are views into record_, which the
 * next record overwrites.
 */
#include "encoding/fixed_records.h"

#include "textio/files/failure_codes.h"
#include "textio/files/text_length.h"
#include "textio/files/utf8_units.h"

namespace harvel::encoding {

FixedRecords::FixedRecords(TextInput& data, std::size_t recordLength, LineUnit unit)
    : reader_(data), recordLength_(recordLength), unit_(unit) {
  record_.reserve(recordLength);
}

Status FixedRecords::readRecord(bool* read) {
  record_.clear();
  while (record_.size() < recordLength_) {
    std::string_view bytes;
    bool toDataEnd = false;
    HARVEL_RETURN_IF_FAILED(reader_.peek(&bytes, &toDataEnd));
    if (bytes.empty()) break;
    // One peek may show less than a record or reach into the next, so only the missing bytes are
    // taken.
    const std::size_t taken = std::min(bytes.size(), recordLength_ - record_.size());
    record_.append(bytes.data(), taken);
    reader_.take(taken);
  }
  *read = !record_.empty();
  if (*read && record_.size() < recordLength_) shortRecord_ = record_.size();
  return Status();
}

Status FixedRecords::readLine(std::string_view* line) {
  if (emptyPieceNext_) {
    emptyPieceNext_ = false;
    inRecord_ = false;
    *line = std::string_view();
    return Status();
  }
  if (!inRecord_) {
    bool read = false;
    HARVEL_RETURN_IF_FAILED(readRecord(&read));
    if (!read) return Status::failure(code::kEndOfData);
    inRecord_ = true;
    at_ = 0;
  }
  // A piece of at most 255 characters.
  std::size_t end = at_;
  std::size_t characters = 0;
  if (unit_ == LineUnit::kByte) {
    end = std::min(record_.size(), at_ + kMaxTextLength);
    characters = end - at_;
  } else {
    Utf8Units units;
    // Stops on the byte that begins character 256, so the continuation bytes of character 255 stay
    // in this piece.
    for (; end < record_.size(); ++end) {
      if (!units.begins(static_cast<unsigned char>(record_[end]))) continue;
      if (characters == kMaxTextLength) break;
      ++characters;
    }
  }
  *line = std::string_view(record_).substr(at_, end - at_);
  at_ = end;
  if (at_ == record_.size()) {
    // A whole record is a line ended by CR; a record cut short ends with the data.
    const bool whole = record_.size() == recordLength_;
    // Counted in bytes, a whole record of 510 gives 255, 255 and an empty piece; one of 600 gives
    // 255, 255 and 90.
    emptyPieceNext_ = whole && characters == kMaxTextLength;
    if (!emptyPieceNext_) inRecord_ = false;
  }
  return Status();
}

}  // namespace harvel::encoding

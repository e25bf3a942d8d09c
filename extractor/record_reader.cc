#include "extractor/record_reader.h"

#include "textio/failure_codes.h"
#include "textio/item_reader.h"
#include "textio/text_file.h"

namespace harvel {

RecordBuffer::RecordBuffer() {
  for (std::string& text : line) text.reserve(kMaxTextLength);
  spare.reserve(kMaxTextLength);
}

void cleanLine(std::string& line) {
  // One pass without branches the compiler can vectorize: a byte outside
  // 32..126 wraps to above 94 once 32 is taken off.
  for (char& c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    c = static_cast<unsigned char>(byte - 32) > 94 ? ' ' : c;
  }
}

Status readRecord(const FieldDefinitions& definitions, RecordBuffer& buffer,
                  std::int16_t* linesRead, RecordOutcome* outcome) {
  // A line is read aside and only then stored, so a failed read leaves the
  // entry with the previous record's text. Lines past the buffer are still
  // read, so records stay aligned.
  std::string& text = buffer.spare;
  const int lines = definitions.linesPerRecord;
  for (int j = 1; j <= lines; ++j) {
    Status read = readLine(kDataFileNumber, &text);
    if (!read.ok()) {
      if (!read.is(code::kEndOfData)) return read.at(Place::kDataRead);
      *linesRead = static_cast<std::int16_t>(j - 1);
      // A short record needs a line of its own: with no line read it would
      // repeat the previous record.
      const bool worthWriting = j > 1 && definitions.firstUsedLine <= *linesRead;
      *outcome = worthWriting ? RecordOutcome::kShort : RecordOutcome::kFinished;
      return Status();
    }
    if (j <= kMaxRecordLines) {
      cleanLine(text);
      buffer.line[j].swap(text);
    }
  }
  *linesRead = definitions.linesPerRecord;
  *outcome = RecordOutcome::kComplete;
  return Status();
}

}  // namespace harvel

#include "extractor/record_reader.h"

#include "textio/failure_codes.h"
#include "textio/item_reader.h"
#include "textio/text_file.h"

namespace harvel {

RecordBuffer::RecordBuffer() {
  for (std::string& text : line) text.reserve(kMaxTextLength);
  spare.reserve(kMaxTextLength);
}

namespace {

// A byte outside 32..126 wraps to above 94 once 32 is taken off: a choice
// without a branch, so the loops below are vectorized.
char cleaned(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return static_cast<unsigned char>(byte - 32) > 94 ? ' ' : c;
}

// Stores the cleaned line in one pass, copying and cleaning together.
void storeCleaned(std::string_view text, std::string& entry) {
  entry.resize(text.size());
  char* to = entry.data();
  for (std::size_t i = 0; i < text.size(); ++i) to[i] = cleaned(text[i]);
}

}  // namespace

void cleanLine(std::string& line) {
  for (char& c : line) c = cleaned(c);
}

Status readRecord(const FieldDefinitions& definitions, RecordBuffer& buffer,
                  std::int16_t* linesRead, RecordOutcome* outcome) {
  // A line is read aside (seen where the file layer holds it, or put
  // together in the spare string) and only then stored, so a failed read
  // leaves the entry with the previous record's text. Lines past the buffer
  // are still read, so records stay aligned.
  const int lines = definitions.linesPerRecord;
  for (int j = 1; j <= lines; ++j) {
    std::string_view text;
    Status read = readLineView(kDataFileNumber, &buffer.spare, &text);
    if (!read.ok()) {
      if (!read.is(code::kEndOfData)) return read.at(Place::kDataRead);
      *linesRead = static_cast<std::int16_t>(j - 1);
      // A short record needs a line of its own: with no line read it would
      // repeat the previous record.
      const bool worthWriting = j > 1 && definitions.firstUsedLine <= *linesRead;
      *outcome = worthWriting ? RecordOutcome::kShort : RecordOutcome::kFinished;
      return Status();
    }
    if (j <= kMaxRecordLines) storeCleaned(text, buffer.line[j]);
  }
  *linesRead = definitions.linesPerRecord;
  *outcome = RecordOutcome::kComplete;
  return Status();
}

}  // namespace harvel

#include "extractor/record_reader.h"

#include <algorithm>

#include "extractor/places.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"

namespace harvel {

RecordBuffer::RecordBuffer() { spare.reserve(kMaxTextLength); }

// The bytes past a line's length never reach the output (writeFields), so
// the lengths alone make the lines empty.
void RecordBuffer::forgetLines() {
  for (RecordLine& entry : line) entry.length = 0;
}

void storeCleanLine(std::string_view text, RecordLine& entry) {
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(kMaxTextLength));
  for (std::size_t i = 0; i < length; ++i) entry.text[i] = cleanedByte(text[i]);
  entry.length = static_cast<std::uint16_t>(length);
}

RecordLine& RecordLine::operator=(std::string_view bytes) {
  length = static_cast<std::uint16_t>(std::min(bytes.size(), static_cast<std::size_t>(kMaxTextLength)));
  std::copy_n(bytes.data(), length, text);
  return *this;
}

Status readRecord(TextInput& data, const FieldDefinitions& definitions, RecordBuffer& buffer,
                  std::int16_t* linesRead, RecordOutcome* outcome) {
  // A line is read aside (seen where the file layer holds it, or put
  // together in the spare string) and only then stored, so a failed read
  // leaves the entry with the previous record's text. Lines past the buffer
  // are still read, so records stay aligned.
  const int lines = definitions.linesPerRecord;
  InputReader reader(data);
  for (int j = 1; j <= lines; ++j) {
    std::string_view text;
    Status read = reader.readLine(&buffer.spare, &text);
    if (!read.ok()) {
      if (!read.is(code::kEndOfData)) return read.at(place::kDataRead);
      *linesRead = static_cast<std::int16_t>(j - 1);
      *outcome = outcomeAtDataEnd(definitions, j - 1);
      return Status();
    }
    if (j <= kMaxRecordLines) storeCleanLine(text, buffer.line[j]);
  }
  *linesRead = definitions.linesPerRecord;
  *outcome = RecordOutcome::kComplete;
  return Status();
}

}  // namespace harvel

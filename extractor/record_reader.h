// The record reader: a record is `linesPerRecord` consecutive lines of the
// data file. Lines are cleaned to printable bytes as they are
// stored; the buffer is never cleared, so a short last record shows the
// previous record's text in the lines it lacks.
#ifndef HARVEL_EXTRACTOR_RECORD_READER_H_
#define HARVEL_EXTRACTOR_RECORD_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extractor/field_definitions.h"
#include "textio/files/item_reader.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"

namespace harvel {

// Field texts are copied out of a line in whole chunks of this many bytes,
// of which only the text's own length counts.
inline constexpr std::size_t kTextChunk = 32;

// One line of the record: its bytes, then room for a chunk read from any
// position of the text, so a copy never reaches outside the line.
struct RecordLine {
  char text[kMaxTextLength + kTextChunk] = {};
  std::uint16_t length = 0;

  std::string_view view() const { return std::string_view(text, length); }
  // Stores `bytes` as they are, cut to 255 bytes.
  RecordLine& operator=(std::string_view bytes);
};

// Lines 0 to 300 of the current record; line j of the record is entry j and
// entry 0 is never written.
struct RecordBuffer {
  RecordBuffer();
  // Empties every line, as a new buffer has them, for the next file of a
  // caller that reads one file after another in one buffer.
  void forgetLines();
  RecordLine line[kMaxRecordLines + 1];
  std::string spare;  // where a line is put together when it cannot be seen in place
};

enum class RecordOutcome {
  kComplete,  // all lines read
  kShort,     // the data ended inside the record, which is still to be written
  kFinished,  // the data ended and nothing is to be written
};

// A byte below 32 or above 126 becomes a blank. Such a byte wraps to above
// 94 once 32 is taken off: a choice without a branch, so loops of it are
// vectorized.
inline char cleanedByte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return static_cast<unsigned char>(byte - 32) > 94 ? ' ' : c;
}

// Stores `text` in `entry` with every byte cleaned (cleanedByte), copying
// and cleaning in one pass; at most 255 bytes are kept.
void storeCleanLine(std::string_view text, RecordLine& entry);

// What a record is when the data ended after `linesRead` of its lines: a
// short record to be written, or nothing more. A short record needs a line
// of its own: with no line read it would repeat the previous record.
inline RecordOutcome outcomeAtDataEnd(const FieldDefinitions& definitions, int linesRead) {
  const bool worthWriting = linesRead > 0 && definitions.firstUsedLine <= linesRead;
  return worthWriting ? RecordOutcome::kShort : RecordOutcome::kFinished;
}

// Reads the next record of `data`. `linesRead` becomes the number of lines
// read. The end of the data is an outcome, never a failure; a failure is an
// operating-system read error (place kDataRead).
Status readRecord(TextInput& data, const FieldDefinitions& definitions, RecordBuffer& buffer,
                  std::int16_t* linesRead, RecordOutcome* outcome);

}  // namespace harvel

#endif  // HARVEL_EXTRACTOR_RECORD_READER_H_

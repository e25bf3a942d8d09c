// The block path of reading by characters: the records that lie whole in an
// input block, cut where the file layer holds them, with no line decoded
// first. UTF-8 is looked over a stretch of lines at a time for line ends,
// continuation bytes and what the path leaves alone, its characters checked
// well-formed 32 bytes at a time; a line's character places become bytes by
// the continuation bytes before them. A code page's line is looked over 64
// bytes at a time for its end and its bytes past printable ASCII, which are
// converted by its table as a text is copied, the ASCII between them copied
// in whole chunks. What such a line's reading would change (a control
// character or a malformed one among UTF-8 letters, a line longer than a
// piece, a line end the general reading sorts out) leaves its record to the
// record-by-record reading (character_records.cc), whose output is the
// same.
#ifndef HARVEL_BATCH_CHARACTER_BLOCKS_H_
#define HARVEL_BATCH_CHARACTER_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/character_records.h"
#include "batch/csv_output.h"
#include "batch/row_kernel.h"
#include "extractor/field_output.h"
#include "extractor/record_kernel.h"
#include "textio/files/status.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// Where a step's text starts and ends, as slots of LetterBlockPlan::boundaries.
struct TextSlots {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  // The text's line and first column (from 0), where an unknown byte in it is placed.
  std::int16_t textLine = 0;
  std::uint16_t textStart = 0;
};

struct LetterBlockPlan {
  bool usable = false;
  const encoding::ByteTable* table = nullptr;  // a code page; null for UTF-8
  std::size_t mostBytes = 0;                   // the most bytes a record of the edition's output touches
  // The character places of each line where some text starts or ends, in
  // order: line j's are [lineBoundaries[j], lineBoundaries[j + 1]). Each
  // record finds their bytes once a line, as it walks the line's
  // continuation bytes. Slot 0, always byte 0, is the start and end of
  // every text that is always empty.
  std::vector<std::uint16_t> boundaries;
  std::vector<std::uint32_t> lineBoundaries;
  std::vector<TextSlots> slots;  // by step of the edition's output or of the rows
  // The rows written straight into the output from the texts cut, when
  // the row kernel takes them; else each record's texts go to the writer.
  RowBlockPlan cutRows;
};

// Whether, and how, the block path takes the records of `settings` read by
// `reading`: lines (not records of a fixed length), UTF-8 or a code page
// that keeps printable ASCII as it is, UTF-8 output, every field one that
// can be cut.
LetterBlockPlan planLetterBlocks(const BatchSettings& settings, const CharacterReading& reading);

// Where a pass is: the records before it (for the places of unknown
// bytes of a code page) and what it meets; `record` gets the last record's
// lines as the record-by-record reading keeps them, so a short record that
// follows sees them.
struct LetterPassState {
  long recordsBefore = 0;
  CharacterFindings* findings = nullptr;
  CharacterRecord* record = nullptr;
};

// Writes, in `room`, the edition's output of the records that lie whole in
// `bytes` and that the block path takes, as writeRecordsInBlock does.
BlockPass writeEditionLetters(KernelPath path, const LetterBlockPlan& plan, const OutputPlan& output,
                              int linesPerRecord, const BlockBytes& bytes, const OutputRoom& room,
                              const LetterPassState& state);

// The same for rows of values by the plan's cutRows, which is usable.
BlockPass writeCutRowLetters(KernelPath path, const LetterBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                             const OutputRoom& room, const LetterPassState& state);

// The same for rows of values, each record's texts handed to `writer`;
// `failed` gets the first failure of a write, which ends the pass.
BlockPass writeRowLetters(KernelPath path, const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord,
                          const BlockBytes& bytes, CsvWriter& writer, const LetterPassState& state, Status* failed);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_CHARACTER_BLOCKS_H_

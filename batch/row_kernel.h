// The block path of harvel-batch's rows of values, in any form (row_form.h):
// the records that lie whole in an input block, written straight into the
// output buffer as the edition's fast path writes its fields. Each value's
// texts are copied in whole chunks (cleaned, or as they are when the
// record's lines are printable throughout), then looked over many bytes at
// a time for the bytes the form marks and, with --trim, for the blanks at
// its ends, which are dropped by moving the value once. Only a value that
// holds a marked byte, a typed column's value and an empty value its form
// writes as something are made again the general way.
//
// It takes the layouts whose every record ends its rows, and whose fields
// all can be cut; the others keep to the record-by-record writer
// (csv_output.h), whose output is the same.
#ifndef HARVEL_BATCH_ROW_KERNEL_H_
#define HARVEL_BATCH_ROW_KERNEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "batch/row_form.h"
#include "extractor/record_kernel.h"
#include "extractor/record_reader.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// A field's text inside a value, and what its separator keeps after it.
struct BlockPiece {
  std::int16_t textLine = 0;  // 0 for a text that is always empty
  std::uint16_t textStart = 0;
  std::uint16_t textWidth = 0;
  std::uint8_t keptLength = 0;
  char kept[4] = {};
};

struct BlockValue {
  // Its text when it is one field's (onePiece), else the pieces
  // [firstPiece, pieceEnd).
  bool onePiece = false;
  std::int16_t textLine = 0;
  std::uint16_t textStart = 0;
  std::uint16_t textWidth = 0;
  std::uint32_t firstPiece = 0;
  std::uint32_t pieceEnd = 0;
  // The bytes between its text and the next value's (or the record's end),
  // in RowBlockPlan::bytes: what the form puts after the column, a row end,
  // what it puts before the next column.
  std::uint32_t afterAt = 0;
  std::uint32_t afterLength = 0;
  std::uint32_t column = 0;  // in its row, from 0
  bool onlyInRow = false;
  // Made again through the form: always (a typed column, by its writer),
  // or when empty (an only value the form writes as something).
  bool remadeAlways = false;
  const ColumnValueWriter* typed = nullptr;
  const types::NumberCopy* number = nullptr;  // the typed column's copy of its numbers
  std::uint32_t countIndex = 0;                // where a copied number is counted
  bool remadeWhenEmpty = false;
  // With --trim, a one-field text of at most kMostBitTrimmed bytes trimmed
  // by the bits of its line's blanks, the line's `trimSlot` in
  // RowBlockPlan::trimLines.
  bool bitTrimmed = false;
  std::uint8_t trimSlot = 0;
};

// A line whose blanks are taken as bits for --trim, up to `chunks` chunks.
struct TrimLine {
  std::int16_t line = 0;
  std::uint8_t chunks = 0;
};
inline constexpr std::size_t kMostBitTrimmed = 56;
inline constexpr std::size_t kMostTrimLines = 16;

// A typed column's value in the fixed layout of the rows: the copies since
// the step before (RowBlockPlan::fixedCopies up to copiesEnd)
// write `bytesBefore` bytes, then the value is made from its field by the
// column's writer for the field's width, or by the column's general writer
// when that takes no such value, and the first bytes after it follow. The
// last step of a plan has no value: its copies end the record's rows.
struct FixedTypedStep {
  std::uint32_t copiesEnd = 0;
  std::uint32_t bytesBefore = 0;
  std::int16_t textLine = 1;  // a field of no bytes: the start of line 1
  std::uint16_t textStart = 0;
  std::uint16_t textWidth = 0;
  std::uint32_t valueIndex = 0;  // in RowBlockPlan::values
  std::uint32_t countIndex = 0;
  std::uint8_t afterLength = 0;
  char after[8] = {};
  types::FixedWidthCopy copy;
};

struct RowBlockPlan {
  bool usable = false;
  const RowForm* form = nullptr;
  // The typed column whose count is furthest on: its valueCounts() reach
  // every other's.
  const ColumnValueWriter* counter = nullptr;
  bool trim = false;
  MarkedBytes marked;
  std::vector<BlockPiece> pieces;
  std::vector<BlockValue> values;
  std::vector<TrimLine> trimLines;
  // What the form puts before a record's first value, every value's bytes
  // after it, the kept separators, then a chunk of zeros, so each is copied
  // in whole chunks.
  std::string bytes;
  std::uint32_t startLength = 0;  // at the start of `bytes`
  // By line, 0 to 300: the bytes a line needs for every text on it to be
  // whole, as for the edition's fixed layout.
  std::vector<std::uint16_t> needs;
  std::size_t mostBytes = 0;

  // The rows of a record whose lines hold every text whole, are printable
  // throughout and have no marked byte where the texts are taken, and that
  // --trim does not change: each text and each run of the plan's bytes at a
  // fixed place, laid out once as copies of whole chunks in the order of
  // their places, each copy writing over what the one before wrote past
  // its own bytes. A copy of line -1 copies the plan's bytes.
  // A typed column's value cannot be a copy of its text: the copies are
  // then laid out in runs, each from where the typed value before ended,
  // one run a step of `fixedSteps` (none when every column is text).
  bool fixedUsable = false;
  std::vector<FixedCopy> fixedCopies;
  std::vector<FixedTypedStep> fixedSteps;
  bool fixedPlanBytes = false;  // some copy is of the plan's bytes
  std::size_t fixedBytes = 0;
};

// The block plan of `plan` in `form`; not usable for the layouts the block
// path leaves to the record-by-record writer.
RowBlockPlan planRowBlocks(const CsvPlan& plan, const RowForm& form, int linesPerRecord, bool trim);

// A record's texts cut already, each step's as line i + 1 (line 0 is
// empty): the texts of data read by characters, cut where the places of
// their characters lie.
struct CutTexts {
  const char* at[kMaxRecordLines + 1];
  std::uint16_t size[kMaxRecordLines + 1];
};

// The block plan of `plan`'s rows in `form` from texts cut already, each
// of at most `bytesPerCharacter` bytes a character of its field; not usable
// for a typed column or more steps than a record has lines.
RowBlockPlan planCutRows(const CsvPlan& plan, const RowForm& form, bool trim, std::size_t bytesPerCharacter);

// Writes the rows of one record of cut `texts` at `out`, which has room for
// the plan's most bytes; returns their end. `plan` is usable.
char* writeCutRows(KernelPath path, const RowBlockPlan& plan, const CutTexts& texts, char* out);

// Writes, in `room`, the rows of the records that lie whole in `bytes`, as
// writeRecordsInBlock does for the edition's output (the same records, the
// same counting and the record buffer left the same). `plan` is usable.
BlockPass writeRowsInBlock(KernelPath path, const RowBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                           const OutputRoom& room, RecordBuffer& buffer);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_ROW_KERNEL_H_

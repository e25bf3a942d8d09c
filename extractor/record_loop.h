// The record loop: every record of an open data file read and written to an
// open output file, until the data runs out.
#ifndef HARVEL_EXTRACTOR_RECORD_LOOP_H_
#define HARVEL_EXTRACTOR_RECORD_LOOP_H_

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "extractor/field_output.h"
#include "extractor/places.h"
#include "extractor/record_kernel.h"
#include "extractor/record_reader.h"
#include "textio/files/item_reader.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel {

// Returns the first failure: a read error of the disk, or a field that
// cannot be written (with everything before it written). `recordsWritten`
// counts the records whose writing began. A record of no lines (a
// linesPerRecord of 0 or less) means the data is finished at once. The
// records that lie whole in an input block go the fast path `path` (by
// default the fastest this processor runs; record_kernel.h), the others
// readRecord and writeRecord; the output is the same either way.
Status writeAllRecords(TextInput& data, TextOutput& output, const FieldDefinitions& definitions,
                       Edition edition, long* recordsWritten, KernelPath path = fastestKernelPath());

// What the loop works out from the layout before the first record, for a
// caller that runs one file after another with one layout: the output plan
// and, when the fast path can take the records, its fixed layout.
struct RecordLoopPlan {
  OutputPlan output;
  FixedLayout fixed;
};
RecordLoopPlan planRecordLoop(Edition edition, const FieldDefinitions& definitions);

// The same loop with a plan made once and a buffer kept from file to file,
// whose lines are forgotten first.
Status writeAllRecords(TextInput& data, TextOutput& output, const FieldDefinitions& definitions,
                       const RecordLoopPlan& plan, RecordBuffer& buffer, long* recordsWritten,
                       KernelPath path = fastestKernelPath());

// The same loop for any writer of a record: `write(buffer)` is called for
// every complete or short record and returns a Status. Both the edition's
// output and the batch program's CSV go through it, so they see the same
// records. A writer that takes a second argument is told the lines the
// record's reading took (fewer than linesPerRecord for a short record), and
// `lastLinesRead`, when given, gets the lines the last reading took (those of
// a last record too short to be written, when the data ended inside one).
// The loop in `buffer`, whose lines are forgotten first.
template <typename WriteRecord>
Status forEachRecord(TextInput& data, const FieldDefinitions& definitions, RecordBuffer& buffer,
                     long* recordsWritten, WriteRecord&& write, std::int16_t* lastLinesRead = nullptr) {
  *recordsWritten = 0;
  if (lastLinesRead != nullptr) *lastLinesRead = 0;
  // With no line to a record there is nothing to read: the data is finished
  // at once rather than separators being written for ever.
  if (definitions.linesPerRecord <= 0) return Status();
  buffer.forgetLines();
  // Only a short record lowers linesRead, and the loop ends after it.
  std::int16_t linesRead = definitions.linesPerRecord;
  while (linesRead == definitions.linesPerRecord) {
    RecordOutcome outcome;
    HARVEL_RETURN_IF_FAILED(readRecord(data, definitions, buffer, &linesRead, &outcome));
    if (lastLinesRead != nullptr) *lastLinesRead = linesRead;
    if (outcome == RecordOutcome::kFinished) break;
    ++*recordsWritten;
    if constexpr (std::is_invocable_v<WriteRecord, const RecordBuffer&, std::int16_t>) {
      HARVEL_RETURN_IF_FAILED(write(static_cast<const RecordBuffer&>(buffer), linesRead));
    } else {
      HARVEL_RETURN_IF_FAILED(write(static_cast<const RecordBuffer&>(buffer)));
    }
  }
  return Status();
}

// The same loop for any writer of a block's records beside a writer of one
// record: `writeBlock(bytes, room, buffer)` writes the records that lie
// whole in the bytes in memory, as writeRecordsInBlock does, and returns
// its BlockPass; `writeOne(buffer)` writes the record the general reading
// took when the pass stopped at one that does not lie whole. The edition's
// loop is this one with its own two writers.
template <typename WriteBlock, typename WriteOne>
Status writeRecordsByBlock(TextInput& data, TextOutput& output, const FieldDefinitions& definitions,
                           RecordBuffer& buffer, long* recordsWritten, WriteBlock&& writeBlock, WriteOne&& writeOne) {
  *recordsWritten = 0;
  buffer.forgetLines();
  InputReader reader(data);
  for (;;) {
    // The records that lie whole in the bytes in memory, then, when the
    // pass stopped at one that does not, that record the general way, which
    // reads on into the next block or meets the end of the data. The pass
    // looks at every byte of the records it takes and stops at a record
    // that holds a byte 26, which the general reading then finds: the bytes
    // need no search for one before.
    BlockBytes bytes;
    std::string_view inMemory;
    HARVEL_RETURN_IF_FAILED(reader.peekUnsearched(&inMemory, &bytes.toDataEnd).at(place::kDataRead));
    bytes.at = inMemory.data();
    bytes.size = inMemory.size();
    OutputRoom room;
    HARVEL_RETURN_IF_FAILED(output.takeRoom(&room).at(place::kRecordWrite));
    const BlockPass pass = writeBlock(static_cast<const BlockBytes&>(bytes), static_cast<const OutputRoom&>(room),
                                      buffer);
    reader.take(pass.bytesTaken);
    *recordsWritten += pass.records;
    HARVEL_RETURN_IF_FAILED(output.commit(pass.bytesWritten).at(place::kRecordWrite));
    if (!pass.atRecordOutsideBytes) continue;

    std::int16_t linesRead;
    RecordOutcome outcome;
    HARVEL_RETURN_IF_FAILED(readRecord(data, definitions, buffer, &linesRead, &outcome));
    if (outcome == RecordOutcome::kFinished) return Status();
    ++*recordsWritten;
    HARVEL_RETURN_IF_FAILED(writeOne(static_cast<const RecordBuffer&>(buffer)));
    if (outcome == RecordOutcome::kShort) return Status();
  }
}

// The loop in a buffer of its own.
template <typename WriteRecord>
Status forEachRecord(TextInput& data, const FieldDefinitions& definitions, long* recordsWritten,
                     WriteRecord&& write, std::int16_t* lastLinesRead = nullptr) {
  auto buffer = std::make_unique<RecordBuffer>();
  return forEachRecord(data, definitions, *buffer, recordsWritten, std::forward<WriteRecord>(write),
                       lastLinesRead);
}

}  // namespace harvel

#endif  // HARVEL_EXTRACTOR_RECORD_LOOP_H_

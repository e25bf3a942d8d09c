#include "extractor/record_loop.h"

#include "extractor/field_output.h"
#include "extractor/file_numbers.h"
#include "extractor/places.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_file.h"

namespace harvel {

Status writeAllRecords(const FieldDefinitions& definitions, Edition edition, long* recordsWritten,
                       KernelPath path) {
  const OutputPlan plan = planOutput(edition, definitions);
  const auto writeOne = [&plan](const RecordBuffer& buffer) { return writeRecord(plan, buffer); };
  // A field that fails stops the first record: there is nothing to go fast.
  if (plan.wholeFields < plan.fields.size() || definitions.linesPerRecord <= 0) {
    return forEachRecord(definitions, recordsWritten, writeOne);
  }
  *recordsWritten = 0;
  const FixedLayout fixed = layOutFixed(plan, definitions.linesPerRecord);
  auto buffer = std::make_unique<RecordBuffer>();
  InputReader data;
  HARVEL_RETURN_IF_FAILED(InputReader::find(kDataFileNumber, &data).at(place::kDataRead));
  for (;;) {
    // The records that lie whole in the bytes in memory, then, when the
    // pass stopped at one that does not, that record the general way, which
    // reads on into the next block or meets the end of the data.
    BlockBytes bytes;
    std::string_view inMemory;
    HARVEL_RETURN_IF_FAILED(data.peek(&inMemory, &bytes.toDataEnd).at(place::kDataRead));
    bytes.at = inMemory.data();
    bytes.size = inMemory.size();
    OutputRoom room;
    HARVEL_RETURN_IF_FAILED(takeOutputRoom(kOutputFileNumber, &room).at(place::kRecordWrite));
    const BlockPass pass =
        writeRecordsInBlock(path, plan, fixed, definitions.linesPerRecord, bytes, room, *buffer);
    data.take(pass.bytesTaken);
    *recordsWritten += pass.records;
    HARVEL_RETURN_IF_FAILED(commitOutput(kOutputFileNumber, pass.bytesWritten).at(place::kRecordWrite));
    if (!pass.atRecordOutsideBytes) continue;

    std::int16_t linesRead;
    RecordOutcome outcome;
    HARVEL_RETURN_IF_FAILED(readRecord(definitions, *buffer, &linesRead, &outcome));
    if (outcome == RecordOutcome::kFinished) return Status();
    ++*recordsWritten;
    HARVEL_RETURN_IF_FAILED(writeOne(*buffer));
    if (outcome == RecordOutcome::kShort) return Status();
  }
}

}  // namespace harvel

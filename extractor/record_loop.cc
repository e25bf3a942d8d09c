#include "extractor/record_loop.h"

#include "extractor/field_output.h"

namespace harvel {

namespace {

// A field that fails stops the first record: there is nothing to go fast.
bool goesFast(const OutputPlan& plan, const FieldDefinitions& definitions) {
  return plan.wholeFields == plan.fields.size() && definitions.linesPerRecord > 0;
}

}  // namespace

RecordLoopPlan planRecordLoop(Edition edition, const FieldDefinitions& definitions) {
  RecordLoopPlan loop;
  loop.output = planOutput(edition, definitions);
  if (goesFast(loop.output, definitions)) loop.fixed = layOutFixed(loop.output, definitions.linesPerRecord);
  return loop;
}

Status writeAllRecords(TextInput& data, TextOutput& output, const FieldDefinitions& definitions,
                       Edition edition, long* recordsWritten, KernelPath path) {
  auto buffer = std::make_unique<RecordBuffer>();
  return writeAllRecords(data, output, definitions, planRecordLoop(edition, definitions), *buffer,
                         recordsWritten, path);
}

Status writeAllRecords(TextInput& data, TextOutput& output, const FieldDefinitions& definitions,
                       const RecordLoopPlan& loop, RecordBuffer& buffer, long* recordsWritten,
                       KernelPath path) {
  const OutputPlan& plan = loop.output;
  const FixedLayout& fixed = loop.fixed;
  const auto writeOne = [&output, &plan](const RecordBuffer& buffer) {
    return writeRecord(output, plan, buffer);
  };
  if (!goesFast(plan, definitions)) return forEachRecord(data, definitions, buffer, recordsWritten, writeOne);
  return writeRecordsByBlock(
      data, output, definitions, buffer, recordsWritten,
      [&](const BlockBytes& bytes, const OutputRoom& room, RecordBuffer& buffer) {
        return writeRecordsInBlock(path, plan, fixed, definitions.linesPerRecord, bytes, room, buffer);
      },
      writeOne);
}

}  // namespace harvel

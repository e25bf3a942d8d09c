#include "extractor/record_loop.h"

#include <cstdint>
#include <memory>

#include "extractor/field_output.h"
#include "extractor/record_reader.h"

namespace harvel {

Status writeAllRecords(const FieldDefinitions& definitions, Edition edition, long* recordsWritten) {
  *recordsWritten = 0;
  // With no line to a record there is nothing to read: the data is finished
  // at once rather than separators being written for ever.
  if (definitions.linesPerRecord <= 0) return Status();

  const OutputPlan plan = planOutput(edition, definitions);
  auto buffer = std::make_unique<RecordBuffer>();
  // Only a short record lowers linesRead, and the loop ends after it.
  std::int16_t linesRead = definitions.linesPerRecord;
  while (linesRead == definitions.linesPerRecord) {
    RecordOutcome outcome;
    HARVEL_RETURN_IF_FAILED(readRecord(definitions, *buffer, &linesRead, &outcome));
    if (outcome == RecordOutcome::kFinished) break;
    ++*recordsWritten;
    HARVEL_RETURN_IF_FAILED(writeRecord(plan, *buffer));
  }
  return Status();
}

}  // namespace harvel

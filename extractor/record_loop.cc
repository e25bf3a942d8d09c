#include "extractor/record_loop.h"

#include "extractor/field_output.h"

namespace harvel {

Status writeAllRecords(const FieldDefinitions& definitions, Edition edition, long* recordsWritten) {
  const OutputPlan plan = planOutput(edition, definitions);
  return forEachRecord(definitions, recordsWritten,
                       [&plan](const RecordBuffer& buffer) { return writeRecord(plan, buffer); });
}

}  // namespace harvel

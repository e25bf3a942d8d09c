// Columns whose bytes are packed decimal or binary numbers rather than
// characters: they survive only in records read by their length, and mean
// something only as their type reads them, so the run hands their bytes
// to their column's writer as the record holds them.
#ifndef HARVEL_BATCH_STORED_COLUMNS_H_
#define HARVEL_BATCH_STORED_COLUMNS_H_

#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "types/field_type.h"

namespace harvel::batch {

// The first column of packed or binary bytes, or -1 when there is none.
int firstStoredColumn(const std::vector<types::FieldType>& types);

// "packed decimal (COMP-3)" or "binary (COMP)".
std::string storageInWords(types::Storage storage);

// Marks the steps of `plan` that cut a value of a packed or binary column
// (`types` by column) to keep their bytes.
void keepStoredBytes(const std::vector<types::FieldType>& types, CsvPlan* plan);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_STORED_COLUMNS_H_

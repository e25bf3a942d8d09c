#include "batch/stored_columns.h"

namespace harvel::batch {

int firstStoredColumn(const std::vector<types::FieldType>& types) {
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i].storage != types::Storage::kDigits) return static_cast<int>(i);
  }
  return -1;
}

std::string storageInWords(types::Storage storage) {
  return storage == types::Storage::kPacked ? "packed decimal (COMP-3)" : "binary (COMP)";
}

void keepStoredBytes(const std::vector<types::FieldType>& types, CsvPlan* plan) {
  // The steps of a value up to the one that ends it; a row starts again
  // at its first column.
  std::size_t column = 0;
  for (CsvStep& step : plan->steps) {
    step.keepsBytes = column < types.size() && types[column].storage != types::Storage::kDigits;
    if (step.after == CsvStep::After::kNextValue) ++column;
    if (step.after == CsvStep::After::kNextRow) column = 0;
  }
}

}  // namespace harvel::batch

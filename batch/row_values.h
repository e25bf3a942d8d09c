// The values of each row that a layout makes of the records, as the CSV
// writer puts them together (csv_output.h) but kept as values, for an
// output that takes values rather than text: a database. A row may run over
// several records when the layout does not end it; a row with fewer values
// than the layout's columns leaves the others absent.
#ifndef HARVEL_BATCH_ROW_VALUES_H_
#define HARVEL_BATCH_ROW_VALUES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_output.h"
#include "extractor/record_reader.h"
#include "textio/files/status.h"

namespace harvel::batch {

class RowValues {
 public:
  RowValues(const CsvPlan& plan, bool trim) : plan_(plan), trim_(trim), values_(plan.columns) {}

  // Adds a record's fields. `onRow(values, count)` takes each row the
  // record ends, its first `count` values set, and returns a Status.
  template <typename OnRow>
  Status addRecord(const RecordBuffer& buffer, OnRow&& onRow) {
    for (const CsvStep& step : plan_.steps) {
      rowOpen_ = true;
      if (!step.source.failure.ok()) return step.source.failure;
      if (step.source.takesText) {
        const RecordLine& line = buffer.line[step.source.textLine];
        if (step.source.textStart < line.length) {
          values_[count_] += line.view().substr(step.source.textStart, step.source.textWidth);
        }
      }
      switch (step.after) {
        case CsvStep::After::kSameValue:
          values_[count_] += step.kept;
          break;
        case CsvStep::After::kNextValue:
          endValue();
          break;
        case CsvStep::After::kNextRow:
          HARVEL_RETURN_IF_FAILED(endRow(onRow));
          break;
      }
    }
    return Status();
  }

  // Ends a row left open by the last record.
  template <typename OnRow>
  Status finish(OnRow&& onRow) {
    return rowOpen_ ? endRow(onRow) : Status();
  }

 private:
  void endValue();

  template <typename OnRow>
  Status endRow(OnRow& onRow) {
    endValue();
    const std::size_t count = count_;
    count_ = 0;
    rowOpen_ = false;
    Status taken = onRow(static_cast<const std::vector<std::string>&>(values_), count);
    for (std::size_t i = 0; i < count; ++i) values_[i].clear();
    return taken;
  }

  const CsvPlan& plan_;
  bool trim_;
  std::vector<std::string> values_;
  std::size_t count_ = 0;  // values ended in the open row
  bool rowOpen_ = false;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_ROW_VALUES_H_

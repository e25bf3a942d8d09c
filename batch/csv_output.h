// Standard CSV from a layout, for readers that expect it: one row for every
// line the edition's output would have, one value between the separators
// that write a comma, each value quoted by the standard rule
// (layout_table/csv_value.h), CR LF after every row.
//
// The layout's meaning is the edition's own, read through the field
// output's reading of the table (fieldSourceOf, separatorFor): a field's
// text is cut the same way, code 2 joins it to the next inside one value,
// codes 1 and 4 end the row, and a separator that writes anything but a
// comma or a line end (a blank, ".", "/", ":") stays inside the value, so
// fields joined into a date or a time stay one value. A row the layout
// never ends (no line end in the last fields) is ended at the data's end.
#ifndef HARVEL_BATCH_CSV_OUTPUT_H_
#define HARVEL_BATCH_CSV_OUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/row_form.h"
#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "extractor/field_output.h"
#include "extractor/record_reader.h"
#include "textio/files/status.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

struct CsvStep {
  FieldSource source;
  enum class After { kSameValue, kNextValue, kNextRow } after = After::kSameValue;
  std::string_view kept;  // what a kSameValue separator adds to the value
  // The text is a packed or binary number's bytes, handed to its column's
  // writer as the record holds them, never through a character set.
  bool keepsBytes = false;
};

struct CsvPlan {
  std::vector<CsvStep> steps;
  // The most values a row of one record holds: the number of names the
  // header line gives.
  std::size_t columns = 1;
  // The last field ends a row: no row runs from one record into the next.
  bool rowsEndWithRecords = false;
};

CsvPlan planCsv(Edition edition, const FieldDefinitions& definitions);

// "c1", "c2", ... for the plan's columns.
std::vector<std::string> defaultColumnNames(const CsvPlan& plan);

// Standard CSV (csv_form.h), the form by default.
const RowForm& csvForm();

// Writes records as rows of values to `output`, in `form`, record by
// record. A row may run over several records when the layout does not end
// it. Between records its state is what it holds: a row left open, the
// values of it written, a value put together or spilled. A writer made
// fresh starts at a row's start; where the plan ends a row with every
// record (CsvPlan::rowsEndWithRecords) that is every record's start.
class CsvWriter {
 public:
  CsvWriter(TextOutput& output, const CsvPlan& plan, bool trim, const RowForm& form = csvForm())
      : output_(output), plan_(plan), form_(form), trim_(trim) {}

  // What the form starts with (CSV's header line of `names`, unless not
  // `wanted`).
  Status writeHeader(const std::vector<std::string>& names, bool wanted = true);
  Status writeRecord(const RecordBuffer& buffer);
  // The same for a record already cut: `texts[i]` is the text of the plan's
  // step i (empty for a step that takes none).
  Status writeRecordTexts(const std::vector<std::string_view>& texts);
  // Ends a row left open by the last record.
  Status finish();

 private:
  void endValue(bool onlyInRow);
  void endRow();
  void spillLongValue();
  Status handOver();
  template <typename TextOf>
  Status writeSteps(const TextOf& textOf);

  TextOutput& output_;
  const CsvPlan& plan_;
  const RowForm& form_;
  bool trim_;
  std::string value_;      // the value being put together
  // A value longer than a record or two (a layout that never ends its
  // values) is written as it grows, in quotes, rather than kept whole.
  bool valueSpilled_ = false;
  // With --trim, the blanks that end what a spilled value has so far: kept
  // back until something follows them, and dropped if nothing does.
  std::size_t heldBlanks_ = 0;
  std::string text_;       // finished values and rows not yet written
  bool rowOpen_ = false;   // a field has been written since the last row end
  std::size_t valuesInRow_ = 0;  // the values of the open row ended so far
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_CSV_OUTPUT_H_

#include "batch/csv_output.h"

#include "batch/csv_form.h"

#include <algorithm>

#include "extractor/places.h"
#include "layout_table/csv_value.h"
#include "textio/files/text_output.h"

namespace harvel::batch {
namespace {

// A value is written as it grows once it holds this many bytes.
constexpr std::size_t kLongValue = 64 * 1024;

std::string_view trimmedAtEnd(std::string_view value) {
  return value.substr(0, value.find_last_not_of(' ') + 1);
}


// The values of each row that one record's fields make. A record's last
// row runs on into the next record's first when no line end closes it.
std::size_t mostValuesInARow(const std::vector<CsvStep>& steps) {
  std::vector<std::size_t> rows(1, 1);
  for (const CsvStep& step : steps) {
    if (step.after == CsvStep::After::kNextValue) ++rows.back();
    if (step.after == CsvStep::After::kNextRow) rows.push_back(1);
  }
  if (rows.size() > 1) {
    // The part after the last line end (perhaps nothing) begins the next
    // record's first row.
    rows.front() += rows.back() - 1;
    rows.pop_back();
  }
  return *std::max_element(rows.begin(), rows.end());
}

}  // namespace

const RowForm& csvForm() {
  static const CsvForm form;
  return form;
}

CsvPlan planCsv(Edition edition, const FieldDefinitions& definitions) {
  CsvPlan plan;
  plan.steps.reserve(definitions.fieldCount);
  for (int i = 1; i <= definitions.fieldCount; ++i) {
    const FieldRow& row = definitions.table.row[i];
    CsvStep step;
    step.source = fieldSourceOf(row);
    const std::string_view separator = separatorFor(edition, row.sepCode);
    if (separator == ",") {
      step.after = CsvStep::After::kNextValue;
    } else if (separator == "\r\n") {
      step.after = CsvStep::After::kNextRow;
    } else {
      step.kept = separator;
    }
    plan.steps.push_back(step);
  }
  plan.columns = mostValuesInARow(plan.steps);
  plan.rowsEndWithRecords = !plan.steps.empty() && plan.steps.back().after == CsvStep::After::kNextRow;
  return plan;
}

std::vector<std::string> defaultColumnNames(const CsvPlan& plan) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= plan.columns; ++i) {
    std::string name = "c";
    name += std::to_string(i);
    names.push_back(name);
  }
  return names;
}

void CsvWriter::spillLongValue() {
  if (value_.size() < kLongValue || form_.columnWriter(valuesInRow_) != nullptr) return;
  if (!valueSpilled_) {
    // Blanks at the start go with --trim whatever follows them.
    if (trim_) {
      const std::size_t first = value_.find_first_not_of(' ');
      value_.erase(0, first == std::string::npos ? value_.size() : first);
    }
    if (value_.empty()) return;
    text_ += form_.before(valuesInRow_);
    form_.openLongText(text_);
    valueSpilled_ = true;
  }
  if (!trim_) {
    form_.writeLongTextPart(value_, text_);
    value_.clear();
    return;
  }
  // Blanks at the end are kept back, as a count: --trim drops them if the
  // value ends there. Only what came since the last spill is looked at, so
  // a long run of blanks costs its length once, not once a record.
  const std::size_t written = trimmedAtEnd(value_).size();
  if (written > 0) {
    form_.writeLongTextPart(std::string(heldBlanks_, ' '), text_);
    heldBlanks_ = 0;
    form_.writeLongTextPart(std::string_view(value_).substr(0, written), text_);
  }
  heldBlanks_ += value_.size() - written;
  value_.clear();
}

void CsvWriter::endValue(bool onlyInRow) {
  if (valueSpilled_) {
    const std::string_view rest = trim_ ? trimmedAtEnd(value_) : std::string_view(value_);
    if (!rest.empty()) form_.writeLongTextPart(std::string(heldBlanks_, ' '), text_);
    heldBlanks_ = 0;
    form_.writeLongTextPart(rest, text_);
    form_.closeLongText(text_);
    valueSpilled_ = false;
  } else {
    text_ += form_.before(valuesInRow_);
    const bool trimmed = trim_ && !form_.keepsBlanks(valuesInRow_);
    form_.writeValue(valuesInRow_, trimmed ? withoutEndBlanks(value_) : std::string_view(value_), onlyInRow, text_);
  }
  text_ += form_.after(valuesInRow_);
  value_.clear();
  ++valuesInRow_;
}

void CsvWriter::endRow() {
  endValue(valuesInRow_ == 0 && !valueSpilled_);
  text_ += form_.rowEnd();
  rowOpen_ = false;
  valuesInRow_ = 0;
}

Status CsvWriter::handOver() {
  Status written = output_.write(text_).at(place::kRecordWrite);
  text_.clear();
  return written;
}

Status CsvWriter::writeHeader(const std::vector<std::string>& names, bool wanted) {
  std::vector<std::string> written;
  for (const std::string& name : names) written.emplace_back(trim_ ? withoutEndBlanks(name) : std::string_view(name));
  form_.writeStart(written, wanted, text_);
  return handOver();
}

// `textOf(i, step)` gives the text step i cuts from the record.
template <typename TextOf>
Status CsvWriter::writeSteps(const TextOf& textOf) {
  for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
    const CsvStep& step = plan_.steps[i];
    rowOpen_ = true;
    if (!step.source.failure.ok()) {
      // What the record made before the failing field is written, as the
      // edition's output keeps it.
      HARVEL_RETURN_IF_FAILED(handOver());
      return step.source.failure;
    }
    if (step.source.takesText) value_ += textOf(i, step);
    switch (step.after) {
      case CsvStep::After::kSameValue:
        value_ += step.kept;
        break;
      case CsvStep::After::kNextValue:
        endValue(false);
        break;
      case CsvStep::After::kNextRow:
        endRow();
        break;
    }
  }
  spillLongValue();
  return handOver();
}

Status CsvWriter::writeRecord(const RecordBuffer& buffer) {
  return writeSteps([&buffer](std::size_t, const CsvStep& step) {
    // At most the width from the start; nothing when the line is shorter.
    const RecordLine& line = buffer.line[step.source.textLine];
    if (step.source.textStart >= line.length) return std::string_view();
    return line.view().substr(step.source.textStart, step.source.textWidth);
  });
}

Status CsvWriter::writeRecordTexts(const std::vector<std::string_view>& texts) {
  return writeSteps([&texts](std::size_t i, const CsvStep&) { return texts[i]; });
}

Status CsvWriter::finish() {
  if (rowOpen_) endRow();
  return handOver();
}

}  // namespace harvel::batch

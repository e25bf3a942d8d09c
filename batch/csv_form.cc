/*
 * Appends header names and values to the caller's string as CSV, the quoting itself left to the
 * layout functions.
 */
#include "batch/csv_form.h"

#include "layout_table/csv_value.h"

namespace harvel::batch {

void CsvForm::writeStart(const std::vector<std::string>& names, bool wanted, std::string& out) const {
  if (!wanted) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += before(i);
    writeText(names[i], names.size() == 1, out);
  }
  // Written even when there are no names.
  out += rowEnd();
}

void CsvForm::writeText(std::string_view text, bool onlyInRow, std::string& out) const {
  if (text.empty() && onlyInRow) {
    out += emptyOnlyValue();
    return;
  }
  layout::appendCsvValue(text, out);
}

// The enclosing quotes come from openLongText and closeLongText, so a value may arrive in several
// parts.
void CsvForm::writeLongTextPart(std::string_view part, std::string& out) const {
  layout::appendDoubledQuotes(part, out);
}

}  // namespace harvel::batch

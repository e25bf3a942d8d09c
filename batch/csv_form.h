// Standard CSV: values between commas, CR LF after every row, a header line
// of the columns' names; a value holding a comma, a double quote, CR or LF
// in double quotes with its double quotes doubled (layout_table/csv_value.h),
// and a row whose only value is empty written as "" so it is no blank line,
// which readers skip.
#ifndef HARVEL_BATCH_CSV_FORM_H_
#define HARVEL_BATCH_CSV_FORM_H_

#include "batch/row_form.h"

namespace harvel::batch {

class CsvForm final : public RowForm {
 public:
  void writeStart(const std::vector<std::string>& names, bool wanted, std::string& out) const override;
  std::string before(std::size_t index) const override { return index == 0 ? "" : ","; }
  std::string after(std::size_t) const override { return ""; }
  std::string_view rowEnd() const override { return "\r\n"; }
  void writeText(std::string_view text, bool onlyInRow, std::string& out) const override;
  void openLongText(std::string& out) const override { out += '"'; }
  void writeLongTextPart(std::string_view part, std::string& out) const override;
  void closeLongText(std::string& out) const override { out += '"'; }
  // CR and LF are never in a record's text, which is cleaned; they are in
  // no value the block path writes.
  MarkedBytes marked() const override { return {',', '"', false}; }
  std::string_view emptyOnlyValue() const override { return "\"\""; }
  std::size_t mostTextBytes(std::size_t size) const override { return 2 * size + 2; }
  // A value holding a comma and no double quote is only put in quotes.
  char quoteOfFirstMarked() const override { return '"'; }
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_CSV_FORM_H_

// JSON Lines: one object a row, LF after each, its keys the columns' names
// (as the CSV header gives them; "cN" for a value past the names) and its
// values JSON strings: a double quote and a backslash escaped with a
// backslash, the control bytes below 32 as \b \f \n \r \t or \u00XX, every
// other byte as it is, so UTF-8 passes through unchanged.
#ifndef HARVEL_BATCH_JSONL_FORM_H_
#define HARVEL_BATCH_JSONL_FORM_H_

#include <string>
#include <vector>

#include "batch/row_form.h"

namespace harvel::batch {

// `text` as the inside of a JSON string, at the end of `out`.
void appendJsonEscaped(std::string_view text, std::string& out);

class JsonLinesForm final : public RowForm {
 public:
  explicit JsonLinesForm(std::vector<std::string> names) : names_(std::move(names)) {}

  void writeStart(const std::vector<std::string>&, bool, std::string&) const override {}
  std::string before(std::size_t index) const override;
  std::string after(std::size_t index) const override { return columnWriter(index) ? "" : "\""; }
  std::string_view rowEnd() const override { return "}\n"; }
  void writeText(std::string_view text, bool, std::string& out) const override { appendJsonEscaped(text, out); }
  void openLongText(std::string&) const override {}
  void writeLongTextPart(std::string_view part, std::string& out) const override { appendJsonEscaped(part, out); }
  void closeLongText(std::string&) const override {}
  MarkedBytes marked() const override { return {'"', '\\', true}; }
  std::string_view emptyOnlyValue() const override { return ""; }
  std::size_t mostTextBytes(std::size_t size) const override { return 6 * size; }

 private:
  std::vector<std::string> names_;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JSONL_FORM_H_

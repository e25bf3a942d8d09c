// Rows of values given as text, written in a form (CSV, JSON Lines): for a
// writer whose values come from elsewhere than one layout's fields, for
// instance one output a record type with the carried fields first. The
// values are written as harvel-batch writes its own rows: by the form's
// rule, a typed column by its writer, --trim taking the blanks at each
// value's ends.
#ifndef HARVEL_BATCH_TEXT_ROWS_H_
#define HARVEL_BATCH_TEXT_ROWS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/row_form.h"
#include "textio/files/status.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

enum class RowFormat { kCsv, kJsonLines };

// The form, its columns named `names` (JSON Lines' keys).
std::unique_ptr<RowForm> makeRowForm(RowFormat format, std::vector<std::string> names);

class TextRows {
 public:
  TextRows(TextOutput& output, const RowForm& form, bool trim);

  // What the form starts with (CSV's header line of `names`, unless not
  // `wanted`).
  Status writeStart(const std::vector<std::string>& names, bool wanted = true);
  // One row, its values in column order.
  Status writeRow(const std::vector<std::string_view>& values);

 private:
  // What the form puts around each column, asked once for a row of `count`
  // values rather than for every value of every row.
  void planColumns(std::size_t count);

  TextOutput& output_;
  const RowForm& form_;
  bool trim_;
  std::string text_;
  std::vector<std::string> before_, after_;
  std::string rowEnd_;
  // The bytes that make the form write a text otherwise than as it is, and
  // those past ASCII, left to the form.
  bool marked_[256] = {};
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_TEXT_ROWS_H_

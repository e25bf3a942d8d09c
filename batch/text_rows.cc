#include "batch/text_rows.h"

#include "batch/csv_form.h"
#include "batch/jsonl_form.h"
#include "extractor/places.h"

namespace harvel::batch {

std::unique_ptr<RowForm> makeRowForm(RowFormat format, std::vector<std::string> names) {
  if (format == RowFormat::kJsonLines) return std::make_unique<JsonLinesForm>(std::move(names));
  return std::make_unique<CsvForm>();
}

Status TextRows::writeStart(const std::vector<std::string>& names, bool wanted) {
  std::vector<std::string> written;
  for (const std::string& name : names) written.emplace_back(trim_ ? withoutEndBlanks(name) : name);
  text_.clear();
  form_.writeStart(written, wanted, text_);
  return output_.write(text_).at(place::kRecordWrite);
}

TextRows::TextRows(TextOutput& output, const RowForm& form, bool trim)
    : output_(output), form_(form), trim_(trim), rowEnd_(form.rowEnd()) {
  const MarkedBytes marked = form.marked();
  marked_[static_cast<unsigned char>(marked.first)] = true;
  marked_[static_cast<unsigned char>(marked.second)] = true;
  // Control bytes (CR and LF among them, which a text given here may hold
  // though a record's never does) and bytes past ASCII are left to the
  // form, whatever it does with them.
  for (int c = 0; c < 32; ++c) marked_[c] = true;
  for (int c = 127; c < 256; ++c) marked_[c] = true;
}

void TextRows::planColumns(std::size_t count) {
  before_.clear();
  after_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    before_.push_back(form_.before(i));
    after_.push_back(form_.after(i));
  }
}

Status TextRows::writeRow(const std::vector<std::string_view>& values) {
  if (before_.size() != values.size()) planColumns(values.size());
  text_.clear();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!before_[i].empty()) text_ += before_[i];
    const std::string_view value = trim_ ? withoutEndBlanks(values[i]) : values[i];
    // A text the form writes as it is goes straight in; the rest (a marked
    // byte, an empty value, a typed column) the form writes itself.
    bool asItIs = !value.empty() && form_.columnWriter(i) == nullptr;
    for (std::size_t j = 0; asItIs && j < value.size(); ++j) asItIs = !marked_[static_cast<unsigned char>(value[j])];
    if (asItIs) {
      text_ += value;
    } else {
      form_.writeValue(i, value, values.size() == 1, text_);
    }
    if (!after_[i].empty()) text_ += after_[i];
  }
  text_ += rowEnd_;
  return output_.write(text_).at(place::kRecordWrite);
}

}  // namespace harvel::batch

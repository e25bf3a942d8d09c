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

Status TextRows::writeRow(const std::vector<std::string_view>& values) {
  text_.clear();
  for (std::size_t i = 0; i < values.size(); ++i) {
    text_ += form_.before(i);
    form_.writeValue(i, trim_ ? withoutEndBlanks(values[i]) : values[i], values.size() == 1, text_);
    text_ += form_.after(i);
  }
  text_ += form_.rowEnd();
  return output_.write(text_).at(place::kRecordWrite);
}

}  // namespace harvel::batch

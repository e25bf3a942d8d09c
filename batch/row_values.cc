#include "batch/row_values.h"

namespace harvel::batch {

void RowValues::endValue() {
  std::string& value = values_[count_];
  if (trim_) {
    const std::size_t last = value.find_last_not_of(' ');
    value.erase(last == std::string::npos ? 0 : last + 1);
    value.erase(0, value.find_first_not_of(' '));
  }
  // The plan counts the most values a row holds when the layout ends its
  // rows; one that never does makes rows as long as the data.
  if (++count_ == values_.size()) values_.emplace_back();
}

}  // namespace harvel::batch

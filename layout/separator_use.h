// Where the data holds the character written between values: a value that
// holds it must be quoted, or a CSV reader splits it in two.
#ifndef HARVEL_LAYOUT_SEPARATOR_USE_H_
#define HARVEL_LAYOUT_SEPARATOR_USE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout_table/layout_table.h"

namespace harvel::layout {

class SeparatorUse {
 public:
  // `separator` 0: values are not separated, and nothing needs quotes.
  SeparatorUse(char separator, int lines) : separator_(separator), seen_(lines) {}

  // The physical line `number` of the data (from 1), cleaned; `place` is
  // its line of the record, from 0, for a caller that counts it anyway.
  void add(long number, std::string_view text) { add(static_cast<int>((number - 1) % lines()), text); }
  void add(int place, std::string_view text);
  // The columns of `layout` that hold the separator in some record.
  std::vector<bool> columnsHolding(const Layout& layout) const;
  long lines() const { return static_cast<long>(seen_.size()); }

 private:
  char separator_;
  std::vector<std::vector<std::uint8_t>> seen_;  // per line of the record, per position
};

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_SEPARATOR_USE_H_

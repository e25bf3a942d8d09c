// Which lines of the data are no records, by the layout's skip rules, tried
// in the order the file gives them: a line one rule's tests take; the lines
// of a page heading, from the page break up to (or through) the line that
// ends it, however long the heading is; and every line outside the sections
// that lie from a start line to an end line, those two included.
#ifndef HARVEL_RECORD_TYPES_LINE_SKIPPER_H_
#define HARVEL_RECORD_TYPES_LINE_SKIPPER_H_

#include <string_view>
#include <vector>

#include "record_types/file_layout.h"

namespace harvel::record_types {

class LineSkipper {
 public:
  explicit LineSkipper(const std::vector<SkipRule>& rules) : rules_(rules), inside_(rules.size(), false) {}

  // The rule that takes `line`, or -1 when the line may be a record.
  int take(std::string_view line);

 private:
  const std::vector<SkipRule>& rules_;
  // kHeading: within a heading; kOutside: within a section.
  std::vector<bool> inside_;
};

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_LINE_SKIPPER_H_

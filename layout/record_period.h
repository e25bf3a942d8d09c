// Finding how many lines a record of a report has, from the lines alone: the
// smallest period at which the lines' shapes repeat (where the blanks fall,
// the word a line starts with, its length, a rule of dashes).
#ifndef HARVEL_LAYOUT_RECORD_PERIOD_H_
#define HARVEL_LAYOUT_RECORD_PERIOD_H_

#include <string>
#include <vector>

namespace harvel::layout {

struct PeriodFinding {
  int lines = 1;          // lines a record
  bool standsOut = false; // false: no period did better than one line a record
  double alike = 0;       // how alike the lines of one place in a record are, 0..1
  double alikeAsOne = 0;  // the same for one line a record
};

// The longest record looked for.
inline constexpr int kMaxPeriod = 24;

// `lines` are cleaned physical lines from the start of the data. A period
// is considered only when the sample holds at least three records of it.
PeriodFinding findRecordPeriod(const std::vector<std::string>& lines);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_RECORD_PERIOD_H_

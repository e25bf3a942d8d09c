// Finding a report's columns from its records: for each line of the record,
// the columns are the runs of positions that are not blank in some record,
// separated by positions blank in every record. A run that holds the same
// word label in every record ("DEPT", "NAME:", "TOTAL") is a constant, not a
// field, and so is such a label at the end of a run, where a long value has
// run into it; so is a rule, a run of one punctuation mark such as "-----",
// even where some records leave a blank in it, as long as every record
// holds some of it. Any other text the same in every record (a station's
// key, a year, a flag) is a field: the file happens to hold one value.
#ifndef HARVEL_LAYOUT_COLUMN_FINDER_H_
#define HARVEL_LAYOUT_COLUMN_FINDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/position_marks.h"

namespace harvel::layout {

// Text that reads as a label rather than a value: its first letter or digit
// is a letter, it has more letters than digits, and it has two letters or
// ends in a mark that ends a label (":", "=", "#", "."). So "NAME", "ID3",
// "(kg)" and "K:" are labels; "USW00094728", "N", "A1" and "1990" are values.
bool isWordLabel(std::string_view text);

struct Run {
  long start = 0;  // from 0
  long length = 0;
  bool constant = false;
  std::string text;  // the constant's text
};

// What the records show at each position of one line of the record.
// Fewer records than this may hold the same byte in a field by chance, so a
// label is not looked for inside a run of text.
inline constexpr long kRecordsToSplitLabels = 3;

class LineColumns {
 public:
  // One record's text of this line, cleaned. With `separator` (0 for none)
  // the positions that hold it are noted (holdsSeparator). True when the
  // text holds a double quote, which the same pass finds. With
  // `roomAfter` the 32 bytes after the text may be read (and count for
  // nothing).
  bool add(std::string_view text, char separator = 0, bool roomAfter = false) {
    if (static_cast<long>(text.size()) > width_) width_ = static_cast<long>(text.size());
    ++records_;
    return marks_.take(text, separator, roomAfter);
  }
  long records() const { return records_; }
  // The runs, in order. With fewer than two records nothing can be told
  // constant, so every run is a field.
  std::vector<Run> runs() const;
  // Whether some record held the separator in [start, start + length).
  bool holdsSeparator(long start, long length) const;

 private:
  bool labelAt(long position) const;
  void splitLabels(const Run& run, std::vector<Run>* runs) const;
  // The first record's text of [start, start + length), where every record
  // has the same bytes.
  std::string sameText(long start, long length) const;

  long records_ = 0;
  long width_ = 0;  // the longest record's length
  PositionMarks marks_;
};

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_COLUMN_FINDER_H_

// The length of each physical line of a record, which decides how the run
// reads it: given on the command line, measured from a data file, or taken
// as the end of the last column of each line.
#ifndef HARVEL_LAYOUT_RECORD_LENGTHS_H_
#define HARVEL_LAYOUT_RECORD_LENGTHS_H_

#include <string>
#include <vector>

#include "encoding/data_encoding.h"
#include "layout/separator_use.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

// "400", or one length for each line of the record: "400,80,80". A single
// length holds for every line.
Outcome parseRecordLengths(const std::string& text, int lines, std::vector<long>* lengths);

// The lengths seen at each line of the record. Lengths that differ in a way
// the run reads alike (a line trimmed of its trailing blanks) settle on the
// longest, with a note; lengths the run reads as a different number of
// lines are an error, since no one definition fits them.
class LengthsSeen {
 public:
  explicit LengthsSeen(int lines) : seen_(lines) {}
  // The physical line `number` of the data (from 1), of `length` bytes;
  // `place` is its line of the record, from 0, for a caller that counts it
  // anyway.
  void add(long number, long length) {
    add(number, length, static_cast<int>((number - 1) % static_cast<long>(seen_.size())));
  }
  void add(long number, long length, int place) {
    Seen& s = seen_[static_cast<std::size_t>(place)];
    if (s.shortest < 0 || length < s.shortest) s.shortest = length, s.shortestAt = number;
    if (length > s.longest) s.longest = length, s.longestAt = number;
  }
  Outcome settle(const std::string& dataName, std::vector<long>* lengths, std::vector<std::string>* notes) const;

 private:
  struct Seen {
    long shortest = -1, longest = -1;
    long shortestAt = 0, longestAt = 0;  // the data's line numbers
  };
  std::vector<Seen> seen_;
};

// Measures the data file's lines, read as records of `lines` physical lines
// (ended at an LF alone too with `loneLineFeedsEndLines`). `separators`,
// when not null, learns where the lines hold the separator.
// `reading` tells how its bytes are read (DataLines::open).
Outcome measureRecordLengths(const std::string& dataName, int lines, std::vector<long>* lengths,
                             std::vector<std::string>* notes, SeparatorUse* separators, bool loneLineFeedsEndLines,
                             const encoding::DataEncoding& reading);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_RECORD_LENGTHS_H_

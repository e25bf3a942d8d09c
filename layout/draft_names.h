// The names harvel-fld's draft gives the fields it finds: a field after a
// constant label is named for the label, any other for its place (l2c3,
// the third field of line 2), each name given once.
#ifndef HARVEL_LAYOUT_DRAFT_NAMES_H_
#define HARVEL_LAYOUT_DRAFT_NAMES_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "layout/column_finder.h"

namespace harvel::layout {

// The names given so far, and for each name asked for the suffix its next
// copy tries first: the first free suffix of a name only grows, so starting
// from the last one gives the same names as counting from 2 each time,
// without a search as long as the copies so far.
struct TakenNames {
  std::set<std::string> names;
  std::map<std::string, int> nextSuffix;
};

// The names of the fields (the runs not constant) of line `line` (from 1),
// in order, each taken in `taken`.
std::vector<std::string> fieldNames(const std::vector<Run>& runs, int line, TakenNames& taken);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_DRAFT_NAMES_H_

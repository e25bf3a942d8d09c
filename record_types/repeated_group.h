// A repeated group: the same few fields written again and again at a fixed
// stride along a line, such as a month's 31 day-groups of a value and its
// flags. Its occurrences are the record's columns like any others, each
// field's name followed by _1, _2, ... (the wide form, which every output
// writes by default); the long form writes one row an occurrence instead,
// the record's other columns on each, then the occurrence's number under
// the group's name, then the occurrence's fields under their own names.
#ifndef HARVEL_RECORD_TYPES_REPEATED_GROUP_H_
#define HARVEL_RECORD_TYPES_REPEATED_GROUP_H_

#include <cstddef>
#include <string>
#include <vector>

#include "record_types/field_attributes.h"

namespace harvel::record_types {

// The most occurrences a group may have: no row of the run holds more
// fields than this, and the long form's number takes at most 3 digits.
inline constexpr int kMostOccurrences = 800;

// Where a group's occurrences lie among the columns of its layout.
struct RepeatedGroup {
  std::string name;  // of the occurrence number's column in the long form
  int occurs = 0;
  long stride = 0;   // bytes from an occurrence's start to the next one's
  // The columns [first, first + occurs * each): occurrence k (from 1) is
  // [first + (k - 1) * each, first + k * each).
  std::size_t first = 0;
  std::size_t each = 0;
  std::vector<std::string> names;  // an occurrence's columns in the long form
  int sourceLine = 0;
};

// A group as a layout file writes it: its fields at their places in the
// first occurrence, under their own names.
struct GroupDraft {
  RepeatedGroup group;
  std::vector<FieldAttributes> fields;
};

// The name a field of occurrence `k` has in the wide form: "value_3".
std::string occurrenceName(const std::string& name, int k);

// Checks the group (a name, its fields on one line, within its stride, the
// last occurrence within `lineLength` when that is given) and appends its
// occurrences to `fields`, setting `first`, `each` and `names`. A failure
// says what to write instead; the caller names the group's line.
bool appendOccurrences(GroupDraft& draft, long lineLength, long base, std::vector<FieldAttributes>* fields,
                       std::string* error);

// That the long form's columns have names of their own: the occurrence
// number's and the group's fields' are none of the record's other columns.
// `columns` are the names of the wide row.
bool checkLongNames(const RepeatedGroup& group, const std::vector<std::string>& columns, std::string* error);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_REPEATED_GROUP_H_

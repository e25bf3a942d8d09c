// The layout of a whole data file: its record types, each chosen by tests on
// a line's bytes, with its fields, the parent whose latest record's fields
// each of its rows carries, and the type it continues; and the rules for the
// lines that are no records (lines to skip, page headings, the lines outside
// a section). A layout of one type without tests or rules is what a layout
// table or a definition file says.
#ifndef HARVEL_RECORD_TYPES_FILE_LAYOUT_H_
#define HARVEL_RECORD_TYPES_FILE_LAYOUT_H_

#include <string>
#include <vector>

#include "record_types/field_attributes.h"
#include "record_types/line_test.h"
#include "record_types/repeated_group.h"

namespace harvel::record_types {

// One value of a type's rows, in the order they are written: the carried
// values first, then the type's own fields, then what continuation types
// add under names of their own.
struct RowColumn {
  std::string name;
  int carriedFrom = -1;  // the parent's column, for a carried value
  // The field's type; a carried value's is its parent's column's.
  types::FieldType type;
};

struct RecordType {
  std::string name;
  std::vector<LineTest> tests;  // all must pass; none: the default type, tried last
  int lines = 0;                // 0 until set: the largest line of a field
  long lineLength = 0;          // when given, no field may end past it
  std::string parent;
  std::vector<std::string> carry;  // names of the parent's columns
  std::string continues;        // a continuation line of this type
  std::vector<FieldAttributes> fields;
  // Runs of `fields` that repeat a group of fields at a stride.
  std::vector<RepeatedGroup> groups;
  int sourceLine = 0;

  // Worked out by finishFileLayout.
  int parentIndex = -1;
  int continuesIndex = -1;
  std::vector<RowColumn> columns;
  // For a continuation type: the column of the continued type's row each of
  // its fields adds its text to.
  std::vector<int> addsTo;
};

struct SkipRule {
  enum class Kind {
    kLine,     // a line that passes `when`
    kHeading,  // from a line that passes `when` (a page break) until one that passes `until`
    kOutside,  // every line outside the sections from `when` to `until`
  } kind = Kind::kLine;
  std::string name;
  std::vector<LineTest> when;
  std::vector<LineTest> until;
  bool through = false;  // kHeading: the line that passes `until` belongs to the heading
  int sourceLine = 0;
};

struct FileLayout {
  std::vector<RecordType> types;
  std::vector<SkipRule> skips;

  // One type, no test, no parent, no rule: a layout of one record.
  bool singleRecord() const;
};

// Resolves names into indices and checks the whole: names unique and fit for
// a file name, fields inside their type's lines and line length without
// overlapping, parents known and without a loop, carried and tested fields
// known, every type reachable by its tests. A failure starts with the layout
// file's line ("line N: ") and says what to write instead.
bool finishFileLayout(FileLayout* layout, std::string* error);

int findType(const FileLayout& layout, const std::string& name);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_FILE_LAYOUT_H_

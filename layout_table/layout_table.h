// The columns of a fixed-width record, and the layout table that lists them:
// a CSV table with a header row naming, in any letter case and by any of
// the usual names, the column's name, any two of its start, length and end
// (inclusive), or its width alone (the columns then lie end to end), and
// optionally its record line (from 1) and what else people keep beside a
// column: a description, a type, its decimals, a label.
#ifndef HARVEL_LAYOUT_TABLE_LAYOUT_TABLE_H_
#define HARVEL_LAYOUT_TABLE_LAYOUT_TABLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout_table/outcome.h"
#include "record_types/repeated_group.h"
#include "types/field_type.h"

namespace harvel::layout {

struct Column {
  std::string name;
  int line = 1;     // line of the record, from 1
  long start = 0;   // first byte of the line, from 0
  long length = 0;  // bytes, at least 1
  int sourceLine = 0;  // the layout's line the column comes from, for messages
  // What the layout says beside the position, kept as it is written there.
  std::string label;
  std::string description;
  std::string type;
  std::optional<int> decimals;
  // What the column's text means, as far as the layout tells (text when it
  // does not); written by its type only when the output asks for types.
  types::FieldType valueType;
};

struct Layout {
  std::vector<Column> columns;  // in the order of the layout: the output order
  bool hasLineColumn = false;
  int lines = 1;  // the record's physical lines: the largest `line`, or more if the layout says so
  bool named = true;  // false when the layout gives no names (they are then c1, c2, ...)
  // Runs of `columns` that repeat a group of fields (a layout file's
  // [[type.group]], a copybook's OCCURS on a group), in the order of their
  // first columns.
  std::vector<record_types::RepeatedGroup> groups;
};

// How a table's starts and ends count. Found: from 1, unless some start is
// 0; a table without a 0 could count either way, and reading it says which.
enum class PositionBase { kFound, kZero, kOne };

// Reads the table's text. A failure names the table's line it comes from;
// `notes` receives which base was taken when the table did not tell.
Outcome readLayout(std::string_view text, PositionBase base, Layout* layout, std::vector<std::string>* notes);

// Whether a header row names what a layout table needs: a length (or
// width) or two of start, length and end.
bool namesLayoutColumns(const std::vector<std::string>& header);

// The table of `layout` (name, start, length, and line when the record has
// several lines), starts counted from 1, lines ended by CR LF.
std::string formatLayout(const Layout& layout);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_LAYOUT_TABLE_H_

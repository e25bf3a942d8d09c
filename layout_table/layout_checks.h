// What every layout must be, whatever form it was read from: columns of at
// least one byte on the record's lines 1 to 300, and no two sharing a byte.
#ifndef HARVEL_LAYOUT_TABLE_LAYOUT_CHECKS_H_
#define HARVEL_LAYOUT_TABLE_LAYOUT_CHECKS_H_

#include <string>

#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

// Adds a column as a statement form gives it: `firstColumn` counted from 1.
// A failure names `sourceLine` and the column.
Outcome placeColumn(Layout* layout, const std::string& name, long recordLine, long firstColumn, long width,
                    int sourceLine, Column** placed);

// The name of the column at `index` (from 0) of a layout that names none:
// c1, c2, ...
std::string unnamedColumn(std::size_t index);

// Sets the record's lines from its columns (never fewer than it has) and
// checks that no two columns overlap.
Outcome finishLayout(Layout* layout);

// Fails on the first two columns of one line that share a byte, naming the
// layout's line of the later one when it is known.
Outcome checkNoOverlap(const Layout& layout);

// Fails on the first column whose bytes are packed decimal or binary: the
// reading of lines turns every byte outside the printable ones into a
// blank, so such a number survives only in records read by their length.
Outcome checkReadAsLines(const Layout& layout);

// Why the column `name` of packed or binary `storage` cannot be read from
// lines, and what to write instead.
std::string storedInLinesWords(const std::string& name, types::Storage storage);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_LAYOUT_CHECKS_H_

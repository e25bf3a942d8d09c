// A layout file (record_types/) of one record type as the columns of a
// Layout, and a Layout as a layout file of one type, so every form converts
// to a layout file and a layout file of one type to a definition file.
#ifndef HARVEL_LAYOUT_TABLE_ONE_TYPE_LAYOUT_H_
#define HARVEL_LAYOUT_TABLE_ONE_TYPE_LAYOUT_H_

#include <string_view>

#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"
#include "record_types/file_layout.h"

namespace harvel::layout {

// The name of the one type a layout of one record becomes.
inline constexpr char kOneTypeName[] = "record";

record_types::FileLayout fileLayoutOf(const Layout& layout);

// Reads the layout file's text into `layout`; a file of several types or
// with rules for its lines is refused in words ("line N: ..." where a line
// is at fault).
Outcome readOneTypeLayout(std::string_view text, Layout* layout);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_ONE_TYPE_LAYOUT_H_

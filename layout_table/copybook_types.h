// A copybook of several records as the record types of a layout file: each
// record a type named for its 01 entry, with its items as fields. Which
// kind of record a line is, a copybook says only through level 88
// conditions: a field at the same place in every record whose conditions
// give each record its own codes (05 REC-TYPE PIC X. 88 IS-HEADER VALUE
// 'H'.) becomes each type's test. Without such a field the types have no
// tests, which the user adds to the layout file.
#ifndef HARVEL_LAYOUT_TABLE_COPYBOOK_TYPES_H_
#define HARVEL_LAYOUT_TABLE_COPYBOOK_TYPES_H_

#include <string>
#include <vector>

#include "layout_table/layout_forms.h"
#include "layout_table/outcome.h"
#include "record_types/file_layout.h"

namespace harvel::layout {

// The types of `records` (two or more), not yet finished
// (record_types::finishFileLayout). `untold` is left empty when the types
// are told apart by a field's conditions, and otherwise says, in words, why
// they are not. A record with packed or binary items is refused: record
// types are read from lines, which keep no such bytes.
Outcome copybookRecordTypes(const std::vector<CopybookRecord>& records, record_types::FileLayout* layout,
                            std::string* untold);

// Reads the copybook `name`, whose text is `text`, as record types when it
// describes several records (`*several` true, `layout` finished); one of a
// single record is left to the layout forms (`*several` false). Types that
// no field's conditions tell apart are refused in words naming the layout
// file's way to give them tests; with `untold`, they are kept without tests
// and not finished, and *untold says why. Failures start with the
// copybook's name.
Outcome readCopybookTypes(const std::string& name, std::string_view text, record_types::FileLayout* layout,
                          std::vector<std::string>* notes, bool* several, std::string* untold = nullptr);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_COPYBOOK_TYPES_H_

// Which form a layout file is in, found from its content, its name's
// extension breaking a tie (and telling the form of a file that shows
// none, so its reader says what is wrong); and the reading of any form
// into a Layout.
#ifndef HARVEL_LAYOUT_TABLE_LAYOUT_FORM_H_
#define HARVEL_LAYOUT_TABLE_LAYOUT_FORM_H_

#include <string>
#include <string_view>
#include <vector>

#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

enum class LayoutForm {
  kUnknown,
  kDefinitionFile,  // a .fld already: header (count, extensions) and rows
  kTable,
  kWidths,
  kSasInput,
  kSpssDataList,
  kStataInfix,
  kStataDictionary,
  kDdiCodebook,
  kLayoutFile,  // the TOML layout file of record types (record_types/)
  kCopybook,
};

// "a SAS INPUT statement", for messages.
const char* formName(LayoutForm form);

// The forms a layout may be given in, as one phrase for a refusal.
extern const char kLayoutForms[];

LayoutForm findLayoutForm(std::string_view text, std::string_view fileName);

// Reads `text` in `form` (not kDefinitionFile or kUnknown). `base` forces
// how a table's positions count; for the other forms it must be kFound,
// their columns count from 1 by definition. A failure's message is the
// layout's own ("line N: ..."); the caller puts the file's name before it.
Outcome readLayoutForm(LayoutForm form, std::string_view text, PositionBase base, Layout* layout,
                       std::vector<std::string>* notes);

// Finds the form of the layout file `name`, whose bytes are `text`, and
// reads it. Failures start with the file's name; a definition file or a
// file of no form is refused in words naming the forms expected.
Outcome readLayoutFile(const std::string& name, std::string_view text, PositionBase base, Layout* layout,
                       std::vector<std::string>* notes);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_LAYOUT_FORM_H_

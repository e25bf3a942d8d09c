// A field-definition file given to harvel-fld with --layout-file-out: the
// values harvel-batch --csv makes of its fields, each the text of one
// field, written as the one record type of a layout file, named c1, c2, ...
// as harvel-batch names them, so harvel-batch -f gives the same rows from
// either file. A definition file whose values are not one field's text
// each (fields joined into a value, a value no field gives text to, fields
// that overlap) or whose record makes several rows has no such layout file
// and is refused in words. What the definition file says besides the
// fields (its extensions, separators and quotes) a layout file does not
// hold: harvel-fld's options say it when the definition file is written
// from the layout file again.
#ifndef HARVEL_LAYOUT_FROM_DEFINITION_H_
#define HARVEL_LAYOUT_FROM_DEFINITION_H_

#include <string>
#include <vector>

#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "layout/options.h"
#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

// The columns of `definitions` as the edition's harvel-batch cuts them.
Outcome layoutOfDefinitions(const FieldDefinitions& definitions, Edition edition, Layout* layout);

// Reads the definition file `text` (options.layoutName) and writes its
// layout file to options.layoutFileOut; `notes` gets the options that
// write the same definition file back.
Outcome writeDefinitionAsLayoutFile(const Options& options, const std::string& text, Edition edition,
                                    std::vector<std::string>* notes);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_FROM_DEFINITION_H_

// harvel-fld LAYOUT: the definition file of a published layout, in any of
// the forms layouts are published in.
#ifndef HARVEL_LAYOUT_FROM_LAYOUT_H_
#define HARVEL_LAYOUT_FROM_LAYOUT_H_

#include <string>
#include <vector>

#include "extractor/edition.h"
#include "layout/options.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

// Reads the layout table and the data file (if named), and writes the
// definition file and the header file; a definition file given with
// --layout-file-out, the layout file of its fields as `edition`'s
// harvel-batch cuts them (from_definition.h). On failure nothing is written.
Outcome writeFromLayout(const Options& options, Edition edition, std::vector<std::string>* notes);

// The whole of a file, or why it cannot be read.
Outcome readWholeFile(const std::string& what, const std::string& name, std::string* text);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_FROM_LAYOUT_H_

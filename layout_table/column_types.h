// The types a published layout gives its columns, read from what its form
// keeps beside each column (layout_table.h: type and decimals) into the
// column's value type, as --typed and --sqlite write it: a SAS informat or
// its $, an SPSS format (A, F, N with its decimals), a Stata storage type,
// a DDI codebook's numeric or character format with its dcml, a table's or
// a layout file's type column. What a form does not tell plainly stays
// text, written as it is: a type is never guessed.
#ifndef HARVEL_LAYOUT_TABLE_COLUMN_TYPES_H_
#define HARVEL_LAYOUT_TABLE_COLUMN_TYPES_H_

#include "layout_table/layout_form.h"
#include "layout_table/layout_table.h"

namespace harvel::layout {

// Sets the value type of every column `form` read, unless the form set one
// itself (a copybook).
void typeColumns(LayoutForm form, Layout* layout);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_COLUMN_TYPES_H_

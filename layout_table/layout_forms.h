// The readers of the forms in which layouts are published, each into a
// Layout. Statement forms count columns from 1, as their languages define.
// A failure starts with the layout's line ("line N: ...") wherever one is
// at fault.
#ifndef HARVEL_LAYOUT_TABLE_LAYOUT_FORMS_H_
#define HARVEL_LAYOUT_TABLE_LAYOUT_FORMS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

// Widths, one a line or separated by commas: columns c1, c2, ... end to end.
Outcome readWidthList(std::string_view text, Layout* layout);

// A SAS program's INPUT statement: column input (name $ 1-10) and formatted
// input after pointers (@12 age 3.), with # and / for the record's lines;
// a LABEL statement gives labels.
Outcome readSasInput(std::string_view text, Layout* layout);

// An SPSS DATA LIST command in fixed format: a b c 1-9 splits the columns
// evenly, (A) and (F,2) give type and decimals, / and /N start a record's
// next line; VARIABLE LABELS gives labels.
Outcome readSpssDataList(std::string_view text, Layout* layout);

// A Stata infix command: [type] name [line:]first[-last], N lines, N: and /.
Outcome readStataInfix(std::string_view text, Layout* layout);

// A Stata dictionary: infix dictionary { ... } in infix's own terms, or
// dictionary { _column(N) type name %Ws "label" ... } as infile reads it.
Outcome readStataDictionary(std::string_view text, Layout* layout);

// A DDI codebook: every var element's name and its location (two of
// StartPos, EndPos and width; RecSegNo the record's line), namespace
// prefixes allowed.
Outcome readDdiCodebook(std::string_view text, Layout* layout);

// A record a copybook describes: its 01 entry's name (RECORD-N for FILLER)
// and line, the record it says it REDEFINES, its columns, its length in
// bytes, and the codes of the level 88 conditions on each column that has
// them, as written (`range`: one is VALUE a THRU b, whose codes are not
// listed).
struct CopybookCondition {
  std::size_t column = 0;
  std::vector<std::string> codes;
  bool range = false;
};

struct CopybookRecord {
  std::string name;
  int line = 0;
  std::string redefines;
  Layout layout;
  long bytes = 0;
  std::vector<CopybookCondition> conditions;
};

// The records of a copybook: one, or one for each 01 entry of a copybook
// of several (a file's several kinds of record).
Outcome readCopybookRecords(std::string_view text, std::vector<CopybookRecord>* records,
                            std::vector<std::string>* notes);

// A COBOL copybook: the data description entries of one record, each
// column with its type from its PICTURE, USAGE and SIGN; `notes` receives
// what is left out (items that REDEFINES others, level 66).
Outcome readCopybook(std::string_view text, Layout* layout, std::vector<std::string>* notes);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_LAYOUT_FORMS_H_

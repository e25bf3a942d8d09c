// From a layout to the rows of a field-definition file. A physical line of
// the data is read by the run as pieces of 255 bytes, the last one shorter
// (an empty one when the length is a multiple of 255), so each column is put
// on the piece that holds it, and a column crossing the end of a piece
// becomes one row per piece, joined by separator code 2 into one value.
#ifndef HARVEL_LAYOUT_TABLE_DEFINITION_WRITER_H_
#define HARVEL_LAYOUT_TABLE_DEFINITION_WRITER_H_

#include <string>
#include <vector>

#include "extractor/separator_code.h"
#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

// The number of lines the run reads for a physical line of `length` bytes
// that ends in a line end.
int readsOfLine(long length);

// kAuto: the columns that hold the separator in the data, as found by the
// caller (`autoQuoted`); none when there is no data.
enum class QuoteChoice { kNone, kAll, kNamed, kAuto };

// The character separator code `sepCode` writes between values in the
// FlagQuoted edition, or 0 for one that writes none.
char separatorCharOf(int sepCode);

struct DefinitionSettings {
  // Written after every value but the record's last.
  int sepCode = numberOf(SeparatorCode::kComma);
  QuoteChoice quote = QuoteChoice::kNone;
  std::vector<std::string> quoted;  // the columns named, for kNamed
  std::vector<bool> autoQuoted;     // by the layout's columns, for kAuto
  std::string dataExt = ".dat";
  std::string outputExt = ".csv";
  // The records are read by their length, every byte kept as it is: packed
  // and binary columns may be cut too (checkReadAsLines).
  bool recordsByLength = false;
};

struct DefinitionRow {
  int lineNo = 0;
  int startCol = 0;
  int width = 0;
  int sepCode = 0;
  int quoteFlag = 0;
};

struct Definition {
  std::vector<DefinitionRow> rows;
  int linesPerRecord = 0;  // lines the run reads for one record
  std::string dataExt;
  std::string outputExt;
};

// `lineLengths` holds the length of each of the record's physical lines
// (layout.lines of them). When `lengthsKnown`, a column past its line's
// length is an error; otherwise the lengths are only what the columns reach.
// `notes` receives what the user should know about a definition that is
// still written.
Outcome buildDefinition(const Layout& layout, const std::vector<long>& lineLengths, bool lengthsKnown,
                        const DefinitionSettings& settings, Definition* definition,
                        std::vector<std::string>* notes);

// The lengths the columns reach on each line, for a layout with no other
// source of its record length.
std::vector<long> lengthsReachedByColumns(const Layout& layout);

// The file's text: the header and one row of seven numbers per field, each
// line ended by CR LF.
std::string formatDefinition(const Definition& definition);

// Checks an extension for the header: it starts with "." and can be read
// back as the same string item.
Outcome checkExtension(const std::string& what, const std::string& extension);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_TABLE_DEFINITION_WRITER_H_

// Field output: for each field, in the order of the table, a piece of one
// record line, perhaps in double quotes, then what the field's separator code
// asks for. Everything goes to the output file (file 11).
#ifndef HARVEL_EXTRACTOR_FIELD_OUTPUT_H_
#define HARVEL_EXTRACTOR_FIELD_OUTPUT_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "extractor/record_reader.h"
#include "textio/status.h"

namespace harvel {

// One field's output, worked out once per run from its row of the table.
// A field whose numbers cannot be used keeps the failure in the step of the
// output where it arises, so every record is written exactly up to there.
struct FieldStep {
  bool written = false;       // text and quotes are written (sepCode not 4, lineNo above 0)
  bool openingQuote = false;
  bool closingQuote = false;
  std::int16_t lineNo = 0;
  std::int16_t startCol = 0;
  std::int16_t width = 0;
  std::string_view separator;
  Status conversion;          // code 6 of converting lineNo, startCol or width
  Status range;               // code 5 of a startCol below 1 or a width below 0
};

struct OutputPlan {
  std::vector<FieldStep> fields;
};

OutputPlan planOutput(Edition edition, const FieldDefinitions& definitions);

// The text of one field: at most `width` bytes of the line from column
// `startCol` on; empty when the line is shorter or does not exist.
std::string_view fieldText(const RecordBuffer& buffer, std::int16_t lineNo,
                           std::int16_t startCol, std::int16_t width);

// Writes the record; the first failure ends the writing with everything
// before it already written.
Status writeRecord(const OutputPlan& plan, const RecordBuffer& buffer);

}  // namespace harvel

#endif  // HARVEL_EXTRACTOR_FIELD_OUTPUT_H_

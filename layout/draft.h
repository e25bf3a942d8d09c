// harvel-fld --infer: a layout drafted from the data file alone. The data is
// read once, as the run reads it (pieces of 255 bytes put back into physical
// lines, bytes outside 32..126 as blanks): a sample from its start tells how
// many lines a record has, then every record tells where the columns are.
// The data file "-" is standard input.
#ifndef HARVEL_LAYOUT_DRAFT_H_
#define HARVEL_LAYOUT_DRAFT_H_

#include <memory>
#include <string>
#include <vector>

#include "check/check_job.h"
#include "check/record_tally.h"
#include "encoding/data_encoding.h"
#include "layout/column_finder.h"
#include "layout/draft_types.h"
#include "layout/record_period.h"
#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

struct Draft {
  Layout layout;
  std::vector<long> lineLengths;  // of each line of the record, the longest seen
  PeriodFinding period;
  bool periodGiven = false;
  long records = 0;                     // whole or short
  std::vector<std::vector<Run>> lines;  // the runs found on each line of the record
  std::vector<bool> holdsSeparator;     // by the layout's columns
  bool fromStream = false;              // the data gave its bytes once (a pipe, standard input)
  bool byCharacters = false;            // positions and lengths count characters (UTF-8)
  // With `forCheck`, what the check of the draft needs of the data, taken
  // as the draft read it; `tally` is null where the check must read the
  // records itself (UTF-8 read by characters, which the run reads by bytes).
  checker::DataReadElsewhere readForCheck;
  std::unique_ptr<checker::RecordTally> tally;

  // Lines of record types told apart by a code, in place of the record
  // above: the types' lines, their runs without the code, and the layout
  // file that gives each code a type.
  TypeFinding types;
  std::vector<TypeLines> typeLines;
  std::vector<std::vector<Run>> typeRuns;
  long blankLines = 0;
  record_types::FileLayout typesLayout;
  bool typed() const { return types.codeLength > 0; }
};

// `linesGiven` 0: found from the data, or record types found in its place.
// `separator` (0 for none) is the character written between values:
// `holdsSeparator` tells which columns hold it.
// With `loneLineFeedsEndLines` the data's lines end at an LF alone too.
// `reading` tells how the data's bytes are read (DataLines::open). With
// `forCheck` the draft also gathers what its check needs of the data.
Outcome draftLayout(const std::string& dataName, int linesGiven, char separator, Draft* draft,
                    std::vector<std::string>* notes, bool loneLineFeedsEndLines,
                    const encoding::DataEncoding& reading, bool forCheck = false);

// What the draft found, in words: the record's lines, and per line its
// fields and constants; or the record types, and per code its fields.
std::string describeDraft(const Draft& draft);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_DRAFT_H_

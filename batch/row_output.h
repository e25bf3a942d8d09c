// harvel-batch's rows of values in a form (CSV, JSON Lines), planned once
// for every job and written for one data file: the block path for the
// records that lie whole in an input block where the layout allows it
// (row_kernel.h), the record-by-record writer (csv_output.h) for the
// others, with the same bytes either way.
#ifndef HARVEL_BATCH_ROW_OUTPUT_H_
#define HARVEL_BATCH_ROW_OUTPUT_H_

#include <memory>
#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "batch/row_form.h"
#include "batch/row_kernel.h"
#include "batch/text_rows.h"
#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "extractor/record_kernel.h"
#include "extractor/record_reader.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

struct RowOutput {
  CsvPlan values;
  std::unique_ptr<RowForm> form;
  RowBlockPlan blocks;
  bool trim = false;
  bool header = true;  // the form's start (CSV's header line) is written
  std::vector<std::string> names;
};

// The columns' names are `names` (defaultColumnNames when empty); a column
// with a writer in `typed` (by column, null for a text) has its values
// written by it.
RowOutput planRowOutput(Edition edition, const FieldDefinitions& definitions, RowFormat format,
                        std::vector<std::string> names, bool trim, bool header,
                        std::vector<const ColumnValueWriter*> typed = {});
// The same for rows of a plan of their own (the long form of a group) over
// records of `linesPerRecord` lines.
RowOutput planRowOutput(CsvPlan values, int linesPerRecord, RowFormat format, std::vector<std::string> names,
                        bool trim, bool header, std::vector<const ColumnValueWriter*> typed = {});

// How writeRows goes: by blocks on the kernel path given (the records that
// do not lie whole in a block record by record), or every record by record.
struct RowRoute {
  bool byBlocks = true;
  KernelPath path = fastestKernelPath();
};

// Every record of `data` as rows in `output`: the form's start (unless
// `withStart` is false, for a piece of a data file after its first), the
// rows, a row left open ended at the data's end. Fails as CsvWriter does.
Status writeRows(TextInput& data, TextOutput& output, const FieldDefinitions& definitions, const RowOutput& rows,
                 RecordBuffer& buffer, long* recordsWritten, RowRoute route = RowRoute(), bool withStart = true);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_ROW_OUTPUT_H_

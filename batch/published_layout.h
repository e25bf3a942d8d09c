// The layout -f names, made ready for the run: a field-definition file as
// it is, or a layout in any form harvel-fld reads (a layout table, widths,
// SAS, SPSS or Stata statements, a DDI codebook) turned, in memory, into
// the definition file harvel-fld writes for it by default. Only a
// definition file names the outputs: its header's output extension; every
// other form gives them .csv (.jsonl with --jsonl), whatever its text holds.
#ifndef HARVEL_BATCH_PUBLISHED_LAYOUT_H_
#define HARVEL_BATCH_PUBLISHED_LAYOUT_H_

#include <string>
#include <vector>

#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"
#include "record_types/repeated_group.h"
#include "types/field_type.h"

namespace harvel::batch {

struct PreparedLayout {
  bool definitionFile = false;  // -f named a .fld: its own bytes and extensions
  std::string definitionText;   // what the extractor's loader reads
  std::vector<std::string> names;  // the columns' names, when the layout gives them
  std::vector<types::FieldType> types;  // the columns' types, when the layout gives its columns
  std::vector<record_types::RepeatedGroup> groups;  // runs of columns that repeat a group
  std::vector<std::string> notes;  // what the user should know, as harvel-fld tells it
};

// The output extension of a layout that is no definition file, and the
// one it has with --jsonl.
inline constexpr char kConvertedOutputExt[] = ".csv";
inline constexpr char kConvertedJsonLinesExt[] = ".jsonl";

// `text` is the whole of the file `path`. A failure names the file, and
// the line at fault where there is one. Packed and binary columns are
// refused unless the records are read by their length.
layout::Outcome prepareLayout(const std::string& path, std::string text, layout::PositionBase base,
                              PreparedLayout* prepared, bool recordsByLength = false);

// The names of the columns of the layout `path` (any form harvel-fld
// reads), for --header-from.
layout::Outcome layoutNames(const std::string& path, const std::string& text, std::vector<std::string>* names);

// A descriptor from which `bytes` are read, as from a file of its own.
// -1 with errno set when none can be made.
int descriptorReading(const std::string& bytes);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_PUBLISHED_LAYOUT_H_

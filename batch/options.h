// The command line of harvel-batch.
#ifndef HARVEL_BATCH_OPTIONS_H_
#define HARVEL_BATCH_OPTIONS_H_

#include <string>
#include <vector>

#include "layout_table/layout_table.h"

namespace harvel::batch {

struct Options {
  std::string layout;         // -f: the layout of every job, a .fld or any form harvel-fld reads
  std::string outputFolder;   // -o: empty means each data file's own folder
  int jobsAtOnce = 0;         // -j: 0 means the CPUs the process may use
  bool sync = false;          // --sync
  bool csv = false;           // --csv
  bool jsonl = false;         // --jsonl
  std::string sqlite;         // --sqlite: the database every file's rows go into
  bool append = false;        // --append: to the database as it is
  bool typed = false;         // --typed: values written by their columns' types
  bool schema = false;        // --schema: a Table Schema beside each CSV
  bool longForm = false;      // --long: a repeated group one row an occurrence
  std::string longGroup;      // --long=NAME: the group, when the layout has several
  bool trim = false;          // --trim
  bool header = true;         // off with --no-header
  std::string headerFrom;     // --header-from: the layout naming the columns
  layout::PositionBase base = layout::PositionBase::kFound;  // --zero-based, --one-based
  bool loneLineFeedsEndLines = true;  // off with --line-ends cr
  std::string encoding = "auto";  // --encoding: how the data's bytes are read
  std::string outputEncoding;     // --output-encoding: empty for UTF-8
  long recordLength = 0;          // --record-length: 0 for lines ended by CR
  std::vector<std::string> types;  // --type: with a layout of record types, the types written
  bool strict = false;             // --strict: a line no record type takes fails the job
  std::vector<std::string> data;  // "-" is standard input to standard output
  bool help = false;
  bool version = false;
};

// Reads the arguments. A wrong command line gives false and says why in
// `error`, in words.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);

// The --help text.
extern const char kUsageText[];

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_OPTIONS_H_

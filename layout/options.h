// The command line of harvel-fld.
#ifndef HARVEL_LAYOUT_OPTIONS_H_
#define HARVEL_LAYOUT_OPTIONS_H_

#include <string>

#include "encoding/data_encoding.h"
#include "layout_table/definition_writer.h"
#include "layout_table/layout_table.h"
#include "layout_table/outcome.h"

namespace harvel::layout {

struct Options {
  bool help = false;
  bool version = false;
  std::string layoutName;      // the layout, or empty with --infer
  std::string inferName;       // --infer DATA
  int lines = 0;               // --lines N; 0: the layout's, or found from the data
  std::string output;          // -o: empty for standard output
  std::string layoutOut;       // --layout-out
  std::string layoutFileOut;   // --layout-file-out: the layout as a layout file (TOML)
  std::string headerOut;       // --header
  std::string recordLength;    // --record-length, as typed
  std::string dataName;        // --data
  bool force = false;
  std::string separator = ",";
  std::string quote = "auto";
  std::string dataExt;         // empty: .dat, or the data file's own
  std::string outputExt = ".csv";
  PositionBase base = PositionBase::kFound;  // --zero-based, --one-based
  // The data's lines end at an LF alone too, as harvel-batch reads them;
  // off with --line-ends cr, which reads them as harvel does.
  bool loneLineFeedsEndLines = true;
  // --encoding: how the data's bytes are read, as harvel-batch reads them.
  encoding::DataEncoding dataEncoding;
};

// Fails on a wrong command line, with the message to print.
Outcome parseOptions(int argc, char** argv, Options* options);

// The separator code for what --separator names: "," "." "/" ":" "blank"
// (or " ") and "none".
Outcome separatorCode(const std::string& separator, int* code);

// --quote auto|all|none|COLUMN,...
Outcome quoteChoice(const std::string& quote, DefinitionSettings* settings);

extern const char kUsage[];

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_OPTIONS_H_

#include "layout/options.h"

#include <getopt.h>

#include "extractor/separator_code.h"
#include "textio/program/option_refusal.h"

namespace harvel::layout {

const char kUsage[] =
    "Usage: harvel-fld [OPTIONS] LAYOUT\n"
    "       harvel-fld --infer DATA [--lines N] [--layout-out LAYOUT.csv] [OPTIONS]\n"
    "Writes a harvel field-definition file (.fld) from a layout in any of the forms\n"
    "layouts are published in, or drafts one from the data itself.\n"
    "\n"
    "The form is found from the layout's content (its extension breaks a tie):\n"
    "  layout table (CSV)  a header naming column|name|field|variable, any two of\n"
    "                      start|begin|from|position, length|width|len|size and\n"
    "                      end|stop|to (inclusive), or widths alone; line for records\n"
    "                      of several lines; other columns are kept, never an error:\n"
    "                        Variable,Start,End\n"
    "                        YEAR,2,5\n"
    "  widths              one a line or separated by commas, end to end: 1,4,8,2\n"
    "  SAS (.sas)          INPUT YEAR 2-5 SERIAL $ 6-13 @16 COUNTY 3. #2 AGE 1-3;\n"
    "  SPSS (.sps)         DATA LIST FIXED /1 YEAR 2-5 SERIAL 6-13 (A) /2 AGE 1-3.\n"
    "  Stata (.do)         infix 2 lines 1: YEAR 2-5 str SERIAL 6-13 2: AGE 1-3\n"
    "                      using f\n"
    "  Stata (.dct)        dictionary { _column(2) int YEAR %4f str8 SERIAL %8s }\n"
    "                      or infix dictionary { YEAR 2-5 str SERIAL 6-13 }\n"
    "  DDI codebook (XML)  <var name=\"YEAR\"><location StartPos=\"2\" EndPos=\"5\"\n"
    "                      RecSegNo=\"1\"/></var>, with or without namespace prefixes\n"
    "  COBOL copybook      01 REC. 05 ID PIC 9(6). 05 AMT PIC S9(5)V99.\n"
    "  (.cpy)              05 M OCCURS 12.\n"
    "                        10 QTY PIC 9(3). (groups, FILLER, SIGN, REDEFINES of an\n"
    "                      item; COMP-3 and COMP only in records read by length;\n"
    "                      several 01 records as the types of a layout file, with\n"
    "                      --layout-file-out)\n"
    "Statement forms and codebooks count columns from 1. A table's positions count\n"
    "from 1 unless some start is 0; a table without a 0 could count either way, and\n"
    "a note says which was taken.\n"
    "\n"
    "  -o, --output FILE        write the definition file to FILE, not to standard\n"
    "                           output\n"
    "      --force              replace files that exist already\n"
    "      --record-length N    the length of the record's line (or N1,N2,... one a\n"
    "                           line)\n"
    "      --data FILE          measure the record length from the data file FILE\n"
    "      --separator SEP      what is written between values: , . / : blank none\n"
    "                           (default ,; the AutoQuoted edition writes , for\n"
    "                           blank)\n"
    "      --quote WHICH        auto (default), all, none or COLUMN,...: the fields\n"
    "                           the FlagQuoted edition puts in double quotes; auto:\n"
    "                           those that hold the separator in the data, if it is\n"
    "                           read\n"
    "      --data-ext EXT       data extension of the header (default .dat, or the\n"
    "                           extension of the --data file)\n"
    "      --output-ext EXT     output extension of the header (default .csv)\n"
    "      --header FILE        write the column names to FILE as one CSV line\n"
    "      --infer DATA         draft the layout from the data file DATA (- for\n"
    "                           standard input; the data is read once, so it may be\n"
    "                           a stream)\n"
    "      --lines N            the record has N lines (with a layout: when its last\n"
    "                           lines hold no column; with --infer: not found from\n"
    "                           the data)\n"
    "      --layout-out FILE    with --infer: write the drafted layout table to FILE\n"
    "      --layout-file-out FILE  write the layout as a layout file (TOML) to FILE\n"
    "                           too, where record types can be added\n"
    "                           (harvel-layout(5))\n"
    "      --line-ends WHICH    how the data's lines end: any (default) at LF, CR LF\n"
    "                           or CR, as harvel-batch reads them; cr only at CR, as\n"
    "                           harvel reads them (an LF alone is a byte of the line)\n"
    "      --encoding NAME      with --data or --infer: how the data's bytes are\n"
    "                           read, as harvel-batch --encoding reads them (default\n"
    "                           auto): auto reads ASCII as harvel does and UTF-8 by\n"
    "                           characters; ascii is harvel's own reading; utf-8; or\n"
    "                           any single-byte set iconv knows (cp1252, cp850,\n"
    "                           iso-8859-15, ...), one byte a column, letters kept\n"
    "      --zero-based         a layout table's starts and ends count from 0\n"
    "      --one-based          a layout table's starts and ends count from 1\n"
    "      --help               show this help and exit\n"
    "      --version            show the version and exit\n"
    "\n"
    "A line longer than 255 bytes is read by harvel as pieces of 255: harvel-fld\n"
    "puts every column on the piece that holds it and joins a column that crosses\n"
    "a piece into one value.\n"
    "\n"
    "Exit status: 0 written; 1 nothing written, the layout, data or a file is at\n"
    "fault (the message says why); 2 a wrong command line.\n"
    "Manual: harvel-fld(1); the file format: harvel-fld(5); layout files:\n"
    "harvel-layout(5).\n";

namespace {

enum : int {
  kForce = 256, kRecordLength, kData, kSeparator, kQuote, kDataExt, kOutputExt, kHeader,
  kInfer, kLines, kLayoutOut, kLayoutFileOut, kLineEnds, kEncoding, kZeroBased, kOneBased, kHelp, kVersion,
};

const option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"force", no_argument, nullptr, kForce},
    {"record-length", required_argument, nullptr, kRecordLength},
    {"data", required_argument, nullptr, kData},
    {"separator", required_argument, nullptr, kSeparator},
    {"quote", required_argument, nullptr, kQuote},
    {"data-ext", required_argument, nullptr, kDataExt},
    {"output-ext", required_argument, nullptr, kOutputExt},
    {"header", required_argument, nullptr, kHeader},
    {"infer", required_argument, nullptr, kInfer},
    {"lines", required_argument, nullptr, kLines},
    {"layout-out", required_argument, nullptr, kLayoutOut},
    {"layout-file-out", required_argument, nullptr, kLayoutFileOut},
    {"line-ends", required_argument, nullptr, kLineEnds},
    {"encoding", required_argument, nullptr, kEncoding},
    {"zero-based", no_argument, nullptr, kZeroBased},
    {"one-based", no_argument, nullptr, kOneBased},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

Outcome parseOptions(int argc, char** argv, Options* options) {
  *options = Options();
  opterr = 0;
  optind = 1;
  std::string lines;
  std::string encodingName;
  // Options anywhere around the layout table, up to a "--".
  for (;;) {
    const int choice = getopt_long(argc, argv, ":o:", kLongOptions, nullptr);
    if (choice == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    switch (choice) {
      case 'o': options->output = value; break;
      case kForce: options->force = true; break;
      case kRecordLength: options->recordLength = value; break;
      case kData: options->dataName = value; break;
      case kSeparator: options->separator = value; break;
      case kQuote: options->quote = value; break;
      case kDataExt: options->dataExt = value; break;
      case kOutputExt: options->outputExt = value; break;
      case kHeader: options->headerOut = value; break;
      case kInfer: options->inferName = value; break;
      case kLines: lines = value; break;
      case kLayoutOut: options->layoutOut = value; break;
      case kLayoutFileOut: options->layoutFileOut = value; break;
      case kLineEnds:
        if (value != "any" && value != "cr") {
          return Outcome::failure("--line-ends takes any (LF, CR LF or CR end a line, as harvel-batch reads) or cr "
                                  "(as harvel reads), not " + value);
        }
        options->loneLineFeedsEndLines = value == "any";
        break;
      case kEncoding: encodingName = value; break;
      case kZeroBased:
      case kOneBased: {
        const PositionBase base = choice == kZeroBased ? PositionBase::kZero : PositionBase::kOne;
        if (options->base != PositionBase::kFound && options->base != base) {
          return Outcome::failure("give --zero-based or --one-based, not both");
        }
        options->base = base;
        break;
      }
      case kHelp: options->help = true; return Outcome();
      case kVersion: options->version = true; return Outcome();
      default: return Outcome::failure(optionRefusal(choice, argv, kLongOptions));
    }
  }
  if (!lines.empty()) {
    const bool digits = lines.size() <= 3 && lines.find_first_not_of("0123456789") == std::string::npos;
    const int n = digits ? std::stoi(lines) : 0;
    if (n < 1 || n > 300) return Outcome::failure("--lines takes a number of lines from 1 to 300, not " + lines);
    options->lines = n;
  }
  if (options->base != PositionBase::kFound && !options->inferName.empty()) {
    return Outcome::failure("--zero-based and --one-based tell how a layout table counts; --infer reads no table");
  }
  if (!options->layoutOut.empty() && options->inferName.empty()) {
    return Outcome::failure("--layout-out goes with --infer");
  }
  const int operands = argc - optind;
  if (options->inferName.empty()) {
    if (operands != 1) return Outcome::failure(operands == 0 ? "no layout named" : "more than one layout named");
    options->layoutName = argv[optind];
    if (!options->recordLength.empty() && !options->dataName.empty()) {
      return Outcome::failure("give --record-length or --data, not both");
    }
    if (!options->loneLineFeedsEndLines && options->dataName.empty()) {
      return Outcome::failure("--line-ends tells how the data is read; it goes with --data or --infer");
    }
  } else {
    if (operands != 0) return Outcome::failure("--infer reads the data alone; it takes no layout");
    if (!options->dataName.empty() || !options->recordLength.empty()) {
      return Outcome::failure("--infer measures the data itself; --data and --record-length go with a layout table");
    }
  }
  if (!encodingName.empty()) {
    if (options->dataName.empty() && options->inferName.empty()) {
      return Outcome::failure("--encoding tells how the data is read; it goes with --data or --infer");
    }
    std::string error;
    if (!encoding::chooseDataEncoding(encodingName, &options->dataEncoding, &error)) {
      return Outcome::failure("--encoding " + encodingName + ": " + error);
    }
  }
  int code = 0;
  HARVEL_LAYOUT_RETURN_IF_FAILED(separatorCode(options->separator, &code));
  if (options->output == "-") options->output.clear();
  return Outcome();
}

Outcome separatorCode(const std::string& separator, int* code) {
  SeparatorCode named;
  if (separator == ",") named = SeparatorCode::kComma;
  else if (separator == ".") named = SeparatorCode::kPeriod;
  else if (separator == "/") named = SeparatorCode::kSlash;
  else if (separator == ":") named = SeparatorCode::kColon;
  else if (separator == " " || separator == "blank") named = SeparatorCode::kBlankOrComma;
  else if (separator == "none" || separator.empty()) named = SeparatorCode::kNothing;
  else {
    return Outcome::failure("--separator \"" + separator +
                            "\" is none the definition file can write: , . / : blank none");
  }
  *code = numberOf(named);
  return Outcome();
}

Outcome quoteChoice(const std::string& quote, DefinitionSettings* settings) {
  settings->quoted.clear();
  if (quote == "auto") {
    settings->quote = QuoteChoice::kAuto;
  } else if (quote == "all") {
    settings->quote = QuoteChoice::kAll;
  } else if (quote == "none") {
    settings->quote = QuoteChoice::kNone;
  } else {
    settings->quote = QuoteChoice::kNamed;
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = quote.find(',', from);
      const std::string name = quote.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (name.empty()) return Outcome::failure("--quote takes auto, all, none or column names separated by commas");
      settings->quoted.push_back(name);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  return Outcome();
}

}  // namespace harvel::layout

/*
 * Turns the command line into an Options value, or into one sentence saying why it is refused.
 * parseOptions walks the arguments with getopt_long, storing each value as it is met and refusing
 * at once a value that is malformed in itself. What is left over becomes the list of data files,
 * and checkOptions then judges the combination as a whole, so the order in which options are given
 * does not matter to those rules. A request for help or the version returns before that last step.
 */
#include "batch/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "encoding/data_encoding.h"
#include "textio/program/option_refusal.h"

namespace harvel::batch {

// The extern declaration in options.h has to come before this definition, since a const array at
// namespace scope is otherwise private to its source file. The defaults named in the text
// (encoding auto, line ends any) are set in struct Options, so a change there needs one here too.
const char kUsageText[] =
    "Usage: harvel-batch -f LAYOUT [-o DIR] [-j N] [--sync]\n"
    "                    [--zero-based|--one-based] [--line-ends any|cr]\n"
    "                    [--csv [--trim] [--header-from LAYOUT | --no-header]]\n"
    "                    [--jsonl [--trim] [--header-from LAYOUT]]\n"
    "                    [--encoding NAME] [--output-encoding NAME]\n"
    "                    [--record-length N] [--long[=GROUP]] [--type NAME]...\n"
    "                    [--strict] DATA...\n"
    "Cuts the fields that LAYOUT defines out of every DATA file, each one a job of\n"
    "its own. LAYOUT is a field-definition file (.fld), or a layout in any form\n"
    "harvel-fld reads (see harvel-fld --help), found from its content and\n"
    "converted as harvel-fld converts it by default (values separated by commas):\n"
    "  survey.csv     a layout table: Variable,Start,End then YEAR,2,5 ...\n"
    "  widths.txt     a list of widths: 1,4,8,2\n"
    "  survey.sas     INPUT #1 YEAR 2-5 SERIAL $ 6-13 #2 AGE 1-3;\n"
    "  survey.sps     DATA LIST FIXED /1 YEAR 2-5 SERIAL 6-13 (A) /2 AGE 1-3.\n"
    "  survey.do      infix 2 lines 1: YEAR 2-5 2: AGE 1-3 using survey.dat\n"
    "  survey.dct     dictionary { _column(2) int YEAR %4f str8 SERIAL %8s }\n"
    "  codebook.xml   a DDI codebook: <var name=\"YEAR\"><location StartPos=\"2\"\n"
    "                 EndPos=\"5\"/></var> ...\n"
    "  record.cpy     a COBOL copybook: 01 REC. 05 ID PIC 9(6). 05 AMT PIC S9(5)V99.\n"
    "The output of DATA is DIR/BASE plus the output extension of the .fld's header,\n"
    "or .csv for any other layout (BASE is the data file's name without its last\n"
    "extension); it is written under a temporary name and renamed into place only\n"
    "when the job has finished. A job that fails leaves the earlier output as it\n"
    "was and its own partial output as BASE.EXT.partial.\n"
    "A layout file (TOML, harvel-layout(5)) of several record types writes\n"
    "DIR/BASE.TYPE.csv for each type, always CSV as --csv writes it (--csv --trim\n"
    "and --csv --no-header apply), and the lines no type takes to DIR/BASE.rejects.\n"
    "DATA '-' reads standard input and writes the output to standard output.\n"
    "A line of DATA ends at LF, CR LF or CR, in any mix (a CR LF is one line end,\n"
    "a blank line is a line); a line over 255 bytes is read in pieces of 255, as\n"
    "harvel reads it. The line for a file says how many lines ended at LF alone.\n"
    "\n"
    "  -f LAYOUT            the layout for every data file, for instance\n"
    "                       -f survey.fld, -f survey.sas, -f codebook.xml\n"
    "  -o DIR               write the outputs into DIR (default: beside each data\n"
    "                       file)\n"
    "  -j N                 run N jobs at once (default: the CPUs this process may\n"
    "                       use)\n"
    "      --sync           put each output on the disk before it takes its final\n"
    "                       name\n"
    "      --csv            write standard CSV: one value per joined group, quotes\n"
    "                       only where needed, CR LF rows, a header line\n"
    "      --jsonl          write JSON Lines: one object a row, the column names as\n"
    "                       keys, every value a string\n"
    "      --typed          with --csv or --jsonl: write each value by the type its\n"
    "                       layout gives its column (numbers in plain digits with\n"
    "                       their implied decimals, dates YYYY-MM-DD, times\n"
    "                       HH:MM:SS, booleans true/false); a missing value, or one\n"
    "                       not of its type, is empty (null in JSON Lines), and each\n"
    "                       of those goes to DIR/BASE.rejects with its row and column\n"
    "      --schema         with --csv: write typed values (--typed) and beside each\n"
    "                       output DIR/BASE.schema.json, a Table Schema (Frictionless\n"
    "                       Data) naming each column's type, for readers of the CSV\n"
    "      --sqlite FILE    load the rows of every data file into the SQLite database\n"
    "                       FILE, one table named for the layout (a table a record\n"
    "                       type for a layout of record types), its columns typed\n"
    "                       as the layout types them (a copybook's PIC, ...); values\n"
    "                       not of their type are NULL and listed in table _rejects\n"
    "      --append         with --sqlite: add to the database FILE in one\n"
    "                       transaction (otherwise a new FILE is made, and takes its\n"
    "                       name whole)\n"
    "      --long[=GROUP]   with --csv, --jsonl or --sqlite: write a repeated group\n"
    "                       (a layout file's [[type.group]], a copybook's OCCURS)\n"
    "                       one row an occurrence, the record's other columns on\n"
    "                       each, its number in a column named for the group\n"
    "      --trim           with --csv, --jsonl or --sqlite: remove blanks at both\n"
    "                       ends of every value\n"
    "      --zero-based     a layout table's starts and ends count from 0\n"
    "      --one-based      a layout table's starts and ends count from 1\n"
    "      --line-ends cr   end lines only at CR, with the LFs after it, as harvel\n"
    "                       does (an LF alone is a byte of the line): the output is\n"
    "                       byte for byte harvel's; --line-ends any is the default\n"
    "      --header-from T  with --csv or --jsonl and a layout without names (a .fld,\n"
    "                       widths): take the column names from the layout T; a\n"
    "                       layout with names gives them itself\n"
    "      --no-header      with --csv: write no header line\n"
    "      --encoding NAME  how the data's bytes are read (default auto): auto reads\n"
    "                       ASCII as harvel does and UTF-8 by characters, and names\n"
    "                       a likely code page for other bytes; ascii is harvel's own\n"
    "                       reading; utf-8; or any single-byte set iconv knows\n"
    "                       (cp1252, cp850, iso-8859-15, cp037, ...), one byte a\n"
    "                       column; the output is UTF-8 with every letter kept\n"
    "      --output-encoding NAME  write the output in NAME (a set that keeps ASCII);\n"
    "                       a character it cannot hold fails the job\n"
    "      --record-length N  records of N bytes with no line ends between them\n"
    "                       (line-end bytes are data), each read as one line\n"
    "      --type NAME      with a layout file of record types (TOML): write the\n"
    "                       type NAME only (repeatable; default: every type)\n"
    "      --strict         a line no record type and no skip rule takes, or with\n"
    "                       --typed or --sqlite a value not of its type, fails the\n"
    "                       job (status 1): only its rejects are written\n"
    "      --help           show this text and end\n"
    "      --version        show the version and the edition and end\n"
    "\n"
    "One line for each file on standard error, then a summary; a progress line\n"
    "on a terminal for inputs that take more than a second.\n"
    "Exit status: 0 all finished; 1 a file could not be opened, or the layout\n"
    "is at fault (nothing is written); 2 a job failed or the command line is\n"
    "wrong; 128 + N ended by signal N.\n";

namespace {

// Values getopt_long returns for options without a short letter. They start at 256, above every
// character code, so none can be mistaken for 'f', 'o', 'j' or for the '?' and ':' that
// getopt_long returns on an error.
enum LongOnly {
  kCsv = 256,
  kJsonl,
  kSqlite,
  kAppend,
  kTyped,
  kSchema,
  kTrim,
  kHeaderFrom,
  kNoHeader,
  kSync,
  kZeroBased,
  kOneBased,
  kLineEnds,
  kEncoding,
  kOutputEncoding,
  kRecordLength,
  kType,
  kStrict,
  kLong,
  kHelp,
  kVersion
};

// The longest record --record-length takes, in bytes.
constexpr long kMostRecordLength = 1L << 20;

// A whole number from 1 to `most`, the whole of `text`.
bool parseWhole(const char* text, long most, long* number) {
  // strtol sets errno only on failure, so an old value has to be cleared first or it would make a
  // good number look out of range.
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // An untouched `end` means no digits were found, and a character left at `end` means something
  // follows the number. With `most` 1024, "16" gives 16, while "", "4x", "0" and "1025" are
  // refused. `number` is written only on success, so the caller's default survives a refusal.
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > most) return false;
  *number = value;
  return true;
}

// What the options say together: a layout and data are named, and no two
// options contradict each other.
bool checkOptions(bool noHeader, Options* options, std::string* error) {
  // The checks run in a fixed order and the first to fail supplies the message, so a command line
  // with several faults reports one at a time. Later checks lean on earlier ones having passed.
  if (options->layout.empty()) {
    *error = "no layout: name it with -f LAYOUT (a .fld, or any layout harvel-fld reads)";
    return false;
  }
  if (options->data.empty()) {
    *error = "no data file named (give '-' to read standard input)";
    return false;
  }
  if (options->csv && options->jsonl) {
    *error = "give --csv or --jsonl, not both";
    return false;
  }
  // An empty name stands for no --sqlite at all. That is sound because parseOptions refuses an
  // empty file name for the option.
  const bool database = !options->sqlite.empty();
  if (database && (options->csv || options->jsonl)) {
    *error = "--sqlite writes a database, and --csv and --jsonl a file for each data file: give one of them";
    return false;
  }
  // This comes before typed is switched on below: schema is known to go with csv by then, so the
  // check of --typed that follows cannot fail on account of --schema alone.
  if (options->schema && !options->csv) {
    *error = "--schema describes the columns of CSV: it goes with --csv";
    return false;
  }
  // The schema describes the values as --typed writes them.
  if (options->schema) options->typed = true;
  // Reached with a database only when --typed was given outright, hence the two wordings: one says
  // the option is needless there, the other names what it needs.
  if (options->typed && !options->csv && !options->jsonl) {
    *error = database ? "--sqlite types its columns always: --typed goes with --csv and --jsonl"
                      : "--typed goes with --csv or --jsonl";
    return false;
  }
  // Any one of the three row-writing outputs will do; the plain output of a layout is the case
  // refused here.
  if (options->longForm && !options->csv && !options->jsonl && !database) {
    *error = "--long writes rows of values, one an occurrence of a group: give --csv, --jsonl or --sqlite with it";
    return false;
  }
  if (options->append && !database) {
    *error = "--append adds to the database that --sqlite names";
    return false;
  }
  // Records of a fixed length are read by a code page's bytes (or ASCII's).
  const bool byteEncoding = options->encoding == "auto" || options->encoding == "ascii" ||
                            (options->recordLength != 0 && !encoding::namesUtf8(options->encoding));
  // For example, --sqlite with --encoding cp037 is refused by itself but accepted with
  // --record-length 80. An encoding that namesUtf8 recognises is refused with or without a record
  // length, and --output-encoding is refused with a database in every case.
  if (database && (!options->outputEncoding.empty() || !byteEncoding)) {
    *error = "--sqlite reads the data's bytes as lines, as --encoding ascii does, or records of --record-length "
             "in a code page: --output-encoding and other encodings go with files of text";
    return false;
  }
  // Once this has passed, a database run is known to have no --no-header, which the next condition
  // relies on.
  if (database && (noHeader || !options->outputFolder.empty())) {
    *error = "--no-header and -o go with files of text; --sqlite names the one database";
    return false;
  }
  // Without --csv, --no-header is always wrong, while --trim and --header-from are wrong only for
  // plain output. So --jsonl --trim passes, --jsonl --no-header gets the message about JSON Lines,
  // and --trim alone gets the general one.
  if (!options->csv && (noHeader || (!options->jsonl && !database && (options->trim || !options->headerFrom.empty())))) {
    *error = options->jsonl ? "--no-header goes with --csv: JSON Lines has no header line"
                            : "--trim, --header-from and --no-header go with --csv";
    return false;
  }
  // Only a CSV run can still have noHeader set here. One option supplies names for the header line
  // and the other drops that line.
  if (noHeader && !options->headerFrom.empty()) {
    *error = "--header-from and --no-header exclude each other";
    return false;
  }
  // Set only after the header rules have passed; on an earlier refusal the field keeps its default
  // of true.
  options->header = !noHeader;
  int standardStreams = 0;
  // Counts the names that are exactly "-". Other names may repeat as far as this check goes.
  for (const std::string& name : options->data) standardStreams += name == "-" ? 1 : 0;
  if (standardStreams > 1) {
    *error = "'-' may be named only once: there is one standard input";
    return false;
  }
  return true;
}

}  // namespace

// Expects a freshly made Options: data and types are appended to, and the check on the position
// base compares with its default. Fields are filled in as the scan goes, so after a false return
// the contents are partly set and only `error` is meaningful. Values are copied into the strings,
// so nothing in Options points into argv.
bool parseOptions(int argc, char** argv, Options* options, std::string* error) {
  // The null flag pointers make getopt_long return the fourth member instead of storing it, and
  // the row of zeros ends the table. Unambiguous beginnings of names are accepted too, so a new
  // name can make a shortened form ambiguous: --sch means --schema only while no other option
  // starts that way. An exact match wins, which is why --type works beside --typed.
  static const option kLongOptions[] = {
      {"csv", no_argument, nullptr, kCsv},
      {"jsonl", no_argument, nullptr, kJsonl},
      {"sqlite", required_argument, nullptr, kSqlite},
      {"append", no_argument, nullptr, kAppend},
      {"typed", no_argument, nullptr, kTyped},
      {"schema", no_argument, nullptr, kSchema},
      {"trim", no_argument, nullptr, kTrim},
      {"header-from", required_argument, nullptr, kHeaderFrom},
      {"no-header", no_argument, nullptr, kNoHeader},
      {"sync", no_argument, nullptr, kSync},
      {"zero-based", no_argument, nullptr, kZeroBased},
      {"one-based", no_argument, nullptr, kOneBased},
      {"line-ends", required_argument, nullptr, kLineEnds},
      {"encoding", required_argument, nullptr, kEncoding},
      {"output-encoding", required_argument, nullptr, kOutputEncoding},
      {"record-length", required_argument, nullptr, kRecordLength},
      {"type", required_argument, nullptr, kType},
      {"strict", no_argument, nullptr, kStrict},
      {"long", optional_argument, nullptr, kLong},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  // Kept apart from options->header until checkOptions has compared it with the output form and
  // --header-from.
  bool noHeader = false;
  // Options anywhere among the data files, up to a "--"; ':' first tells a
  // missing value apart from an unknown option.
  opterr = 0;
  // The scan starts after the program name in argv[0]. optind and opterr are globals of the C
  // library, so two threads must not parse at the same time.
  optind = 1;
  int option;
  // Each call yields one option and leaves its value, if it has one, in optarg; -1 says no options
  // are left.
  while ((option = getopt_long(argc, argv, ":f:o:j:", kLongOptions, nullptr)) != -1) {
    switch (option) {
      case 'f':
        // A repeated option that holds a single value replaces the earlier one, so the last -f
        // counts.
        options->layout = optarg;
        break;
      case 'o':
        options->outputFolder = optarg;
        break;
      case 'j':
        // The limit of 1024 makes the narrowing to int lossless. Zero is refused, so the 0 that
        // stands for the process's CPUs can only be had by leaving -j out.
        if (long jobs = 0; parseWhole(optarg, 1024, &jobs)) {
          options->jobsAtOnce = static_cast<int>(jobs);
        } else {
          *error = "-j wants a number of jobs from 1 to 1024, not '" + std::string(optarg) + "'";
          return false;
        }
        break;
      case kCsv:
        options->csv = true;
        break;
      case kJsonl:
        options->jsonl = true;
        break;
      case kSqlite:
        // An empty name has to be caught here, because checkOptions would take it for a run
        // without a database.
        if (*optarg == '\0') {
          *error = "--sqlite wants the name of a database file";
          return false;
        }
        options->sqlite = optarg;
        break;
      case kAppend:
        options->append = true;
        break;
      case kTyped:
        options->typed = true;
        break;
      case kSchema:
        options->schema = true;
        break;
      case kTrim:
        options->trim = true;
        break;
      case kHeaderFrom:
        options->headerFrom = optarg;
        break;
      case kNoHeader:
        noHeader = true;
        break;
      case kSync:
        options->sync = true;
        break;
      case kZeroBased:
      case kOneBased: {
        const layout::PositionBase base = option == kZeroBased ? layout::PositionBase::kZero : layout::PositionBase::kOne;
        // Both options share one field, so a contradiction has to be caught before the second
        // overwrites the first. kFound means neither was given yet; repeating the same option
        // passes.
        if (options->base != layout::PositionBase::kFound && options->base != base) {
          *error = "give --zero-based or --one-based, not both";
          return false;
        }
        options->base = base;
        break;
      }
      case kLineEnds:
        if (std::strcmp(optarg, "any") != 0 && std::strcmp(optarg, "cr") != 0) {
          *error = "--line-ends wants any (LF, CR LF or CR end a line) or cr (as harvel reads), not '" +
                   std::string(optarg) + "'";
          return false;
        }
        // Only "any" and "cr" get this far, so one comparison decides: "any" gives true, "cr"
        // false.
        options->loneLineFeedsEndLines = std::strcmp(optarg, "any") == 0;
        break;
      case kEncoding:
        // The name is stored as given. Here it is only compared with the names that --sqlite
        // allows; whether a set of that name exists is not checked.
        options->encoding = optarg;
        break;
      case kOutputEncoding:
        options->outputEncoding = optarg;
        break;
      case kRecordLength:
        // The number goes straight into the field, which keeps 0, meaning no fixed length, when
        // parseWhole refuses. The largest accepted value is 1048576.
        if (!parseWhole(optarg, kMostRecordLength, &options->recordLength)) {
          *error = "--record-length wants a number of bytes from 1 to " + std::to_string(kMostRecordLength) +
                   ", not '" + std::string(optarg) + "'";
          return false;
        }
        break;
      case kType:
        // Each --type adds to the list, in the order given and without removing repeats.
        options->types.emplace_back(optarg);
        break;
      case kStrict:
        options->strict = true;
        break;
      case kLong:
        options->longForm = true;
        // An optional value is recognised only when joined by '=': in "--long GROUP" the word
        // GROUP becomes a data file. optarg is then null, which must not be assigned to a string.
        // A plain --long after --long=GROUP clears the group again.
        options->longGroup = optarg != nullptr ? optarg : "";
        break;
      case kHelp:
        options->help = true;
        // Ends the scan at once, so neither a layout nor data is required and later arguments are
        // not looked at. A bad value before it has already been refused: "-j 0 --help" fails,
        // "--help -j 0" does not.
        return true;
      case kVersion:
        options->version = true;
        return true;
      // Both error results land here, ':' for a missing value and '?' for an unknown or ambiguous
      // option.
      default:
        *error = optionRefusal(option, argv, kLongOptions);
        return false;
    }
  }
  // GNU getopt_long moves the other arguments behind the options, so "a.dat --csv b.dat" leaves
  // a.dat and b.dat from optind on. A lone "-" is no option to it and arrives here as a name.
  for (int i = optind; i < argc; ++i) options->data.emplace_back(argv[i]);
  return checkOptions(noHeader, options, error);
}

}  // namespace harvel::batch

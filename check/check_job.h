// The checker's entry points: what a run of a job would make of its files,
// told in words, with the first records shown as the run would cut and write
// them. Nothing is written to any file and no file is created; the report
// goes to the streams given.
//
// A check opens the job's files on a file system of its own over the
// machine's (reads pass through, "output" stays in memory).
#ifndef HARVEL_CHECK_CHECK_JOB_H_
#define HARVEL_CHECK_CHECK_JOB_H_

#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

#include "check/data_scan.h"
#include "check/record_tally.h"
#include "check/report.h"
#include "extractor/edition.h"
#include "textio/files/file_system.h"

namespace harvel::checker {

struct CheckOptions {
  Edition edition = Edition::kFlagQuoted;  // the edition whose output is shown
  int previewRecords = 3;                  // records shown; 0 shows none
  bool quiet = false;                      // print only the problems
  bool styled = false;                     // colour and reverse video (a terminal)
  int width = 0;                           // lines of words wrapped at this width; 0: not wrapped
  // The data's lines end at an LF alone too, as harvel-batch reads them
  // (textio/files/line_feed_view.h), rather than only at CR as the run's.
  bool loneLineFeedsEndLines = false;
};

// Checks the job named by a command tail as the launcher takes it (the
// arguments joined by single blanks, leading blanks and all): "JOB",
// "JOB.TXT" (a data extension), refused when the launcher refuses it, with
// the header's extensions and the letter-case fallback as the run applies
// them. Problems are also written to `problems` when it is not null.
Verdict checkJob(const std::string& commandTail, const CheckOptions& options, std::ostream& out,
                 std::ostream* problems);

// Checks a definition file against a data file, both named by their paths
// and read from `files`; the header's extensions are shown but not used, and
// no output file is checked.
Verdict checkFiles(const std::string& definitionFile, const std::string& dataFile,
                   const CheckOptions& options, std::ostream& out, std::ostream* problems,
                   FileSystem& files = systemFileSystem());

// What a reading of the data file elsewhere gathered for its check, so the
// check need not read it again: the census of its bytes (the scan of
// data_scan.h, taken from the same reads through a ReadOnlyFileSystem's
// watch) and the tally of its records, whose physical lines are read as
// `readsOfLines` lines each by the record's physical line.
struct DataReadElsewhere {
  DataScan scan;
  bool scanned = false;
  std::uint64_t loneLineFeeds = 0;  // read as line ends
  const RecordTally* tally = nullptr;
  std::vector<int> readsOfLines;
  std::uint64_t linesAsRead = 0;
};

// checkFiles with the data file's census taken from `data`; only the records
// of the preview are read again. When the tally does not fit the
// definitions, the data is read as checkFiles reads it.
Verdict checkFilesReadElsewhere(const std::string& definitionFile, const std::string& dataFile,
                                const CheckOptions& options, std::ostream& out, std::ostream* problems,
                                FileSystem& files, const DataReadElsewhere& data);

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_CHECK_JOB_H_

// One job of a batch: a data file, the layout shared by all, and where the
// output goes; planned before any job runs, run on one of the batch's
// worker threads (job_runner.h).
#ifndef HARVEL_BATCH_JOB_H_
#define HARVEL_BATCH_JOB_H_

#include <cstdint>
#include <string>
#include <vector>

#include "batch/row_output.h"
#include "encoding/data_encoding.h"
#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "extractor/record_loop.h"
#include "record_types/file_layout.h"


namespace harvel::batch {

// A layout of record types: its types, which of them are written (by index;
// all unless --type names some) and whether a line no type takes fails the
// job.
struct RecordTypeRun {
  const record_types::FileLayout* layout = nullptr;
  std::vector<bool> written;
  bool strict = false;
  bool trim = false;    // --csv --trim
  bool header = true;   // off with --csv --no-header
  RowFormat format = RowFormat::kCsv;  // --jsonl: JSON Lines
  // --typed: each type's values written by its columns' types, a value not
  // of its type among the rejects (and, under --strict, failing the job).
  bool typed = false;
  // --long: the type whose repeated group is written one row an occurrence
  // (-1 for none), the group with `first` among the type's columns (the
  // carried ones come first), and the type's columns as its rows have them.
  int longType = -1;
  record_types::RepeatedGroup longGroup;
  std::vector<record_types::RowColumn> longColumns;

  // The columns of the rows of `type` as they are written.
  const std::vector<record_types::RowColumn>& columnsOf(std::size_t type) const {
    return static_cast<int>(type) == longType ? longColumns : layout->types[type].columns;
  }
};

// What every job of the batch shares.
struct BatchSettings {
  Edition edition = Edition::kFlagQuoted;
  const FieldDefinitions* definitions = nullptr;
  const RecordLoopPlan* loopPlan = nullptr;  // the edition's output, planned once
  // Rows of values in a form (--csv, --jsonl), planned once; null for the
  // edition's output.
  const RowOutput* rows = nullptr;
  // --typed: the rows' typed columns write their values by their types,
  // and each job accounts for them (typed_columns.h).
  bool typed = false;
  // --strict with --typed (or --sqlite): a value not of its type fails the
  // job (a layout of record types has its own, in RecordTypeRun).
  bool strict = false;
  const RecordTypeRun* recordTypes = nullptr;  // a layout of record types: a file a type
  encoding::DataEncoding encoding;  // --encoding: how the data's bytes are read
  std::size_t recordLength = 0;     // --record-length: records of this many bytes, no line ends
  std::string outputEncoding;       // --output-encoding: empty for UTF-8
  bool sync = false;  // each output on the disk before it takes its final name
  // A lone LF ends a line too (line_feed_view.h), not only a CR.
  bool loneLineFeedsEndLines = true;
  // The mode an ordinary new file gets (what the umask leaves of rw-rw-rw-),
  // taken once: the umask belongs to the process, not to one job.
  unsigned fileMode = 0644;
  // A regular data file of at least `leastBytesInPieces` bytes runs in
  // pieces of about `pieceBytes` on the threads no other job needs
  // (chunked_job.h).
  std::uint64_t pieceBytes = 1 << 20;
  std::uint64_t leastBytesInPieces = 32 << 20;
};

struct Job {
  std::string data;         // the data file as named; "-" is standard input
  bool standardStreams = false;  // standard input to standard output
  std::string output;       // the final name of the output
  std::string partial;      // where a failed job's partial output goes
  std::string tempTemplate; // for mkstemp, in the output's folder
  std::uint64_t inputSize = 0;  // of a regular data file; 0 when unknown
  std::string refusal;      // why the job is not run at all, in words
};

enum class Outcome : int { kNotRun = 0, kFinished, kCannotOpen, kFailed };

// How a job ended, as its line in the report tells it.
struct JobResult {
  Outcome outcome = Outcome::kNotRun;
  int code = 0;      // the failure code
  int place = 0;     // the place of a failure report
  int osError = 0;   // the operating system's error number, when known
  long records = 0;
  std::uint64_t bytesWritten = 0;
  std::uint64_t loneLineFeeds = 0;  // line ends at an LF alone, read as line ends
  bool partialKept = false;
  // A regular data file's length when the job took it and when it let it
  // go: they differ when the file shrank or grew while it was read.
  std::uint64_t dataLengthAtOpen = 0;
  std::uint64_t dataLengthAtClose = 0;
  std::string readingNote;  // how the data was read, when not as plain ASCII
  std::string valueNote;    // under --typed, the values missing and not of their type
  std::string refusal;      // a failure the failure code cannot tell, in words
  const char* failedFile = "";  // "data" or "output": what could not be opened
  // A layout of record types: the records of each type and the lines of each
  // rule, in words; the lines no type took, which fail the job (status 1)
  // under --strict.
  std::string typeCounts;
  long rejected = 0;
  long invalidValues = 0;  // values not of their type, among the rejects
  bool strictRefused = false;
  RowFormat typeFormat = RowFormat::kCsv;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JOB_H_

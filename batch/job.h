// One job of a batch: a data file, the layout shared by all, and where the
// output goes. Planned by the scheduler, run in a process of its own, which
// tells its outcome through a slot of memory shared with the scheduler.
#ifndef HARVEL_BATCH_JOB_H_
#define HARVEL_BATCH_JOB_H_

#include <cstdint>
#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "batch/job_file_system.h"
#include "extractor/edition.h"
#include "extractor/field_definitions.h"

namespace harvel::batch {

// What every job of the batch shares.
struct BatchSettings {
  Edition edition = Edition::kFlagQuoted;
  const FieldDefinitions* definitions = nullptr;
  bool csv = false;
  bool trim = false;
  const CsvPlan* csvPlan = nullptr;
  bool header = true;
  std::vector<std::string> columnNames;
  bool sync = false;  // each output on the disk before it takes its final name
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

// Room for a temporary name in the shared slot.
inline constexpr std::size_t kMaxPathLength = 4096;

// Written by the job's process, read by the scheduler after it ended (the
// counters also while it runs).
struct JobSlot {
  TransferCounters counters;
  Outcome outcome = Outcome::kNotRun;
  int code = 0;      // the failure code
  int place = 0;     // the place of a failure report
  int osError = 0;   // the operating system's error number, when known
  long records = 0;
  bool partialKept = false;
  char failedFile[16] = {};  // "data", "output", "layout": what could not be opened
  char tempName[kMaxPathLength] = {};  // the temporary output, once made
};

// Runs the job in the calling process, which it then ends: status 0
// finished, 1 a file could not be opened, 2 a failure.
[[noreturn]] void runJob(const BatchSettings& settings, const Job& job, JobSlot* slot);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JOB_H_

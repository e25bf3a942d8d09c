#include "batch/report.h"

#include <cstring>

#include "batch/record_type_outputs.h"
#include "batch/side_file.h"
#include "textio/files/failure_codes.h"
#include "textio/files/failure_report.h"
#include "textio/files/words.h"

namespace harvel::batch {

std::string failureInWords(int failure, int osError) {
  // The operating system's own words are the most exact when it had any.
  if (osError != 0) return std::strerror(osError);
  return failureWords(failure);
}

std::string shownName(const Job& job) { return job.standardStreams ? "standard input" : job.data; }

namespace {

// A data file that changed length while it was read: the reading ended
// where its bytes ended, or at its length when it was opened, so the
// records written may not be all the file holds now.
std::string changeWhileRead(const JobResult& result) {
  const std::uint64_t before = result.dataLengthAtOpen, after = result.dataLengthAtClose;
  if (before == after) return std::string();
  const std::string lengths = " from " + plural(static_cast<long long>(before), "byte", "bytes") + " to " +
                              std::to_string(after) + " while it was read";
  if (after < before) return " (the data file shrank" + lengths + ": its records end where its bytes ended)";
  return " (the data file grew" + lengths + ": the " +
         plural(static_cast<long long>(after - before), "byte", "bytes") + " added were not read)";
}

// Lines that ended at an LF without a CR before it are said: harvel itself
// reads on past such an LF, and --line-ends cr reads as it does.
std::string loneLineFeedsInWords(std::uint64_t count) {
  if (count == 0) return "";
  return "; " + plural(static_cast<long long>(count), "line", "lines") + " ended by LF alone";
}

std::string readingNote(const JobResult& result) {
  return result.readingNote.empty() ? std::string() : "; " + result.readingNote;
}

}  // namespace

std::string jobLine(const Job& job, const JobResult& result) {
  std::string line = shownName(job) + ": ";
  if (!job.refusal.empty()) return line + "not run: " + job.refusal;
  const std::string counts = plural(result.records, "record", "records") +
                             (result.typeCounts.empty() ? "" : " (" + result.typeCounts + ")") + ", " +
                             plural(static_cast<long long>(result.bytesWritten), "byte", "bytes");
  if (result.strictRefused && result.outcome == Outcome::kFailed) {
    std::string refused;
    if (result.rejected > 0) refused = plural(result.rejected, "line", "lines") + " no record type takes";
    if (result.invalidValues > 0) {
      refused += (refused.empty() ? "" : " and ") + plural(result.invalidValues, "value", "values") + " not of " +
                 (result.invalidValues == 1 ? "its" : "their") + " type";
    }
    // A layout of record types writes its rejects as the job's output, a
    // typed layout of one record beside it.
    if (job.standardStreams) return line + counts + ", refused under --strict: " + refused;
    const std::string rejects = result.typeCounts.empty() ? besideOutput(job.output, ".rejects") : job.output;
    return line + counts + ", refused under --strict: " + refused + ", written to " + rejects +
           "; no other output written";
  }
  switch (result.outcome) {
    case Outcome::kFinished:
      return line + counts + ", finished -> " +
             (job.standardStreams ? "standard output"
              : result.typeCounts.empty() ? job.output
                                          : typeOutputName(job.output, "TYPE", result.typeFormat) + " for each type, rejects in " + job.output) +
             changeWhileRead(result) + loneLineFeedsInWords(result.loneLineFeeds) + readingNote(result) +
             result.valueNote;
    case Outcome::kCannotOpen:
      if (std::strcmp(result.failedFile, "output") == 0) {
        return line + "the output " + (job.standardStreams ? "standard output" : job.output) +
               " cannot be made: " + failureInWords(result.code, result.osError);
      }
      return line + "cannot be opened: " + failureInWords(result.code, result.osError);
    case Outcome::kFailed: {
      line += "failed after " + counts + ": " +
              (!result.refusal.empty() ? result.refusal
                                       : failureInWords(result.code, result.osError) + " (" +
                                             failureReportInProse(result.code, result.place) + ")") +
              changeWhileRead(result);
      if (job.standardStreams) return line;
      return line + (result.partialKept ? "; partial output kept as " + job.partial : "; no output written") +
             (", " + job.output + " left as it was");
    }
    case Outcome::kNotRun:
      break;
  }
  return line + "ended without telling its outcome";
}

std::string summaryLine(const Totals& totals) {
  std::string line = "harvel-batch: " + plural(totals.files, "file", "files") + ": " +
                     std::to_string(totals.finished) + " finished";
  if (totals.cannotOpen > 0) line += ", " + std::to_string(totals.cannotOpen) + " not opened";
  if (totals.failed > 0) line += ", " + std::to_string(totals.failed) + " failed";
  if (totals.notRun > 0) line += ", " + std::to_string(totals.notRun) + " not done";
  line += "; " + plural(totals.records, "record", "records") + ", " +
          plural(totals.bytesWritten, "byte", "bytes") + " written";
  if (!totals.notFinished.empty()) line += "\nharvel-batch: not finished:" + totals.notFinished;
  return line;
}

}  // namespace harvel::batch

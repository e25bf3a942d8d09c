// The order of the checking follows the run's: the names, the definitions,
// the data and output files, the records. Everything is gathered first and
// printed afterwards, so each part of the report can use what later parts
// found (the number of records tells whether a field's Error arises at all).
#include "check/check_job.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "check/checked_job.h"
#include "check/file_access.h"
#include "check/read_only_file_system.h"
#include "job/command_tail.h"
#include "job/job_names.h"
#include "textio/files/failure_report.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_file.h"
#include "textio/files/words.h"

namespace harvel::checker {
namespace {

// Opens an input file as the run does and closes it again; the reason in
// words when it cannot be opened, and the name found by the letter-case
// fallback when it is not the one asked for.
bool canOpen(const std::string& name, ReadOnlyFileSystem& files, std::string* reason, std::string* found) {
  std::unique_ptr<TextInput> file;
  Status opened = openInputFile(files, name, &file);
  if (!opened.ok()) {
    *reason = whyNotReadable(name);
    return false;
  }
  *found = nameFoundFor(name, files.lastReadHandle());
  return true;
}

void reportInput(Report& report, const std::string& role, const std::string& name, bool opened,
                 const std::string& reason, const std::string& found, const std::string& others = {}) {
  if (!opened) {
    report.line(role + quoted(name) + ": cannot be opened");
    report.finding(Severity::kStopsRun, name, "cannot be opened for reading: " + reason,
                   "the run would print \"File ... cannot be opened\"; check the name and the file" + others);
    return;
  }
  if (found.empty()) {
    report.line(role + quoted(name) + ": can be read");
    return;
  }
  report.line(role + quoted(name) + ": found as " + quoted(found) + " (the name differs only in letter case)");
}

void checkOutput(const CheckedJob& job, Report& report) {
  const OutputAccess access = outputAccess(job.outputFile, {job.definitionFile, job.dataFile});
  if (!access.usable) {
    report.line("output       " + quoted(job.outputFile) + ": cannot be created");
    report.finding(Severity::kStopsRun, job.outputFile, "cannot be created: " + access.reason,
                   "the run would print \"File ... cannot be opened\"; choose another output extension in the "
                   "header, or make the folder writable");
    return;
  }
  report.line("output       " + quoted(job.outputFile) +
              (access.exists ? ": exists (" + std::to_string(access.length) + " bytes) and will be replaced"
                             : ": will be created"));
}

// The launcher refuses the tail before any file is looked for: no job runs.
Verdict reportRefusedTail(const std::string& commandTail, const Refusal& refused, const JobNames& names,
                          const CheckOptions& options, std::ostream& out, std::ostream* problems) {
  Report report(out, problems, options.quiet, options.styled, options.width);
  report.heading("Files");
  report.finding(Severity::kStopsRun, "",
                 "the job's name (" + std::to_string(commandTail.size()) +
                     " bytes, the blanks between the arguments included) " + refusalWords(refused),
                 "the launcher would print \"File " + names.baseName +
                     " cannot be opened\" and run nothing; shorten the name (run it from the job's folder)");
  report.summary();
  return report.verdict();
}

// What the check learns while it opens the job's files, for the Files part.
struct Openings {
  // Pipes and devices give what they hold once: the check leaves them to
  // the run.
  std::vector<std::string> streams;
  bool definitionsLeft = false, definitionsOpen = false, dataLeft = false;
  std::string reason, found;          // of the definition file
  std::string dataReason, dataFound;  // of the data file
  JobNames loadedNames;               // as the loading of the header leaves them

  bool isLeft(const std::string& name) const {
    return std::find(streams.begin(), streams.end(), name) != streams.end();
  }
};

// Loads the definitions as the run does, and traces the same reading.
void loadDefinitions(CheckedJob& job, const JobNames* names, ReadOnlyFileSystem& files, Openings& o) {
  for (const std::string* name : {&job.definitionFile, &job.dataFile}) {
    if (!name->empty() && isStream(*name)) o.streams.push_back(*name);
  }
  o.definitionsLeft = o.isLeft(job.definitionFile);
  o.definitionsOpen = !o.definitionsLeft && canOpen(job.definitionFile, files, &o.reason, &o.found);
  if (names != nullptr) {
    o.loadedNames = *names;
  } else {
    o.loadedNames.baseName = job.definitionFile;
  }
  std::unique_ptr<TextInput> definitionFile;
  if (!o.definitionsOpen || !openInputFile(files, job.definitionFile, &definitionFile).ok()) return;
  job.definitionsLoaded = loadFieldDefinitions(*definitionFile, o.loadedNames, job.definitions.get()).ok();
  if (!job.definitionsLoaded) return;
  job.plan = planOutput(job.options.edition, *job.definitions);
  (void)traceDefinitions(files, job.definitionFile, &job.trace);
}

// The data and output names the header gives the job, used whole: the file
// layer refuses a name it cannot use whole (job/file_name.h).
void settleNames(CheckedJob& job, const JobNames* names, const Openings& o) {
  if (names != nullptr) {
    job.dataFile = o.loadedNames.baseName + o.loadedNames.dataExt;
    job.outputFile = o.loadedNames.baseName + o.loadedNames.outputExt;
  }
}

// Reads the data as the run does, record by record, and takes the census
// of its bytes on the way.
void passData(CheckedJob& job, ReadOnlyFileSystem& files, Openings& o) {
  if (!job.definitionsLoaded) return;
  if (!o.isLeft(job.dataFile) && isStream(job.dataFile)) o.streams.push_back(job.dataFile);
  o.dataLeft = o.isLeft(job.dataFile);
  if (o.dataLeft) return;
  job.dataOpened = canOpen(job.dataFile, files, &o.dataReason, &o.dataFound);
  if (!job.dataOpened) return;
  // The census of the bytes takes the blocks the record reader reads as
  // they pass, and reads only what it leaves.
  DataScanner scanner(job.scan, job.definitions->linesPerRecord);
  files.watch(job.dataFile, &scanner);
  job.counted = passRecords(*job.definitions, job.options.edition, job.dataFile, job.options.previewRecords, files,
                            &job.census)
                    .ok();
  files.watch(std::string(), nullptr);
  job.scanned = scanner.finish(files, job.dataFile).ok();
}

// The data's census as a reading elsewhere gathered it; only the preview's
// records are read. False when the data was not taken from there.
bool takeDataReadElsewhere(CheckedJob& job, ReadOnlyFileSystem& files, Openings& o, const DataReadElsewhere& data) {
  if (!job.definitionsLoaded) return false;
  if (!o.isLeft(job.dataFile) && isStream(job.dataFile)) o.streams.push_back(job.dataFile);
  o.dataLeft = o.isLeft(job.dataFile);
  if (o.dataLeft) return false;
  job.dataOpened = canOpen(job.dataFile, files, &o.dataReason, &o.dataFound);
  if (!job.dataOpened) return false;
  if (data.tally == nullptr ||
      !data.tally->census(*job.definitions, data.readsOfLines, data.linesAsRead, &job.census)) {
    passData(job, files, o);
    return false;
  }
  RecordCensus previewed;
  job.counted = passRecords(*job.definitions, job.options.edition, job.dataFile, job.options.previewRecords, files,
                            &previewed, true)
                    .ok();
  job.census.preview = std::move(previewed.preview);
  job.scan = data.scan;
  job.scanned = data.scanned;
  return true;
}

// A data file under another extension is the usual reason for a missing
// one: the header names the extension really used.
std::string otherDataFiles(const CheckedJob& job, const Openings& o) {
  const std::vector<std::string> near =
      namesBeginningWith(o.loadedNames.baseName + ".", {job.definitionFile, job.outputFile}, 3);
  std::string others;
  for (std::size_t i = 0; i < near.size(); ++i) others += (i == 0 ? "" : ", ") + quoted(near[i]);
  if (others.empty()) return others;
  return " (the job's folder holds " + others + "; the header's data extension is " +
         quoted(o.loadedNames.dataExt) + ")";
}

// The names the header makes of the job's.
void reportNames(const CheckedJob& job, const std::string& typedDataExt, const Openings& o, Report& report) {
  if (!typedDataExt.empty() && typedDataExt != o.loadedNames.dataExt) {
    report.finding(Severity::kNote, "",
                   "the data extension " + quoted(typedDataExt) + " in the job's name is replaced by the header's " +
                       quoted(o.loadedNames.dataExt) + ": the data file is " + quoted(job.dataFile));
  }
}

void reportFiles(const CheckedJob& job, const JobNames* names, const std::string& typedDataExt, const Openings& o,
                 Report& report) {
  report.heading("Files");
  for (const std::string& stream : o.streams) {
    report.finding(Severity::kProblem, stream,
                   "is a pipe or a device, which gives what it holds only once: it is left for the run and not "
                   "checked",
                   "check a copy of it saved in a file");
  }
  if (!o.definitionsLeft) reportInput(report, "definitions  ", job.definitionFile, o.definitionsOpen, o.reason, o.found);
  if (o.definitionsOpen && !job.definitionsLoaded) {
    report.finding(Severity::kStopsRun, job.definitionFile, "cannot be read to its end",
                   "the run would stop with its failure report; copy the file to a sound disk");
  }
  if (!job.definitionsLoaded) return;
  reportNames(job, names != nullptr ? typedDataExt : std::string(), o, report);
  const std::string others = names != nullptr && !job.dataOpened ? otherDataFiles(job, o) : std::string();
  if (!o.dataLeft) reportInput(report, "data         ", job.dataFile, job.dataOpened, o.dataReason, o.dataFound, others);
  if (job.outputChecked && job.dataOpened) checkOutput(job, report);
}

// What both entry points share once the names are known. Everything is
// gathered before anything is printed.
Verdict check(CheckedJob& job, const JobNames* names, const std::string& typedDataExt, std::ostream& out,
              std::ostream* problems, FileSystem& reads, const DataReadElsewhere* readElsewhere = nullptr) {
  Report report(out, problems, job.options.quiet, job.options.styled, job.options.width);
  LineFeedView lineFeedsEndLines(reads);
  ReadOnlyFileSystem files(job.options.loneLineFeedsEndLines ? static_cast<FileSystem&>(lineFeedsEndLines) : reads);
  Openings openings;
  loadDefinitions(job, names, files, openings);
  settleNames(job, names, openings);
  if (readElsewhere != nullptr && takeDataReadElsewhere(job, files, openings, *readElsewhere)) {
    job.loneLineFeeds = readElsewhere->loneLineFeeds;
  } else {
    if (readElsewhere == nullptr) passData(job, files, openings);
    job.loneLineFeeds = lineFeedsEndLines.loneLineFeeds();
  }

  reportFiles(job, names, typedDataExt, openings, report);
  if (job.definitionsLoaded) reportDefinitions(job, report);
  if (job.dataOpened) {
    reportData(job, report);
    reportPreview(job, report);
  }
  report.summary();
  return report.verdict();
}

// The files named by their paths, the data read here or elsewhere.
Verdict checkNamedFiles(const std::string& definitionFile, const std::string& dataFile, const CheckOptions& options,
                        std::ostream& out, std::ostream* problems, FileSystem& files,
                        const DataReadElsewhere* readElsewhere) {
  CheckedJob job;
  job.options = options;
  job.definitionFile = definitionFile;
  job.dataFile = dataFile;
  job.outputChecked = false;
  if (!options.quiet) {
    out << quoted(definitionFile) << " with " << quoted(dataFile) << ", checked for the "
        << editionName(options.edition) << " edition\n";
  }
  return check(job, nullptr, std::string(), out, problems, files, readElsewhere);
}

}  // namespace

std::string failureReportWords(const Status& failure) {
  std::string words = failureReport(failure);
  // Inside quotes, the blank that ends the last printed number is left out.
  words.pop_back();
  return words;
}

Verdict checkJob(const std::string& commandTail, const CheckOptions& options, std::ostream& out,
                 std::ostream* problems) {
  const std::string jobName = withoutLeadingBlanks(commandTail);
  JobNames names;
  setDefaultExtensions(names);
  names.baseName = jobName;
  const std::string defaultDataExt = names.dataExt;
  splitDataExtension(names);
  if (!options.quiet) {
    out << "Job " << quoted(jobName) << ", checked for the " << editionName(options.edition) << " edition\n";
  }
  if (const Refusal refused = refuseCommandTail(commandTail)) {
    return reportRefusedTail(commandTail, refused, names, options, out, problems);
  }
  CheckedJob job;
  job.options = options;
  job.definitionFile = names.baseName + names.definitionExt;
  return check(job, &names, names.dataExt != defaultDataExt ? names.dataExt : std::string(), out, problems,
               systemFileSystem());
}

Verdict checkFiles(const std::string& definitionFile, const std::string& dataFile, const CheckOptions& options,
                   std::ostream& out, std::ostream* problems, FileSystem& files) {
  return checkNamedFiles(definitionFile, dataFile, options, out, problems, files, nullptr);
}

Verdict checkFilesReadElsewhere(const std::string& definitionFile, const std::string& dataFile,
                                const CheckOptions& options, std::ostream& out, std::ostream* problems,
                                FileSystem& files, const DataReadElsewhere& data) {
  return checkNamedFiles(definitionFile, dataFile, options, out, problems, files, &data);
}

}  // namespace harvel::checker

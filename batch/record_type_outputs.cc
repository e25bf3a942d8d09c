/*
 * Spreads a job's records over one file a type and gathers what could not be used in a single
 * stream of rejects. open must come first, as it makes the files and the tables by type that row
 * and lineRow look up; close then hands over what is still held back, and commit gives the files
 * their final names. Complaints about values collect in the tally and are moved to the rejects
 * after the row that caused them.
 */
#include "batch/record_type_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "batch/long_rows.h"
#include "extractor/places.h"
#include "record_types/file_layout.h"

namespace harvel::batch {
namespace {

// The rejects are handed to their file in pieces of about this many bytes.
constexpr std::size_t kHandOver = 64 * 1024;

constexpr char kRejectsExt[] = ".rejects";

}  // namespace

// "out/a.rejects" and the type "entry" give "out/a.entry.csv". Only a name longer than the
// extension is shortened, so ".rejects" alone stays whole.
std::string typeOutputName(const std::string& rejectsName, const std::string& type, RowFormat format) {
  std::string base = rejectsName;
  const std::size_t ext = sizeof kRejectsExt - 1;
  if (base.size() > ext && base.compare(base.size() - ext, ext, kRejectsExt) == 0) base.resize(base.size() - ext);
  return base + "." + type + (format == RowFormat::kJsonLines ? ".jsonl" : ".csv");
}

RecordTypeOutputs::~RecordTypeOutputs() {
  // Once a file is listed its second descriptor is closed here and nowhere else, whether or not
  // commit ran.
  for (File& file : files_) {
    if (file.keep >= 0) ::close(file.keep);
  }
}

Status RecordTypeOutputs::open(const Job& job, JobTrack& track, FileSystem& files, int* osError) {
  const record_types::FileLayout& layout = *run_.layout;
  // Stays -1 for a type not written and for one that continues another.
  fileOfType_.assign(layout.types.size(), -1);
  // Beside the output, so the rename stays in one folder.
  const std::size_t slash = job.output.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : job.output.substr(0, slash + 1);
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    if (!run_.written[i] || layout.types[i].continuesIndex >= 0) continue;
    File file;
    file.name = typeOutputName(job.output, layout.types[i].name, run_.format);
    const std::string pattern = folder + ".harvel-" + layout.types[i].name + "-XXXXXX";
    const int fd = track.makeExtraTemporary(pattern, &file.temporary);
    if (fd < 0) {
      *osError = errno;
      return Status::failure(75).at(place::kOutputWriteOut);
    }
    // The output takes fd over and is closed before commit, which still needs the file for its
    // mode and fsync.
    file.keep = ::dup(fd);
    if (file.keep < 0) {
      *osError = errno;
      ::close(fd);
      return Status::failure(75).at(place::kOutputWriteOut);
    }
    HARVEL_RETURN_IF_FAILED(adoptOutputFile(files, fd, &file.output));
    std::vector<std::string> names;
    const std::vector<record_types::RowColumn>& columns = run_.columnsOf(i);
    for (const record_types::RowColumn& column : columns) names.push_back(column.name);
    file.form = makeRowForm(run_.format, names);
    if (run_.typed) {
      // The type's columns are numbered on from the types before it in the
      // job's one account of its values.
      for (std::size_t c = 0; c < columns.size(); ++c) {
        // With three columns in the first type written, numbers 0 to 2 are its own and the next
        // type starts at 3.
        valueNames_.push_back(layout.types[i].name + "." + columns[c].name);
        if (!writtenByType(columns[c].type)) {
          // The null keeps byColumn in step with the columns.
          file.typed.byColumn.push_back(nullptr);
          continue;
        }
        file.typed.writers.push_back(std::make_unique<TypedValueWriter>(
            columns[c].type, valueNames_.size() - 1, run_.format == RowFormat::kJsonLines));
        file.typed.byColumn.push_back(file.typed.writers.back().get());
      }
      file.form->setColumnWriters(file.typed.byColumn);
    }
    file.rows = std::make_unique<TextRows>(*file.output, *file.form, run_.trim);
    HARVEL_RETURN_IF_FAILED(file.rows->writeStart(names, run_.header));
    // A type written long has its rows made from its values, never from
    // its line.
    if (static_cast<int>(i) != run_.longType) {
      file.lineRows =
          std::make_unique<RecordTypeRows>(layout.types[i], *file.form, run_.trim, *file.output, *file.rows);
    }
    fileOfType_[i] = static_cast<int>(files_.size());
    // Output, form and rows lie on the heap, so their addresses outlive the move of the File.
    files_.push_back(std::move(file));
  }
  lineRowsOfType_.assign(layout.types.size(), nullptr);
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    if (fileOfType_[i] >= 0) lineRowsOfType_[i] = files_[fileOfType_[i]].lineRows.get();
  }
  return Status();
}

Status RecordTypeOutputs::row(int type, const std::vector<std::string_view>& values) {
  const int index = fileOfType_[type];
  if (index < 0) return Status();
  File& file = files_[index];
  if (type == run_.longType) {
    // One row for each occurrence: a group that occurs 12 times makes 12 rows of one record.
    for (int k = 1; k <= run_.longGroup.occurs; ++k) {
      longRowValues(run_.longGroup, values, k, &longRow_);
      HARVEL_RETURN_IF_FAILED(file.rows->writeRow(longRow_));
    }
  } else {
    // Rows cut from lines may still wait in the output's room; they came first and must be handed
    // over first.
    HARVEL_RETURN_IF_FAILED(file.lineRows->flush());
    HARVEL_RETURN_IF_FAILED(file.rows->writeRow(values));
  }
  if (values_.rejects.empty()) return Status();
  takeValueRejects();
  return handOverRejects();
}

// A type not written takes its lines too: there is nothing to cut.
bool RecordTypeOutputs::takesLines(int type) const { return type != run_.longType; }

Status RecordTypeOutputs::lineRow(int type, std::string_view line, record_types::ParentRecord parent) {
  RecordTypeRows* const rows = lineRowsOfType_[type];
  if (rows == nullptr) return Status();
  HARVEL_RETURN_IF_FAILED(rows->writeRow(line, parent));
  if (values_.rejects.empty()) return Status();
  takeValueRejects();
  return handOverRejects();
}

Status RecordTypeOutputs::handOverRejects() {
  if (rejectText_.size() < kHandOver) return Status();
  Status written = rejects_.write(rejectText_).at(place::kRecordWrite);
  rejectText_.clear();
  return written;
}

// Splits the tally's text at its line feeds and puts before each piece the line its record starts
// on. It has to run before the sorter moves on, since the number asked for is that of the current
// record. A last piece without a line feed is taken to the end of the text.
void RecordTypeOutputs::takeValueRejects() {
  const std::string line = std::to_string(sorter_ != nullptr ? sorter_->recordLine() : 0);
  std::size_t from = 0;
  while (from < values_.rejects.size()) {
    std::size_t end = values_.rejects.find('\n', from);
    end = end == std::string::npos ? values_.rejects.size() : end + 1;
    rejectText_ += line;
    rejectText_ += ": ";
    rejectText_ += kValueNotOfItsType;
    rejectText_ += ": ";
    rejectText_.append(values_.rejects, from, end - from);
    from = end;
  }
  values_.rejects.clear();
}

Status RecordTypeOutputs::reject(long lineNumber, std::string_view line) {
  rejectText_ += std::to_string(lineNumber);
  rejectText_ += ": ";
  rejectText_ += kUnmatchedLine;
  rejectText_ += ": ";
  rejectText_ += line;
  rejectText_ += "\r\n";
  return handOverRejects();
}

// A failure does not stop the loop, so each file is still flushed and closed, and the first
// failure is the one returned. The rejects output is written to but left open for its owner.
Status RecordTypeOutputs::close() {
  Status done = rejects_.write(rejectText_).at(place::kRecordWrite);
  rejectText_.clear();
  for (File& file : files_) {
    Status flushed = file.lineRows != nullptr ? file.lineRows->flush() : Status();
    if (done.ok()) done = flushed;
    Status closed = file.output->close().at(place::kOutputWriteOut);
    if (done.ok()) done = closed;
  }
  return done;
}

// Mode and fsync are settled for all files before the first rename, so a failure there leaves
// every final name untouched. The track forgets the temporaries only once each rename has
// succeeded.
int RecordTypeOutputs::commit(JobTrack& track, unsigned mode, bool sync) {
  for (File& file : files_) {
    if ((sync && ::fsync(file.keep) != 0) || ::fchmod(file.keep, mode) != 0) return errno;
  }
  for (File& file : files_) {
    if (::rename(file.temporary.c_str(), file.name.c_str()) != 0) return errno;
  }
  track.forgetExtraTemporaries();
  return 0;
}

}  // namespace harvel::batch

#include "batch/job_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "batch/chunked_job.h"
#include "batch/data_reading.h"
#include "batch/job_file_system.h"
#include "batch/side_file.h"
#include "batch/typed_columns.h"
#include "batch/record_type_job.h"
#include "extractor/places.h"
#include "extractor/record_loop.h"
#include "textio/files/failure_codes.h"
#include "textio/files/full_io.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel::batch {
namespace {

// A descriptor closed when it goes, unless handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The spare threads a job borrows, all there are up to a bound, given back
// when it ends.
class BorrowedThreads {
 public:
  static constexpr int kMost = 63;
  explicit BorrowedThreads(SpareThreads* spare) : spare_(spare), count_(spare ? spare->take(kMost) : 0) {}
  ~BorrowedThreads() {
    if (count_ > 0) spare_->giveBack(count_);
  }
  BorrowedThreads(const BorrowedThreads&) = delete;
  BorrowedThreads& operator=(const BorrowedThreads&) = delete;
  int count() const { return count_; }

 private:
  SpareThreads* spare_;
  int count_;
};

JobResult cannotOpen(const char* file, int osError, int code) {
  JobResult result;
  result.outcome = Outcome::kCannotOpen;
  result.failedFile = file;
  result.osError = osError;
  result.code = code != 0 ? code : failureCodeFromErrno(osError);
  return result;
}

// The records, as the edition writes them or as rows of values, by characters when
// the data needs it.
Status writeOutput(const BatchSettings& settings, DataReading& reading, TextInput& data, TextOutput& output,
                   JobWorkspace& workspace, long* records, JobResult* result) {
  if (reading.byCharacters) {
    std::unique_ptr<encoding::OutputEncoder> encoder;
    if (!settings.outputEncoding.empty()) {
      std::string error;
      encoder = encoding::OutputEncoder::open(settings.outputEncoding, &error);
      if (encoder == nullptr) {
        result->refusal = error;
        return Status::failure(code::kArgumentOutOfRange).at(place::kRecordWrite);
      }
      reading.characters.output = encoder.get();
    }
    if (workspace.characters == nullptr) workspace.characters = std::make_unique<CharacterRecord>();
    CharacterFindings findings;
    const Status done = writeRecordsByCharacters(settings, reading.characters, data, output, *workspace.characters,
                                                 records, &findings);
    reading.characters.output = nullptr;
    result->readingNote = readingNote(settings, reading, findings);
    result->refusal = findings.refusal;
    return done;
  }
  return writeByteRecords(settings, data, output, *workspace.records, records);
}

// Empties the output of a job begun again: whatever it holds goes, and
// the counts of its bytes start afresh. False, with errno set, when the
// file cannot be cut.
bool startOutputAgain(TextOutput& output, int descriptor, TransferCounters* counters) {
  (void)output.writeOut();
  if (::ftruncate(descriptor, 0) != 0 || ::lseek(descriptor, 0, SEEK_SET) != 0) return false;
  counters->bytesRead.store(0);
  counters->bytesWritten.store(0);
  return true;
}

Status failureOfErrno(JobResult* result) {
  result->osError = errno;
  return Status::failure(failureCodeFromErrno(result->osError)).at(place::kOutputWriteOut);
}

}  // namespace

Status writeByteRecords(const BatchSettings& settings, TextInput& data, TextOutput& output, RecordBuffer& buffer,
                        long* records, bool withStart) {
  if (settings.rows == nullptr) {
    return writeAllRecords(data, output, *settings.definitions, *settings.loopPlan, buffer, records);
  }
  return writeRows(data, output, *settings.definitions, *settings.rows, buffer, records, RowRoute(), withStart);
}

void runJob(const BatchSettings& settings, const Job& job, JobWorkspace& workspace, JobTrack& track) {
  JobFileSystem files(&track.counters());

  // The data first, so a data file that cannot be read leaves no output.
  Descriptor input(job.standardStreams ? ::dup(STDIN_FILENO) : openRetrying(job.data.c_str(), O_RDONLY));
  if (input.get() < 0) return track.end(cannotOpen("data", errno, 0));
  struct stat inputInfo;
  const bool known = ::fstat(input.get(), &inputInfo) == 0;
  if (known && S_ISDIR(inputInfo.st_mode)) return track.end(cannotOpen("data", EISDIR, 0));
  // A regular file is scanned whole when its encoding is to be found.
  // A big regular file read as bytes runs in pieces on the threads no
  // other job needs, each piece read from a descriptor of its own.
  const bool regular = !job.standardStreams && known && S_ISREG(inputInfo.st_mode);
  const auto size = static_cast<std::uint64_t>(regular ? inputInfo.st_size : 0);
  // Typed values are accounted for on the job's own thread, row by row; a
  // layout of record types reads its lines in order, in one piece.
  BorrowedThreads borrowed(regular && !settings.typed && settings.recordTypes == nullptr &&
                                   goesInPieces(settings, size)
                               ? workspace.spareThreads
                               : nullptr);
  Descriptor pieceData(borrowed.count() > 0 ? ::dup(input.get()) : -1);
  encoding::EncodingScan scan;
  bool scanned = false;
  // A file run in pieces is taken for ASCII, its pieces looking for bytes
  // above 127 as they read it (chunked_job.h); one that holds any is
  // scanned as any other, and run again.
  const bool takenForAscii = pieceData.get() >= 0 && settings.encoding.reading == encoding::Reading::kAuto;
  if (takenForAscii) {
    scan.finish();
    scanned = true;
  }
  if (!scanned && !job.standardStreams && known && S_ISREG(inputInfo.st_mode) &&
      !scanRegularFile(settings, input.get(), &scan, &scanned)) {
    return track.end(cannotOpen("data", errno, 0));
  }

  Descriptor output(job.standardStreams ? ::dup(STDOUT_FILENO) : track.makeTemporary(job.tempTemplate));
  if (output.get() < 0) return track.end(cannotOpen("output", errno, 0));
  // A second descriptor of the temporary output, for its mode and fsync
  // once the layer has closed the first.
  Descriptor keep(job.standardStreams ? -1 : ::dup(output.get()));
  if (!job.standardStreams && keep.get() < 0) return track.end(cannotOpen("output", errno, 0));


  // The data as the line reading sees it: through the view that ends a line
  // at a lone LF too, or as the file is.
  LineFeedView lineFeedsEndLines(files);
  FileSystem& dataFiles = settings.loneLineFeedsEndLines ? static_cast<FileSystem&>(lineFeedsEndLines) : files;
  std::unique_ptr<TextInput> data;
  Status opened = adoptInputFile(dataFiles, input.release(), &data);
  if (!opened.ok()) return track.end(cannotOpen("data", files.lastError(), opened.code()));
  opened = adoptOutputFile(files, output.release(), &workspace.output);
  if (!opened.ok()) return track.end(cannotOpen("output", files.lastError(), opened.code()));
  TextOutput& written = *workspace.output;
  // A stream's records reach the output as they arrive: what is ready is
  // written out each time the reading may wait for more (a slow feed is
  // seen at once, and an end signal while waiting loses nothing written).
  // (A regular file read through the view has no length either, but its
  // reads never wait: its output is written out as a file's is.)
  if (data->arrivesOverTime()) data->writeOutBeforeWaiting(&written);

  JobResult result;
  // A layout of record types writes a file a type besides its rejects.
  std::unique_ptr<RecordTypeOutputs> typeOutputs;
  DataReading reading;
  Status done;
  bool inPieces = false;
  ValueTally values;
  if (settings.recordTypes != nullptr) {
    done = writeRecordTypes(settings, job, *data, written, track, files, &typeOutputs, &result);
  } else {
    done = chooseReading(settings, *data, scan, scanned, &reading);
    if (done.ok()) {
      std::optional<TallyOnThisThread> counting;
      if (settings.typed) counting.emplace(&values, settings.rows->values.columns, &settings.rows->names);
      if (pieceData.get() >= 0 && !reading.byCharacters) {
        done = writeInPieces(settings, pieceData.get(), size, written, &track.counters(), borrowed.count() + 1,
                             takenForAscii, &result, &inPieces);
        if (takenForAscii && !inPieces) {
          // Not ASCII after all, or a run that did not go through: from the
          // start, the output empty again, with the file scanned whole.
          if (!startOutputAgain(written, keep.get(), &track.counters())) {
            result.osError = errno;
            done = Status::failure(failureCodeFromErrno(errno)).at(place::kOutputWriteOut);
          } else {
            result = JobResult();
            scan = encoding::EncodingScan();
            if (!scanRegularFile(settings, pieceData.get(), &scan, &scanned)) {
              const int error = errno;
              (void)data->close();
              (void)written.close();
              return track.end(cannotOpen("data", error, 0));
            }
            reading = DataReading();
            done = chooseReading(settings, *data, scan, scanned, &reading);
            if (done.ok() && !reading.byCharacters) {
              done = writeInPieces(settings, pieceData.get(), size, written, &track.counters(), borrowed.count() + 1,
                                   false, &result, &inPieces);
            }
          }
        }
      }
      if (done.ok() && !inPieces) {
        done = writeOutput(settings, reading, *data, written, workspace, &result.records, &result);
      }
      // Bytes above 127 that a scan counted and the fast path read as blanks.
      if (!reading.byCharacters) result.readingNote = readingNote(settings, reading, CharacterFindings());
    }
  }
  if (settings.typed) {
    result.valueNote = values.inWords(settings.rows->names);
    result.invalidValues = values.invalidValues();
    result.strictRefused = settings.strict && result.invalidValues > 0;
    // The values not of their type go beside the output, one a line.
    if (done.ok() && !job.standardStreams) {
      done = putSideFile(besideOutput(job.output, ".rejects"), values.rejects, settings.fileMode, &result.osError);
    }
  }
  Status closed = data->close().at(place::kDataClose);
  // (The pieces count their own; this reading went no further than its first block.)
  if (!inPieces) result.loneLineFeeds = lineFeedsEndLines.loneLineFeeds();
  std::uint64_t atOpen, atClose;
  if (files.dataLengths(&atOpen, &atClose)) {
    result.dataLengthAtOpen = atOpen;
    result.dataLengthAtClose = atClose;
  }
  if (done.ok()) done = closed;
  closed = written.close().at(place::kOutputWriteOut);
  if (done.ok()) done = closed;

  if (job.standardStreams) {
    result.outcome = done.ok() && !result.strictRefused ? Outcome::kFinished : Outcome::kFailed;
  } else if (done.ok()) {
    // With --sync on the disk before it takes the final name, so not even a
    // crash of the machine leaves a short file there.
    if ((settings.sync && ::fsync(keep.get()) != 0) || ::fchmod(keep.get(), settings.fileMode) != 0) {
      done = failureOfErrno(&result);
    }
  }
  if (!done.ok()) {
    result.outcome = Outcome::kFailed;
    result.code = done.code();
    result.place = placeNumber(done.place());
    if (result.osError == 0) result.osError = files.lastError();
  }
  const bool wroteSomething = track.counters().bytesWritten.load() > 0;
  track.end(result, [&](JobResult& settled) {
    if (job.standardStreams) return;
    if (settled.outcome != Outcome::kFailed && typeOutputs != nullptr && !settled.strictRefused) {
      if (const int error = typeOutputs->commit(track, settings.fileMode, settings.sync); error != 0) {
        errno = error;
        const Status failed = failureOfErrno(&settled);
        settled.outcome = Outcome::kFailed;
        settled.code = failed.code();
        settled.place = placeNumber(failed.place());
      }
    }
    // Under --strict a typed output with values not of their type leaves
    // only its rejects, beside the earlier output left as it was.
    if (settled.strictRefused && typeOutputs == nullptr) {
      settled.outcome = Outcome::kFailed;
      return;
    }
    if (settled.outcome != Outcome::kFailed) {
      if (::rename(track.temporaryName().c_str(), job.output.c_str()) != 0) {
        const Status failed = failureOfErrno(&settled);
        settled.outcome = Outcome::kFailed;
        settled.code = failed.code();
        settled.place = placeNumber(failed.place());
      } else {
        // Under --strict the rejects take their name to be seen, and the
        // job has still failed.
        settled.outcome = settled.strictRefused ? Outcome::kFailed : Outcome::kFinished;
        track.forgetTemporary();
        // A partial output of an earlier failed run no longer says anything.
        ::unlink(job.partial.c_str());
        return;
      }
    }
    // What a failed job wrote is kept beside the output it leaves as it was.
    if (wroteSomething && ::fchmod(keep.get(), settings.fileMode) == 0 &&
        ::rename(track.temporaryName().c_str(), job.partial.c_str()) == 0) {
      settled.partialKept = true;
      track.forgetTemporary();
    }
  });
}

}  // namespace harvel::batch

#include "batch/chunked_job.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/chunk_plan.h"
#include "batch/job_runner.h"
#include "batch/piece_files.h"
#include "extractor/places.h"
#include "textio/files/failure_codes.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel::batch {
namespace {

// Runs `work` on `threads` threads, the caller's among them, and waits for
// all; a thread that cannot be started leaves the work to those that were.
template <typename Work>
void onThreads(int threads, const Work& work) {
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// Runs `step(i)` for every i below `count` on `threads` threads, each step
// with a reading of the whole data file of its own; the first failure, by
// i, is the one returned, with the operating system's error number behind it.
template <typename Step>
Status forEachOnThreads(int threads, std::size_t count, int data, std::uint64_t length, int* osError,
                        const Step& step) {
  std::atomic<std::size_t> next{0};
  std::vector<Status> outcomes(count);
  std::vector<int> errors(count, 0);
  onThreads(threads, [&] {
    TransferCounters uncounted;  // planning reads are not the job's progress
    PieceFiles whole(data, 0, length, &uncounted, nullptr);
    int handle = -1;
    std::uint64_t size = 0;
    (void)whole.adoptForReading(data, &handle, &size);
    std::string scratch;
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        outcomes[i] = step(i, whole, handle, &scratch).at(place::kDataRead);
      } catch (const std::bad_alloc&) {
        outcomes[i] = Status::failure(code::kOutOfMemory).at(place::kMemory);
      }
      errors[i] = whole.lastError();
    }
  });
  for (std::size_t i = 0; i < count; ++i) {
    if (!outcomes[i].ok()) {
      *osError = errors[i];
      return outcomes[i];
    }
  }
  return Status();
}

// Where the pieces start: at the first record of each nominal piece of
// `pieceBytes`, found by the reading's rules from its sure line start.
Status planPieces(const BatchSettings& settings, int data, std::uint64_t length, int threads,
                  std::vector<std::uint64_t>* starts, int* osError) {
  const std::uint64_t pieceBytes = std::max<std::uint64_t>(settings.pieceBytes, 1);
  const std::size_t nominal = static_cast<std::size_t>(std::max<std::uint64_t>(1, (length + pieceBytes - 1) / pieceBytes));
  const LineEnds ends = settings.loneLineFeedsEndLines ? LineEnds::kAlsoAtLoneLf : LineEnds::kAtCr;
  std::vector<std::uint64_t> sure(nominal, kNowhere);
  sure[0] = 0;
  HARVEL_RETURN_IF_FAILED(forEachOnThreads(
      threads, nominal - 1, data, length, osError,
      [&](std::size_t i, FileSystem& whole, int handle, std::string* scratch) {
        const std::uint64_t from = (i + 1) * pieceBytes;
        return findSureLineStart(whole, handle, length, ends, from, std::min(length, from + pieceBytes), scratch,
                                 &sure[i + 1]);
      }));
  std::vector<std::uint64_t> lineStarts;
  for (std::uint64_t start : sure) {
    if (start < length && (lineStarts.empty() || start > lineStarts.back())) lineStarts.push_back(start);
  }

  const int linesPerRecord = settings.definitions->linesPerRecord;
  std::vector<PieceLines> counts;
  if (linesPerRecord > 1) {
    counts.resize(lineStarts.size());
    HARVEL_RETURN_IF_FAILED(forEachOnThreads(
        threads, lineStarts.size(), data, length, osError,
        [&](std::size_t i, FileSystem& whole, int handle, std::string* scratch) {
          const std::uint64_t end = i + 1 < lineStarts.size() ? lineStarts[i + 1] : length;
          return countLinesOf(whole, handle, lineStarts[i], end, ends, static_cast<std::size_t>(linesPerRecord),
                              scratch, &counts[i]);
        }));
  }
  *starts = pieceStarts(linesPerRecord, lineStarts, counts);
  return Status();
}

// A piece's output and how its run ended, kept until it is written.
struct PieceOutcome {
  std::string bytes;
  long records = 0;
  std::uint64_t loneLineFeeds = 0;
  Status status;
  int osError = 0;
  bool dataEnds = false;
  bool ready = false;
};

// The pieces run and written in order.
class PieceRun {
 public:
  PieceRun(const BatchSettings& settings, int data, std::uint64_t length, TransferCounters* counters,
           TextOutput& output, std::vector<std::uint64_t> starts, int threads, std::atomic<bool>* aboveAscii)
      : settings_(settings),
        data_(data),
        length_(length),
        counters_(counters),
        output_(output),
        starts_(std::move(starts)),
        pieces_(starts_.size()),
        mostAhead_(static_cast<std::size_t>(threads) + 2),
        aboveAscii_(aboveAscii) {}

  void work();
  // Whether a piece met a byte above 127 where that was looked for.
  bool metAboveAscii() const { return aboveAscii_ != nullptr && aboveAscii_->load(std::memory_order_relaxed); }

  Status status() const { return status_; }
  long records() const { return records_; }
  int osError() const { return osError_; }
  std::uint64_t loneLineFeeds() const { return loneLineFeeds_; }

 private:
  void run(std::size_t piece, RecordBuffer& buffer, std::unique_ptr<TextOutput>* output, PieceOutcome* outcome);
  // Writes the pieces ready in order, the lock held but for the writes.
  void writeReady(std::unique_lock<std::mutex>& lock);

  const BatchSettings& settings_;
  const int data_;
  const std::uint64_t length_;
  TransferCounters* const counters_;
  TextOutput& output_;
  const std::vector<std::uint64_t> starts_;

  std::mutex mutex_;
  std::condition_variable written_;  // a piece was written, or the run ends
  std::vector<PieceOutcome> pieces_;
  std::vector<std::string> spareBytes_;  // outputs already written, their room kept
  const std::size_t mostAhead_;          // pieces taken but not yet written
  std::atomic<bool>* const aboveAscii_;  // where a byte above 127 is told, if looked for
  std::size_t next_ = 0;                 // the first piece not taken
  std::size_t nextWritten_ = 0;          // the first piece not written
  bool writing_ = false;
  bool ended_ = false;  // a failure or the data's end: no piece after is written
  Status status_;
  long records_ = 0;
  int osError_ = 0;
  std::uint64_t loneLineFeeds_ = 0;
};

void PieceRun::run(std::size_t piece, RecordBuffer& buffer, std::unique_ptr<TextOutput>* output,
                   PieceOutcome* outcome) {
  const std::uint64_t end = piece + 1 < starts_.size() ? starts_[piece + 1] : length_;
  PieceFiles files(data_, starts_[piece], end, counters_, &outcome->bytes, aboveAscii_);
  // The piece starts a line, where the view that ends lines at a lone LF
  // too starts afresh: its first byte is never an LF that a CR before it
  // would take.
  LineFeedView lineFeedsEndLines(files);
  FileSystem& pieceFiles = settings_.loneLineFeedsEndLines ? static_cast<FileSystem&>(lineFeedsEndLines) : files;
  std::unique_ptr<TextInput> input;
  Status done = adoptInputFile(pieceFiles, -1, &input).at(place::kDataRead);
  if (done.ok()) done = adoptOutputFile(files, -1, output).at(place::kMemory);
  if (done.ok()) {
    try {
      done = writeByteRecords(settings_, *input, **output, buffer, &outcome->records, piece == 0);
    } catch (const std::bad_alloc&) {
      done = Status::failure(code::kOutOfMemory).at(place::kMemory);
    }
    // Closed here, while the files it writes to are there.
    Status closed = (*output)->close().at(place::kRecordWrite);
    if (done.ok()) done = closed;
  }
  if (input) (void)input->close();
  outcome->status = done;
  outcome->osError = files.lastError();
  outcome->dataEnds = files.metDataEndByte();
  outcome->loneLineFeeds = lineFeedsEndLines.loneLineFeeds();
}

void PieceRun::writeReady(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  while (!ended_ && nextWritten_ < pieces_.size() && pieces_[nextWritten_].ready) {
    PieceOutcome& piece = pieces_[nextWritten_];
    lock.unlock();
    Status written = output_.writeWhole(piece.bytes).at(place::kRecordWrite);
    lock.lock();
    records_ += piece.records;
    loneLineFeeds_ += piece.loneLineFeeds;
    if (!piece.status.ok()) {
      status_ = piece.status;
      osError_ = piece.osError;
    } else if (!written.ok()) {
      status_ = written;
    }
    ended_ = !status_.ok() || piece.dataEnds;
    piece.bytes.clear();
    spareBytes_.push_back(std::move(piece.bytes));
    ++nextWritten_;
    written_.notify_all();
  }
  writing_ = false;
}

void PieceRun::work() {
  std::unique_ptr<RecordBuffer> buffer;
  std::unique_ptr<TextOutput> output;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    written_.wait(lock, [this] { return ended_ || next_ >= pieces_.size() || next_ - nextWritten_ < mostAhead_; });
    if (ended_ || metAboveAscii() || next_ >= pieces_.size()) return;
    const std::size_t piece = next_++;
    PieceOutcome outcome;
    if (!spareBytes_.empty()) {
      outcome.bytes = std::move(spareBytes_.back());
      spareBytes_.pop_back();
    }
    lock.unlock();
    try {
      if (!buffer) buffer = std::make_unique<RecordBuffer>();
    } catch (const std::bad_alloc&) {
    }
    if (buffer) {
      run(piece, *buffer, &output, &outcome);
    } else {
      outcome.status = Status::failure(code::kOutOfMemory).at(place::kMemory);
    }
    lock.lock();
    outcome.ready = true;
    pieces_[piece] = std::move(outcome);
    // A byte above 127 ends the run, as a failure does.
    if (metAboveAscii()) {
      ended_ = true;
      written_.notify_all();
    }
    if (!writing_) writeReady(lock);
  }
}

}  // namespace

bool goesInPieces(const BatchSettings& settings, std::uint64_t size) {
  if (size < settings.leastBytesInPieces || settings.definitions->linesPerRecord <= 0) return false;
  // Typed values are tallied, and their rejects listed in order, by the
  // job's own thread; records of types are sorted from the file's start.
  if (settings.typed || settings.recordTypes != nullptr) return false;
  if (settings.rows == nullptr) {
    const OutputPlan& plan = settings.loopPlan->output;
    return plan.wholeFields == plan.fields.size();
  }
  const CsvPlan& values = settings.rows->values;
  for (const CsvStep& step : values.steps) {
    if (!step.source.failure.ok()) return false;
  }
  return values.rowsEndWithRecords;
}

Status writeInPieces(const BatchSettings& settings, int data, std::uint64_t length, TextOutput& output,
                     TransferCounters* counters, int threads, bool asciiOnly, JobResult* result, bool* ran) {
  std::vector<std::uint64_t> starts;
  int planError = 0;
  *ran = planPieces(settings, data, length, threads, &starts, &planError).ok();
  if (!*ran) return Status();
  std::atomic<bool> aboveAscii{false};
  PieceRun run(settings, data, length, counters, output, std::move(starts), threads,
               asciiOnly ? &aboveAscii : nullptr);
  onThreads(threads, [&run] { run.work(); });
  // Taken for ASCII, the data is what was read only if it was ASCII up to
  // its end and the run went through.
  if (asciiOnly && (aboveAscii.load() || !run.status().ok())) {
    *ran = false;
    return Status();
  }
  result->records = run.records();
  result->loneLineFeeds = run.loneLineFeeds();
  if (run.osError() != 0) result->osError = run.osError();
  return run.status();
}

}  // namespace harvel::batch

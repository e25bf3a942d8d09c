// What a job running on a worker thread shares with the batch's main
// thread: which job it is and since when, its bytes read and written (for
// the progress line), its temporary output, and its result.
//
// An end signal may end the batch while a job is anywhere, blocked in a
// read of a stalled pipe included, so the main thread cannot wait for the
// job to notice. Instead the job makes, renames and removes its files, and
// hands over its result, only under the track's lock and only while the
// batch is not ending. Once the main thread has marked the end and then
// held the lock (stop), it knows the job's temporary file, has removed it,
// and nothing the job does afterwards gives a file a name.
#ifndef HARVEL_BATCH_JOB_TRACK_H_
#define HARVEL_BATCH_JOB_TRACK_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "batch/ended_jobs.h"
#include "batch/job.h"
#include "batch/job_file_system.h"

namespace harvel::batch {

class JobTrack {
 public:
  JobTrack(const std::atomic<bool>& ending, EndedJobs& ended) : ending_(ending), ended_(ended) {}
  JobTrack(const JobTrack&) = delete;
  JobTrack& operator=(const JobTrack&) = delete;

  // The worker's side.

  // Takes the next of `count` jobs from `next`, unless the batch is ending
  // or no job is left.
  bool begin(std::atomic<std::size_t>& next, std::size_t count, std::size_t* job);
  TransferCounters& counters() { return counters_; }
  // A new file made from `pattern` (mkostemp), which the track removes
  // unless the job's settling gives it a name of its own: its descriptor,
  // or -1 with errno (ECANCELED when the batch is ending).
  int makeTemporary(const std::string& pattern);
  const std::string& temporaryName() const { return temporary_; }
  // The temporary file was renamed: there is nothing left to remove.
  void forgetTemporary() { temporary_.clear(); }
  // A further temporary of the job (the outputs of a layout of record
  // types, one a type), removed with the first unless given a name. Its
  // descriptor, or -1 with errno as for makeTemporary; `name` gets its name.
  int makeExtraTemporary(const std::string& pattern, std::string* name);
  void forgetExtraTemporaries() { extraTemporaries_.clear(); }
  // Ends the job, unless the batch is ending: under the lock, `settle`
  // (result) puts the output in place or aside, a temporary file still
  // there is removed, and the result goes to the main thread.
  template <typename Settle>
  void end(JobResult result, Settle&& settle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ending_.load()) return;
    settle(result);
    endLocked(result);
  }
  void end(JobResult result) {
    end(result, [](JobResult&) {});
  }

  // The main thread's side.

  struct View {
    bool running = false;
    std::size_t job = 0;
    double started = 0;  // seconds on the monotonic clock
    std::uint64_t bytesRead = 0;
  };
  View view();
  // Once the batch is ending: a job still running is stopped where it is,
  // its temporary file removed. True, with the job, when one was.
  bool stop(std::size_t* job);

 private:
  void endLocked(JobResult& result);
  void removeTemporariesLocked();

  const std::atomic<bool>& ending_;
  EndedJobs& ended_;
  TransferCounters counters_;
  std::mutex mutex_;
  bool running_ = false;
  std::size_t job_ = 0;
  double started_ = 0;
  std::string temporary_;
  std::vector<std::string> extraTemporaries_;
};

// Seconds on the monotonic clock.
double secondsNow();

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JOB_TRACK_H_

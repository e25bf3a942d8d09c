#include "batch/scheduler.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/ended_jobs.h"
#include "batch/job_runner.h"
#include "batch/job_track.h"
#include "batch/progress_line.h"
#include "batch/report.h"
#include "batch/spare_threads.h"
#include "textio/files/end_signals.h"
#include "textio/files/failure_codes.h"
#include "textio/files/words.h"

namespace harvel::batch {
namespace {

// A job runs this long before the progress line shows it.
constexpr double kQuietSeconds = 1.0;
// How often the progress line is brought up to date.
constexpr int kTickMilliseconds = 200;

std::string amount(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1000000) {
    std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
  } else if (bytes < 1000000000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
  }
  return text;
}

// Whether a job writes its output to standard output, and that is a terminal.
bool writesToTerminal(const std::vector<Job>& jobs) {
  if (::isatty(STDOUT_FILENO) != 1) return false;
  return std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.standardStreams; });
}

class Scheduler {
 public:
  Scheduler(const BatchSettings& settings, const std::vector<Job>& jobs, int jobsAtOnce, int threads)
      : settings_(settings),
        jobs_(jobs),
        jobsAtOnce_(jobsAtOnce),
        spareThreads_(threads - jobsAtOnce),
        ended_(jobs.size()),
        progress_(writesToTerminal(jobs)) {}

  int run();

 private:
  int startWorkers(const sigset_t& endSignals);
  void work(JobTrack& track);
  void count(const Job& job, const JobResult& result);
  void ended(std::size_t job, const JobResult& result);
  void tell(const std::string& line);
  void noteNotFinished(const Job& job);
  void showProgress();
  [[noreturn]] void interrupt(int signalNumber);

  const BatchSettings& settings_;
  const std::vector<Job>& jobs_;
  int jobsAtOnce_;
  // The threads of -j beyond the workers, and those of workers done.
  SpareThreads spareThreads_;
  std::atomic<bool> ending_{false};
  std::atomic<std::size_t> next_{0};  // the first job not taken
  EndedJobs ended_;
  std::deque<JobTrack> tracks_;  // one for each worker
  std::vector<std::thread> workers_;
  ProgressLine progress_;
  Totals totals_;
  std::size_t done_ = 0;
  int exitStatus_ = 0;
};

void Scheduler::noteNotFinished(const Job& job) {
  totals_.notFinished += ' ';
  totals_.notFinished += shownName(job);
}

void Scheduler::tell(const std::string& line) {
  progress_.erase();
  writeToStandardError(line + "\n");
}

// A worker's thread: one job after another until none is left or the batch
// ends.
void Scheduler::work(JobTrack& track) {
  std::unique_ptr<JobWorkspace> workspace;
  std::size_t job;
  while (track.begin(next_, jobs_.size(), &job)) {
    const Job& planned = jobs_[job];
    JobResult result;
    if (!planned.refusal.empty()) {
      result.outcome = Outcome::kCannotOpen;
      track.end(result);
      continue;
    }
    try {
      if (!workspace) {
        workspace = std::make_unique<JobWorkspace>();
        workspace->spareThreads = &spareThreads_;
      }
      runJob(settings_, planned, *workspace, track);
    } catch (const std::bad_alloc&) {
      // The job that ran out of memory fails; its temporary output goes.
      result.outcome = Outcome::kFailed;
      result.code = code::kOutOfMemory;
      track.end(result);
    }
  }
  // No job is left for this thread: a job still running may borrow it.
  spareThreads_.giveBack(1);
}

// The workers, up to jobsAtOnce_ of them; 0 or the error number of a
// thread that could not be started when there is none.
int Scheduler::startWorkers(const sigset_t& endSignals) {
  // A reader of standard output that goes away is a failed write of that
  // job, not the end of the batch: the workers hold SIGPIPE back, and a
  // write that raises it fails with EPIPE. They inherit the end signals
  // held back too, which only the main thread takes.
  sigset_t workerSignals = endSignals;
  sigaddset(&workerSignals, SIGPIPE);
  sigset_t mainSignals;
  pthread_sigmask(SIG_BLOCK, &workerSignals, &mainSignals);
  int error = 0;
  for (int i = 0; i < jobsAtOnce_; ++i) {
    JobTrack& track = tracks_.emplace_back(ending_, ended_);
    try {
      workers_.emplace_back([this, &track] { work(track); });
    } catch (const std::system_error& failure) {
      tracks_.pop_back();
      error = failure.code().value();
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &mainSignals, nullptr);
  return workers_.empty() ? error : 0;
}

// A job's part in the totals and the exit status.
void Scheduler::count(const Job& job, const JobResult& result) {
  ++done_;
  ++totals_.files;
  totals_.records += result.records;
  totals_.bytesWritten += result.bytesWritten;
  int status = 0;
  switch (result.outcome) {
    case Outcome::kFinished:
      ++totals_.finished;
      break;
    case Outcome::kCannotOpen:
      ++totals_.cannotOpen;
      status = 1;
      break;
    case Outcome::kFailed:
    case Outcome::kNotRun:
      ++totals_.failed;
      // Lines no record type took, under --strict, are the data's fault.
      status = result.strictRefused ? 1 : 2;
      break;
  }
  if (status != 0) noteNotFinished(job);
  exitStatus_ = std::max(exitStatus_, status);
}

void Scheduler::ended(std::size_t job, const JobResult& result) {
  count(jobs_[job], result);
  tell(jobLine(jobs_[job], result));
}

void Scheduler::showProgress() {
  if (!progress_.enabled()) return;
  const double now = secondsNow();
  // The job running longest is the one shown.
  JobTrack::View oldest;
  int running = 0;
  for (JobTrack& track : tracks_) {
    const JobTrack::View view = track.view();
    if (!view.running) continue;
    ++running;
    if (!oldest.running || view.started < oldest.started) oldest = view;
  }
  if (running == 0 || now - oldest.started < kQuietSeconds) return;
  const Job& job = jobs_[oldest.job];
  const std::uint64_t read = oldest.bytesRead;
  std::string text = "harvel-batch: " + std::to_string(done_) + " of " + std::to_string(jobs_.size()) +
                     " done; " + shownName(job) + " ";
  if (job.inputSize > 0) {
    const double share = std::min(1.0, static_cast<double>(read) / static_cast<double>(job.inputSize));
    text += std::to_string(static_cast<int>(share * 100)) + "% (" + amount(read) + " of " +
            amount(job.inputSize) + ")";
  } else {
    text += amount(read) + " read";
  }
  if (running > 1) text += ", " + std::to_string(running - 1) + " more running";
  progress_.show(text);
}

// An end signal: the running jobs are stopped where they are and their
// temporary outputs removed, without waiting for them (one may be waiting
// for a pipe that never delivers), and the process ends.
void Scheduler::interrupt(int signalNumber) {
  ending_.store(true);
  std::vector<std::size_t> stopped;
  std::vector<std::uint64_t> stoppedBytes;
  for (JobTrack& track : tracks_) {
    std::size_t job;
    if (track.stop(&job)) {
      stopped.push_back(job);
      stoppedBytes.push_back(track.counters().bytesWritten.load());
    }
  }
  // A job that ended before the end began is told as it ended.
  for (const EndedJob& job : ended_.take()) ended(job.job, job.result);
  for (std::size_t i = 0; i < stopped.size(); ++i) {
    const Job& planned = jobs_[stopped[i]];
    if (planned.standardStreams) {
      // What reached standard output stays there: it is told and counted.
      tell(shownName(planned) + ": stopped after " +
           plural(static_cast<long long>(stoppedBytes[i]), "byte", "bytes") + " written to standard output");
      totals_.bytesWritten += stoppedBytes[i];
    } else {
      tell(shownName(planned) + ": stopped, " + planned.output + " left as it was");
    }
    noteNotFinished(planned);
  }
  for (std::size_t job = std::min(next_.load(), jobs_.size()); job < jobs_.size(); ++job) {
    noteNotFinished(jobs_[job]);
  }
  totals_.files = static_cast<int>(jobs_.size());
  totals_.notRun = static_cast<int>(jobs_.size() - done_);
  tell("harvel-batch: ended by signal " + std::to_string(signalNumber) + " (" + strsignal(signalNumber) +
       ")");
  tell(summaryLine(totals_));
  _exit(128 + signalNumber);
}

int Scheduler::run() {
  // The end signals go to the main thread alone, through a descriptor it
  // waits on beside the workers' ended jobs: every thread holds them back.
  const sigset_t endSignals = endAndBreakSignals();
  sigset_t previousSignals;
  pthread_sigmask(SIG_BLOCK, &endSignals, &previousSignals);
  const int signals = ::signalfd(-1, &endSignals, SFD_CLOEXEC);
  const int error = signals < 0 ? errno : startWorkers(endSignals);
  if (error != 0) {
    // Nothing can run: every job fails with the reason.
    JobResult failed;
    failed.outcome = Outcome::kFailed;
    for (const Job& job : jobs_) {
      count(job, failed);
      tell(shownName(job) + ": failed: it could not be started: " + std::strerror(error));
    }
  }

  while (done_ < jobs_.size()) {
    pollfd waits[2] = {{signals, POLLIN, 0}, {ended_.descriptor(), POLLIN, 0}};
    ::poll(waits, 2, kTickMilliseconds);
    if ((waits[0].revents & POLLIN) != 0) {
      signalfd_siginfo received;
      if (::read(signals, &received, sizeof received) == sizeof received) {
        interrupt(static_cast<int>(received.ssi_signo));
      }
    }
    for (const EndedJob& job : ended_.take()) ended(job.job, job.result);
    showProgress();
  }
  for (std::thread& worker : workers_) worker.join();
  progress_.erase();
  tell(summaryLine(totals_));
  if (signals >= 0) ::close(signals);
  pthread_sigmask(SIG_SETMASK, &previousSignals, nullptr);
  return exitStatus_;
}

}  // namespace

int runJobs(const BatchSettings& settings, const std::vector<Job>& jobs, int jobsAtOnce) {
  const int most = static_cast<int>(std::min<std::size_t>(jobs.size(), 1024));
  const int threads = std::max(1, std::min(jobsAtOnce, 1024));
  Scheduler scheduler(settings, jobs, std::max(1, std::min(jobsAtOnce, most)), threads);
  return scheduler.run();
}

int usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace harvel::batch

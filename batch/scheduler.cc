#include "batch/scheduler.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "batch/progress_line.h"
#include "batch/report.h"
#include "textio/files/end_signals.h"

namespace harvel::batch {
namespace {

// A job's process runs this long before the progress line shows it.
constexpr double kQuietSeconds = 1.0;

double secondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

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

extern "C" void ignoreSignal(int) {}

// Whether a job writes its output to standard output, and that is a terminal.
bool writesToTerminal(const std::vector<Job>& jobs) {
  if (::isatty(STDOUT_FILENO) != 1) return false;
  return std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.standardStreams; });
}

// The slots live in memory shared with the jobs' processes, one for each
// job that may run at once, used again by the next.
class SharedSlots {
 public:
  explicit SharedSlots(std::size_t count) : count_(std::max<std::size_t>(count, 1)) {
    void* memory = ::mmap(nullptr, count_ * sizeof(JobSlot), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    slots_ = static_cast<JobSlot*>(memory);
  }
  ~SharedSlots() { ::munmap(slots_, count_ * sizeof(JobSlot)); }
  SharedSlots(const SharedSlots&) = delete;
  SharedSlots& operator=(const SharedSlots&) = delete;

  // Slot `i`, made fresh for a new job.
  JobSlot& fresh(std::size_t i) { return *new (&slots_[i]) JobSlot(); }
  JobSlot& operator[](std::size_t i) { return slots_[i]; }

 private:
  std::size_t count_;
  JobSlot* slots_;
};

class Scheduler {
 public:
  Scheduler(const BatchSettings& settings, const std::vector<Job>& jobs, int jobsAtOnce)
      : settings_(settings),
        jobs_(jobs),
        jobsAtOnce_(jobsAtOnce),
        slots_(static_cast<std::size_t>(jobsAtOnce)),
        progress_(writesToTerminal(jobs)) {
    for (std::size_t i = static_cast<std::size_t>(jobsAtOnce); i > 0; --i) freeSlots_.push_back(i - 1);
  }

  int run();

 private:
  struct Running {
    std::size_t job;
    std::size_t slot;
    double started;
  };

  void start(std::size_t job);
  void reapEnded();
  // `waitStatus` is -1 for a job that had no process.
  void ended(std::size_t job, JobSlot& slot, int waitStatus);
  void tell(const std::string& line);
  void noteNotFinished(const Job& job);
  void showProgress();
  [[noreturn]] void interrupt(int signalNumber);

  const BatchSettings& settings_;
  const std::vector<Job>& jobs_;
  int jobsAtOnce_;
  SharedSlots slots_;
  std::map<pid_t, Running> running_;
  std::vector<std::size_t> freeSlots_;
  sigset_t endSignals_;
  sigset_t previousMask_;
  ProgressLine progress_;
  Totals totals_;
  std::size_t next_ = 0;  // the first job not started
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

void Scheduler::start(std::size_t job) {
  const Job& planned = jobs_[job];
  if (!planned.refusal.empty()) {
    JobSlot refused;
    ended(job, refused, -1);
    return;
  }
  const std::size_t slotIndex = freeSlots_.back();
  JobSlot& slot = slots_.fresh(slotIndex);
  pid_t pid = ::fork();
  if (pid < 0) {
    slot.outcome = Outcome::kFailed;
    slot.osError = errno;
    ended(job, slot, -1);
    return;
  }
  if (pid == 0) {
    // The job's process takes signals the ordinary way: SIGTERM ends it.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signalNumber : kEndSignals) sigaction(signalNumber, &standard, nullptr);
    for (int signalNumber : {kBreakSignal, SIGCHLD}) sigaction(signalNumber, &standard, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    runJob(settings_, planned, &slot);
  }
  freeSlots_.pop_back();
  running_[pid] = {job, slotIndex, secondsNow()};
}

void Scheduler::ended(std::size_t job, JobSlot& slot, int waitStatus) {
  const Job& planned = jobs_[job];
  int endSignal = 0;
  if (waitStatus >= 0 && WIFSIGNALED(waitStatus)) {
    endSignal = WTERMSIG(waitStatus);
    slot.outcome = Outcome::kFailed;
  }
  // A job puts its temporary output in place or away itself; one that did
  // not (ended from outside, or by a file it could not open) leaves it here.
  if (slot.tempName[0] != '\0') ::unlink(slot.tempName);
  if (!planned.refusal.empty()) slot.outcome = Outcome::kCannotOpen;
  ++done_;
  ++totals_.files;
  totals_.records += slot.records;
  totals_.bytesWritten += slot.counters.bytesWritten.load();
  int status = 0;
  switch (slot.outcome) {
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
      status = 2;
      break;
  }
  if (status != 0) noteNotFinished(planned);
  exitStatus_ = std::max(exitStatus_, status);
  if (waitStatus < 0 && planned.refusal.empty() && slot.outcome == Outcome::kFailed) {
    tell(shownName(planned) + ": failed: no process could be started for it: " +
         failureInWords(0, slot.osError));
    return;
  }
  tell(jobLine(planned, slot, endSignal));
}

void Scheduler::reapEnded() {
  int waitStatus;
  pid_t pid;
  while ((pid = ::waitpid(-1, &waitStatus, WNOHANG)) > 0) {
    auto found = running_.find(pid);
    if (found == running_.end()) continue;
    const Running entry = found->second;
    running_.erase(found);
    ended(entry.job, slots_[entry.slot], waitStatus);
    freeSlots_.push_back(entry.slot);
  }
}

void Scheduler::showProgress() {
  if (!progress_.enabled() || running_.empty()) return;
  const double now = secondsNow();
  // The job running longest is the one shown.
  const Running* oldest = nullptr;
  for (const auto& [pid, entry] : running_) {
    if (oldest == nullptr || entry.started < oldest->started) oldest = &entry;
  }
  if (now - oldest->started < kQuietSeconds) return;
  const Job& job = jobs_[oldest->job];
  const std::uint64_t read = slots_[oldest->slot].counters.bytesRead.load();
  std::string text = "harvel-batch: " + std::to_string(done_) + " of " + std::to_string(jobs_.size()) +
                     " done; " + shownName(job) + " ";
  if (job.inputSize > 0) {
    const double share = std::min(1.0, static_cast<double>(read) / static_cast<double>(job.inputSize));
    text += std::to_string(static_cast<int>(share * 100)) + "% (" + amount(read) + " of " +
            amount(job.inputSize) + ")";
  } else {
    text += amount(read) + " read";
  }
  if (running_.size() > 1) text += ", " + std::to_string(running_.size() - 1) + " more running";
  progress_.show(text);
}

void Scheduler::interrupt(int signalNumber) {
  for (const auto& [pid, entry] : running_) ::kill(pid, SIGTERM);
  for (const auto& [pid, entry] : running_) {
    int waitStatus;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    JobSlot& slot = slots_[entry.slot];
    if (slot.tempName[0] != '\0') ::unlink(slot.tempName);
    const Job& job = jobs_[entry.job];
    if (WIFEXITED(waitStatus) && slot.outcome != Outcome::kNotRun) {
      // It ended on its own just before it was stopped.
      ended(entry.job, slot, waitStatus);
      continue;
    }
    tell(shownName(job) + ": stopped" +
         (job.standardStreams ? std::string() : ", " + job.output + " left as it was"));
    noteNotFinished(job);
  }
  for (std::size_t job = next_; job < jobs_.size(); ++job) noteNotFinished(jobs_[job]);
  totals_.files = static_cast<int>(jobs_.size());
  totals_.notRun = static_cast<int>(jobs_.size() - done_);
  tell("harvel-batch: ended by signal " + std::to_string(signalNumber) + " (" + strsignal(signalNumber) +
       ")");
  tell(summaryLine(totals_));
  _exit(128 + signalNumber);
}

int Scheduler::run() {
  // SIGCHLD for a job that ended, any other for the end of the batch.
  endSignals_ = endAndBreakSignals();
  sigaddset(&endSignals_, SIGCHLD);
  // A blocked SIGCHLD stays pending for sigtimedwait; a handler of its own
  // keeps it from being thrown away as ignored.
  struct sigaction quiet {};
  quiet.sa_handler = ignoreSignal;
  sigemptyset(&quiet.sa_mask);
  sigaction(SIGCHLD, &quiet, nullptr);
  sigprocmask(SIG_BLOCK, &endSignals_, &previousMask_);

  while (next_ < jobs_.size() || !running_.empty()) {
    while (next_ < jobs_.size() && static_cast<int>(running_.size()) < jobsAtOnce_) start(next_++);
    if (running_.empty()) continue;
    const timespec tick = {0, 200 * 1000 * 1000};
    const int signalNumber = sigtimedwait(&endSignals_, nullptr, &tick);
    if (signalNumber > 0 && signalNumber != SIGCHLD) interrupt(signalNumber);
    reapEnded();
    showProgress();
  }
  progress_.erase();
  tell(summaryLine(totals_));
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  return exitStatus_;
}

}  // namespace

int runJobs(const BatchSettings& settings, const std::vector<Job>& jobs, int jobsAtOnce) {
  const int most = static_cast<int>(std::min<std::size_t>(jobs.size(), 1024));
  Scheduler scheduler(settings, jobs, std::max(1, std::min(jobsAtOnce, most)));
  return scheduler.run();
}

int usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace harvel::batch

#include "batch/job_track.h"

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace harvel::batch {

double secondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool JobTrack::begin(std::atomic<std::size_t>& next, std::size_t count, std::size_t* job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ending_.load()) return false;
  const std::size_t taken = next.fetch_add(1);
  if (taken >= count) return false;
  running_ = true;
  job_ = taken;
  started_ = secondsNow();
  counters_.bytesRead.store(0);
  counters_.bytesWritten.store(0);
  temporary_.clear();
  extraTemporaries_.clear();
  *job = taken;
  return true;
}

namespace {

int makeFrom(const std::string& pattern, std::string* made) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *made = name.data();
  return fd;
}

}  // namespace

int JobTrack::makeTemporary(const std::string& pattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ending_.load()) {
    errno = ECANCELED;
    return -1;
  }
  return makeFrom(pattern, &temporary_);
}

int JobTrack::makeExtraTemporary(const std::string& pattern, std::string* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ending_.load()) {
    errno = ECANCELED;
    return -1;
  }
  const int fd = makeFrom(pattern, name);
  if (fd >= 0) extraTemporaries_.push_back(*name);
  return fd;
}

void JobTrack::removeTemporariesLocked() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  for (const std::string& name : extraTemporaries_) ::unlink(name.c_str());
  extraTemporaries_.clear();
}

void JobTrack::endLocked(JobResult& result) {
  removeTemporariesLocked();
  result.bytesWritten = counters_.bytesWritten.load();
  ended_.push(EndedJob{job_, result});
  running_ = false;
}

JobTrack::View JobTrack::view() {
  std::lock_guard<std::mutex> lock(mutex_);
  return View{running_, job_, started_, counters_.bytesRead.load(std::memory_order_relaxed)};
}

bool JobTrack::stop(std::size_t* job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) return false;
  removeTemporariesLocked();
  running_ = false;
  *job = job_;
  return true;
}

}  // namespace harvel::batch

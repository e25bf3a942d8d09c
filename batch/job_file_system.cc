#include "batch/job_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/files/failure_codes.h"

namespace harvel::batch {
namespace {

// The length given to the layer for a stream: more than any stream holds,
// yet far from overflowing the layer's sums of offsets. The stream's real
// end shows as a short read, which the layer takes as the data end.
constexpr std::uint64_t kStreamLength = std::uint64_t{1} << 62;

}  // namespace

void JobFileSystem::provide(const char* name, int fd) {
  for (Provided& slot : provided_) {
    if (slot.name == nullptr || std::strcmp(slot.name, name) == 0) {
      slot = {name, fd};
      return;
    }
  }
}

int JobFileSystem::takeProvided(const std::string& name) {
  for (Provided& slot : provided_) {
    if (slot.name != nullptr && name == slot.name) {
      int fd = slot.fd;
      slot = {};
      return fd;
    }
  }
  return -1;
}

Status JobFileSystem::noted(Status status) {
  if (!status.ok() && lastError_ == 0) lastError_ = errno;
  return status;
}

Status JobFileSystem::openForReading(const std::string& name, int* handle, std::uint64_t* length) {
  int fd = takeProvided(name);
  if (fd < 0) return noted(systemFileSystem().openForReading(name, handle, length));
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    lastError_ = errno;
    ::close(fd);
    return Status::failure(failureCodeFromErrno(lastError_));
  }
  if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) {
    *length = static_cast<std::uint64_t>(info.st_size);
  } else {
    streamFd_ = fd;
    streamOffset_ = 0;
    *length = kStreamLength;
  }
  *handle = fd;
  return Status();
}

Status JobFileSystem::createForWriting(const std::string& name, int* handle) {
  int fd = takeProvided(name);
  if (fd < 0) return noted(systemFileSystem().createForWriting(name, handle));
  *handle = fd;
  return Status();
}

Status JobFileSystem::readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                             std::size_t* got) {
  if (handle != streamFd_) {
    Status read = noted(systemFileSystem().readAt(handle, offset, buffer, size, got));
    if (read.ok()) counters_->bytesRead.fetch_add(*got, std::memory_order_relaxed);
    return read;
  }
  // The layer reads its blocks in order; going back is a seek a stream
  // cannot make.
  if (offset != streamOffset_) return Status::failure(code::kMediaFault);
  std::size_t total = 0;
  while (total < size) {
    ssize_t n = ::read(handle, buffer + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      return Status::failure(failureCodeFromErrno(lastError_));
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  streamOffset_ += total;
  counters_->bytesRead.fetch_add(total, std::memory_order_relaxed);
  *got = total;
  return Status();
}

Status JobFileSystem::write(int handle, const char* bytes, std::size_t size) {
  Status written = noted(systemFileSystem().write(handle, bytes, size));
  if (written.ok()) counters_->bytesWritten.fetch_add(size, std::memory_order_relaxed);
  return written;
}

Status JobFileSystem::close(int handle) {
  if (handle == streamFd_) streamFd_ = -1;
  return noted(systemFileSystem().close(handle));
}

}  // namespace harvel::batch

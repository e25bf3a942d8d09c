#include "batch/job_file_system.h"

#include <cerrno>
#include <cstring>

namespace harvel::batch {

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
  return noted(adoptForReading(fd, handle, length));
}

Status JobFileSystem::createForWriting(const std::string& name, int* handle) {
  int fd = takeProvided(name);
  if (fd < 0) return noted(systemFileSystem().createForWriting(name, handle));
  *handle = fd;
  return Status();
}

Status JobFileSystem::readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                             std::size_t* got) {
  Status read = noted(systemFileSystem().readAt(handle, offset, buffer, size, got));
  if (read.ok()) counters_->bytesRead.fetch_add(*got, std::memory_order_relaxed);
  return read;
}

Status JobFileSystem::write(int handle, const char* bytes, std::size_t size) {
  Status written = noted(systemFileSystem().write(handle, bytes, size));
  if (written.ok()) counters_->bytesWritten.fetch_add(size, std::memory_order_relaxed);
  return written;
}

Status JobFileSystem::close(int handle) {
  return noted(systemFileSystem().close(handle));
}

}  // namespace harvel::batch

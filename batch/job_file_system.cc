#include "batch/job_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace harvel::batch {

Status JobFileSystem::noted(Status status) {
  if (!status.ok() && lastError_ == 0) lastError_ = errno;
  return status;
}

Status JobFileSystem::openForReading(const std::string& name, int* handle, std::uint64_t* length) {
  return noted(systemFileSystem().openForReading(name, handle, length));
}

Status JobFileSystem::createForWriting(const std::string& name, int* handle) {
  return noted(systemFileSystem().createForWriting(name, handle));
}

Status JobFileSystem::adoptForReading(int fd, int* handle, std::uint64_t* length) {
  Status adopted = noted(systemFileSystem().adoptForReading(fd, handle, length));
  if (adopted.ok() && *length != kStreamLength) {
    dataHandle_ = *handle;
    dataLengthAtOpen_ = *length;
  }
  return adopted;
}

Status JobFileSystem::adoptForWriting(int fd, int* handle) {
  return noted(systemFileSystem().adoptForWriting(fd, handle));
}

Status JobFileSystem::readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                             std::size_t* got) {
  Status read = noted(systemFileSystem().readAt(handle, offset, buffer, size, got));
  if (read.ok()) counters_->bytesRead.fetch_add(*got, std::memory_order_relaxed);
  return read;
}

bool JobFileSystem::arrivesOverTime(int handle) { return systemFileSystem().arrivesOverTime(handle); }

Status JobFileSystem::readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                                  std::size_t* got, bool* ended) {
  Status read = noted(systemFileSystem().readArrived(handle, offset, buffer, size, got, ended));
  if (read.ok()) counters_->bytesRead.fetch_add(*got, std::memory_order_relaxed);
  return read;
}

Status JobFileSystem::write(int handle, const char* bytes, std::size_t size) {
  // A write that fails midway (a full disk, the file size limit) has put
  // part of its bytes in the file: they are counted too, so the report and
  // the partial output kept say the same. (A pipe has no position: its
  // bytes are counted only when the whole write got through.)
  const off_t before = ::lseek(handle, 0, SEEK_CUR);
  Status written = noted(systemFileSystem().write(handle, bytes, size));
  std::uint64_t count = size;
  if (!written.ok()) {
    const off_t after = ::lseek(handle, 0, SEEK_CUR);
    count = before >= 0 && after > before ? static_cast<std::uint64_t>(after - before) : 0;
  }
  counters_->bytesWritten.fetch_add(count, std::memory_order_relaxed);
  return written;
}

Status JobFileSystem::close(int handle) {
  struct stat info;
  if (handle == dataHandle_ && ::fstat(handle, &info) == 0) {
    dataLengthAtClose_ = static_cast<std::uint64_t>(info.st_size);
    dataMeasured_ = true;
  }
  return noted(systemFileSystem().close(handle));
}

bool JobFileSystem::bytesAsStored(int handle) { return systemFileSystem().bytesAsStored(handle); }

int JobFileSystem::mappableDescriptor(int handle) { return systemFileSystem().mappableDescriptor(handle); }

std::size_t JobFileSystem::passesAsStored(int handle, std::uint64_t offset, std::string_view bytes) {
  const std::size_t passed = systemFileSystem().passesAsStored(handle, offset, bytes);
  counters_->bytesRead.fetch_add(passed, std::memory_order_relaxed);
  return passed;
}

bool JobFileSystem::reserveBlocks(int handle, std::uint64_t size) {
  return systemFileSystem().reserveBlocks(handle, size);
}

void JobFileSystem::giveBackReserved(int handle) { systemFileSystem().giveBackReserved(handle); }

}  // namespace harvel::batch

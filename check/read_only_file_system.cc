#include "check/read_only_file_system.h"

#include <utility>

#include "check/data_scan.h"
#include "textio/files/failure_codes.h"

namespace harvel::checker {
namespace {

// A handle no file system hands out for a real file.
constexpr int kSinkHandle = -1000;

}  // namespace

Status ReadOnlyFileSystem::openForReading(const std::string& name, int* handle,
                                          std::uint64_t* length) {
  Status opened = reads_.openForReading(name, handle, length);
  lastReadHandle_ = opened.ok() ? *handle : -1;
  if (opened.ok() && scanner_ != nullptr && name == watchedName_) watchedHandle_ = *handle;
  return opened;
}

Status ReadOnlyFileSystem::createForWriting(const std::string&, int* handle) {
  written_.clear();
  *handle = kSinkHandle;
  return Status();
}

Status ReadOnlyFileSystem::readAt(int handle, std::uint64_t offset, char* buffer,
                                  std::size_t size, std::size_t* got) {
  if (handle == kSinkHandle) return Status::failure(code::kWrongMode);
  HARVEL_RETURN_IF_FAILED(reads_.readAt(handle, offset, buffer, size, got));
  if (handle == watchedHandle_ && scanner_ != nullptr) {
    scanner_->take(buffer, *got, offset);
    if (*got < size) scanner_->takeEnd(offset + *got);
  }
  return Status();
}

bool ReadOnlyFileSystem::arrivesOverTime(int handle) {
  return handle != kSinkHandle && reads_.arrivesOverTime(handle);
}

Status ReadOnlyFileSystem::readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                                       std::size_t* got, bool* ended) {
  if (handle == kSinkHandle) return Status::failure(code::kWrongMode);
  HARVEL_RETURN_IF_FAILED(reads_.readArrived(handle, offset, buffer, size, got, ended));
  if (handle == watchedHandle_ && scanner_ != nullptr) {
    scanner_->take(buffer, *got, offset);
    if (*ended) scanner_->takeEnd(offset + *got);
  }
  return Status();
}

Status ReadOnlyFileSystem::write(int handle, const char* bytes, std::size_t size) {
  // Nothing but the sink is ever written.
  if (handle != kSinkHandle) return Status::failure(code::kWrongMode);
  written_.append(bytes, size);
  return Status();
}

Status ReadOnlyFileSystem::close(int handle) {
  if (handle == kSinkHandle) return Status();
  if (handle == watchedHandle_) watchedHandle_ = -1;
  return reads_.close(handle);
}

void ReadOnlyFileSystem::watch(const std::string& name, DataScanner* scanner) {
  watchedName_ = name;
  scanner_ = scanner;
  watchedHandle_ = -1;
}

std::string ReadOnlyFileSystem::takeWritten() { return std::exchange(written_, std::string()); }

}  // namespace harvel::checker

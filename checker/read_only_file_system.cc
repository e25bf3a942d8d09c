/*
 * Serves reads from an underlying file system while keeping everything written in memory, so no
 * write reaches a file. Creating a file hands out one fixed sink handle, whose bytes gather in a
 * single string until they are taken. A scope object puts this file system in use and restores the
 * earlier one when it ends, so nested scopes must end in reverse order.
 */
#include "checker/read_only_file_system.h"

#include <utility>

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
  return opened;
}

Status ReadOnlyFileSystem::createForWriting(const std::string&, int* handle) {
  // There is one buffer for all names: a second create drops what the first wrote.
  written_.clear();
  *handle = kSinkHandle;
  return Status();
}

Status ReadOnlyFileSystem::readAt(int handle, std::uint64_t offset, char* buffer,
                                  std::size_t size, std::size_t* got) {
  if (handle == kSinkHandle) return Status::failure(code::kWrongMode);
  return reads_.readAt(handle, offset, buffer, size, got);
}

Status ReadOnlyFileSystem::write(int handle, const char* bytes, std::size_t size) {
  // Nothing but the sink is ever written.
  if (handle != kSinkHandle) return Status::failure(code::kWrongMode);
  written_.append(bytes, size);
  return Status();
}

Status ReadOnlyFileSystem::close(int handle) {
  // The written text outlives the close, so it can still be taken afterwards.
  if (handle == kSinkHandle) return Status();
  return reads_.close(handle);
}

std::string ReadOnlyFileSystem::takeWritten() { return std::exchange(written_, std::string()); }

ReadOnlyScope::ReadOnlyScope() : previous_(&currentFileSystem()), fileSystem_(*previous_) {
  useFileSystem(&fileSystem_);
}

ReadOnlyScope::~ReadOnlyScope() {
  useFileSystem(previous_ == &systemFileSystem() ? nullptr : previous_);
}

}  // namespace harvel::checker

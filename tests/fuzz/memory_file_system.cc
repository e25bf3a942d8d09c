#include "memory_file_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/files/failure_codes.h"
#include "textio/files/text_file.h"

namespace harvel::fuzz {

Status MemoryFileSystem::openForReading(const std::string& name, int* handle,
                                        std::uint64_t* length) {
  auto file = files.find(name);
  if (file == files.end()) return Status::failure(code::kFileNotFound);
  *handle = static_cast<int>(byHandle_.size());
  *length = file->second.size();
  byHandle_.push_back(&file->second);
  ++openCount_;
  return Status();
}

Status MemoryFileSystem::createForWriting(const std::string& name, int* handle) {
  std::string& file = files[name];
  file.clear();
  *handle = static_cast<int>(byHandle_.size());
  byHandle_.push_back(&file);
  ++openCount_;
  return Status();
}

Status MemoryFileSystem::readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                                std::size_t* got) {
  const std::string& bytes = *byHandle_.at(static_cast<std::size_t>(handle));
  std::size_t available = offset < bytes.size() ? bytes.size() - static_cast<std::size_t>(offset) : 0;
  *got = size < available ? size : available;
  if (*got > 0) std::memcpy(buffer, bytes.data() + offset, *got);
  return Status();
}

Status MemoryFileSystem::write(int handle, const char* bytes, std::size_t size) {
  byHandle_.at(static_cast<std::size_t>(handle))->append(bytes, size);
  return Status();
}

Status MemoryFileSystem::close(int handle) {
  require(byHandle_.at(static_cast<std::size_t>(handle)) != nullptr, "a handle closed twice");
  byHandle_[static_cast<std::size_t>(handle)] = nullptr;
  --openCount_;
  return Status();
}

InstalledFileSystem::InstalledFileSystem(MemoryFileSystem& fileSystem) {
  useFileSystem(&fileSystem);
}

InstalledFileSystem::~InstalledFileSystem() {
  // Whatever the execution left open is closed here, so the next one starts
  // with a free file table; the targets check openHandles() themselves
  // before this, where a file left open is a fault.
  closeAllFiles();
  useFileSystem(nullptr);
}

void violated(const char* what) {
  std::fprintf(stderr, "fuzz invariant violated: %s\n", what);
  std::abort();
}

}  // namespace harvel::fuzz

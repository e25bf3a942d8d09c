// MemoryFileSystem: the fuzz targets' files, held in memory so that one
// execution costs no system call. Reads deliver whole requests except at the
// end of a file, as the machine's file system does.
#ifndef HARVEL_TESTS_FUZZ_MEMORY_FILE_SYSTEM_H_
#define HARVEL_TESTS_FUZZ_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "textio/files/file_system.h"

namespace harvel::fuzz {

class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string> files;

  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override;
  Status createForWriting(const std::string& name, int* handle) override;
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                std::size_t* got) override;
  Status write(int handle, const char* bytes, std::size_t size) override;
  Status close(int handle) override;

  // Handles opened and not closed; every execution must end with none.
  int openHandles() const { return openCount_; }

 private:
  std::vector<std::string*> byHandle_;
  int openCount_ = 0;
};

// Puts a memory file system in the file layer's place for one execution and
// aborts when the execution left a file open.
class InstalledFileSystem {
 public:
  explicit InstalledFileSystem(MemoryFileSystem& fileSystem);
  ~InstalledFileSystem();
  InstalledFileSystem(const InstalledFileSystem&) = delete;
  InstalledFileSystem& operator=(const InstalledFileSystem&) = delete;
};

// Aborts with a message: what a fuzz target does when an invariant fails.
[[noreturn]] void violated(const char* what);
inline void require(bool holds, const char* what) {
  if (!holds) violated(what);
}

}  // namespace harvel::fuzz

#endif  // HARVEL_TESTS_FUZZ_MEMORY_FILE_SYSTEM_H_

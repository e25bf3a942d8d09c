// ReadOnlyFileSystem: the file system the checker opens the job's files on.
// Reads go to the file system it is made over; an output file is never
// created: "creating" one opens a sink in memory, so the
// project's own record loop can write a record and the checker can show the
// bytes it wrote, while the disk is left exactly as it was.
#ifndef HARVEL_CHECK_READ_ONLY_FILE_SYSTEM_H_
#define HARVEL_CHECK_READ_ONLY_FILE_SYSTEM_H_

#include <cstdint>
#include <string>

#include "textio/files/file_system.h"

namespace harvel::checker {

class DataScanner;  // check/data_scan.h

class ReadOnlyFileSystem final : public FileSystem {
 public:
  explicit ReadOnlyFileSystem(FileSystem& reads) : reads_(reads) {}

  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override;
  Status createForWriting(const std::string& name, int* handle) override;
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                std::size_t* got) override;
  Status write(int handle, const char* bytes, std::size_t size) override;
  // A stream's reads, and those of a view that shows a file as one (the
  // lone-LF view), go on as the file system below gives them.
  bool arrivesOverTime(int handle) override;
  Status readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got,
                     bool* ended) override;
  Status close(int handle) override;

  // Shows `scanner` the blocks read from the file `name` from now on, for as
  // long as they follow one another; null stops it.
  void watch(const std::string& name, DataScanner* scanner);

  // The handle of the last file opened for reading, or -1.
  int lastReadHandle() const { return lastReadHandle_; }
  // Everything written to the sink since it was last taken.
  std::string takeWritten();

 private:
  FileSystem& reads_;
  int lastReadHandle_ = -1;
  std::string written_;
  std::string watchedName_;
  DataScanner* scanner_ = nullptr;
  int watchedHandle_ = -1;
};

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_READ_ONLY_FILE_SYSTEM_H_

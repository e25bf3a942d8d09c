// The files of one batch job as the text-file layer sees them: the
// machine's own file system, with the bytes read and written counted where
// the scheduler can see them, and the operating system's error number behind
// a failure kept for the job's report. The batch program opens a job's files
// itself (a temporary output made with a name of its own, standard input and
// output, pipes) and has the layer adopt the open descriptors.
#ifndef HARVEL_BATCH_JOB_FILE_SYSTEM_H_
#define HARVEL_BATCH_JOB_FILE_SYSTEM_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "textio/files/file_system.h"

namespace harvel::batch {

// Counters the main thread reads while the job runs.
struct TransferCounters {
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<std::uint64_t> bytesWritten{0};
};

class JobFileSystem final : public FileSystem {
 public:
  explicit JobFileSystem(TransferCounters* counters) : counters_(counters) {}

  // The operating system's error number behind the last failure, 0 when
  // there was none: the words of a report say more than the code.
  int lastError() const { return lastError_; }
  TransferCounters* counters() const { return counters_; }

  // A regular data file's length when it was taken and when it was closed,
  // so a file that shrank or grew while it was read can be told (its
  // reading ends where its bytes end, or at its length when it was
  // opened). False for a stream, before the close, or when the length at
  // the close could not be taken.
  bool dataLengths(std::uint64_t* atOpen, std::uint64_t* atClose) const {
    *atOpen = dataLengthAtOpen_;
    *atClose = dataLengthAtClose_;
    return dataMeasured_;
  }

  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override;
  Status createForWriting(const std::string& name, int* handle) override;
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                std::size_t* got) override;
  // A stream is read as far as it has arrived, as the machine's file system
  // reads it, so a slow feed's records are written as they come.
  bool arrivesOverTime(int handle) override;
  Status readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got,
                     bool* ended) override;
  Status write(int handle, const char* bytes, std::size_t size) override;
  Status close(int handle) override;
  // The machine's bytes: a regular file may be mapped, its pieces counted
  // as read as they are shown.
  bool bytesAsStored(int handle) override;
  int mappableDescriptor(int handle) override;
  std::size_t passesAsStored(int handle, std::uint64_t offset, std::string_view bytes) override;
  bool reserveBlocks(int handle, std::uint64_t size) override;
  void giveBackReserved(int handle) override;
  Status adoptForReading(int fd, int* handle, std::uint64_t* length) override;
  Status adoptForWriting(int fd, int* handle) override;

 private:
  Status noted(Status status);

  TransferCounters* counters_;
  int lastError_ = 0;
  int dataHandle_ = -1;  // the one file read, when it is a regular file
  std::uint64_t dataLengthAtOpen_ = 0;
  std::uint64_t dataLengthAtClose_ = 0;
  bool dataMeasured_ = false;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JOB_FILE_SYSTEM_H_

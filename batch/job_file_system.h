// The files of one batch job as the text-file layer sees them. The batch
// program opens a job's files itself (a temporary output made with a name
// of its own, standard input and output, pipes), then hands the open
// descriptors to the layer under fixed short names, so the extractor's own
// reading and writing do the rest. Any other name goes to the machine's
// file system. Bytes read and written are counted where the scheduler can
// see them.
#ifndef HARVEL_BATCH_JOB_FILE_SYSTEM_H_
#define HARVEL_BATCH_JOB_FILE_SYSTEM_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "textio/files/file_system.h"

namespace harvel::batch {

// The names under which the layer finds the descriptors provided.
inline constexpr const char kLayoutName[] = "batch:layout";
inline constexpr const char kInputName[] = "batch:input";
inline constexpr const char kOutputName[] = "batch:output";

// Counters shared with the scheduler process (they live in shared memory).
struct TransferCounters {
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<std::uint64_t> bytesWritten{0};
};

class JobFileSystem final : public FileSystem {
 public:
  explicit JobFileSystem(TransferCounters* counters) : counters_(counters) {}

  // `fd` becomes the file opened under `name` (one of the three above);
  // the layer closes it with the file.
  void provide(const char* name, int fd);

  // The operating system's error number behind the last failure, 0 when
  // there was none: the words of a report say more than the code.
  int lastError() const { return lastError_; }

  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override;
  Status createForWriting(const std::string& name, int* handle) override;
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                std::size_t* got) override;
  Status write(int handle, const char* bytes, std::size_t size) override;
  Status close(int handle) override;

 private:
  struct Provided {
    const char* name = nullptr;
    int fd = -1;
  };
  int takeProvided(const std::string& name);
  Status noted(Status status);

  TransferCounters* counters_;
  Provided provided_[3];
  int lastError_ = 0;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JOB_FILE_SYSTEM_H_

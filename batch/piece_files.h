// The files of one piece of a data file run in pieces (chunk_plan.h): its
// bytes of the data file shown as a file of their own, and an output kept
// in memory until the outputs of the pieces before it are written. The text
// layer opens them by adopting any descriptor; each is one file, used by
// one thread at a time.
#ifndef HARVEL_BATCH_PIECE_FILES_H_
#define HARVEL_BATCH_PIECE_FILES_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "batch/job_file_system.h"
#include "textio/files/file_system.h"

namespace harvel::batch {

class PieceFiles final : public FileSystem {
 public:
  // The bytes [start, end) of the regular file open at `data`, counted in
  // `counters` as they are read; the output is appended to `output`. With
  // `aboveAscii`, a read that meets a byte above 127 before the data end
  // sets it and fails.
  PieceFiles(int data, std::uint64_t start, std::uint64_t end, TransferCounters* counters, std::string* output,
             std::atomic<bool>* aboveAscii = nullptr)
      : data_(data), start_(start), end_(end), counters_(counters), output_(output), aboveAscii_(aboveAscii) {}

  // Whether a read met a byte 26, which ends the data of the whole file.
  bool metDataEndByte() const { return metDataEndByte_; }
  // The operating system's error number behind a failed read, else 0.
  int lastError() const { return lastError_; }

  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override;
  Status createForWriting(const std::string& name, int* handle) override;
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                std::size_t* got) override;
  Status write(int handle, const char* bytes, std::size_t size) override;
  Status close(int handle) override;
  // Any descriptor gives the piece's bytes for reading, its output for
  // writing; the descriptor itself is left alone.
  Status adoptForReading(int fd, int* handle, std::uint64_t* length) override;
  Status adoptForWriting(int fd, int* handle) override;

 private:
  static constexpr int kData = 1;
  static constexpr int kOutput = 2;

  int data_;
  std::uint64_t start_;
  std::uint64_t end_;
  TransferCounters* counters_;
  bool metDataEndByte_ = false;
  int lastError_ = 0;
  std::string* output_;
  std::atomic<bool>* aboveAscii_;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_PIECE_FILES_H_

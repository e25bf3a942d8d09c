/*
 * Serves one byte range of an open data file, and a string in memory, through the file interface
 * of the text layer. Adopting gives out one of two fixed handles, which readAt and write check
 * before they act. Reading also watches for byte 26 and, on request, for bytes above 127; what it
 * finds stays recorded for the owner to ask about afterwards.
 */
#include "batch/piece_files.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "textio/files/failure_codes.h"
#include "textio/files/full_io.h"

namespace harvel::batch {
namespace {

// Whether the `size` bytes at `bytes` are all below 128: their top bits
// gathered a word at a time.
bool allBelow128(const char* bytes, std::size_t size) {
  std::uint64_t tops = 0;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    // memcpy allows a read from any address, aligned or not.
    std::memcpy(&word, bytes + at, sizeof word);
    tops |= word;
  }
  for (; at < size; ++at) tops |= static_cast<unsigned char>(bytes[at]);
  // The mask keeps the top bit of each of the eight bytes.
  return (tops & 0x8080808080808080u) == 0;
}

}  // namespace

Status PieceFiles::adoptForReading(int /*fd*/, int* handle, std::uint64_t* length) {
  *handle = kData;
  *length = end_ - start_;
  return Status();
}

Status PieceFiles::adoptForWriting(int /*fd*/, int* handle) {
  *handle = kOutput;
  return Status();
}

// A piece is only ever adopted.
Status PieceFiles::openForReading(const std::string& /*name*/, int* /*handle*/, std::uint64_t* /*length*/) {
  return Status::failure(code::kSystemOther);
}

Status PieceFiles::createForWriting(const std::string& /*name*/, int* /*handle*/) {
  return Status::failure(code::kSystemOther);
}

Status PieceFiles::readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (handle != kData) return Status::failure(code::kWrongMode);
  // Reading at or past the end succeeds with zero bytes.
  if (offset >= end_ - start_) return Status();
  // Cut at the piece's end: for bytes 100 to 150, 64 bytes asked at offset 40 become 10, read at
  // 140.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - start_ - offset));
  const int error = readFullyAt(data_, start_ + offset, buffer, wanted, got);
  counters_->bytesRead.fetch_add(*got, std::memory_order_relaxed);
  if (error != 0) {
    lastError_ = error;
    return Status::failure(failureCodeFromErrno(error));
  }
  const void* dataEnd = std::memchr(buffer, 26, *got);
  if (dataEnd != nullptr) metDataEndByte_ = true;
  if (aboveAscii_ != nullptr) {
    // Bytes from the first byte 26 on are not data, so they may be above 127.
    const char* end = dataEnd != nullptr ? static_cast<const char*>(dataEnd) : buffer + *got;
    if (!allBelow128(buffer, static_cast<std::size_t>(end - buffer))) {
      aboveAscii_->store(true, std::memory_order_relaxed);
      return Status::failure(code::kSystemOther);
    }
  }
  return Status();
}

Status PieceFiles::write(int handle, const char* bytes, std::size_t size) {
  if (handle != kOutput) return Status::failure(code::kWrongMode);
  try {
    output_->append(bytes, size);
  } catch (const std::bad_alloc&) {
    // The exception becomes a status, as callers expect.
    return Status::failure(code::kOutOfMemory);
  }
  return Status();
}

Status PieceFiles::close(int /*handle*/) { return Status(); }

}  // namespace harvel::batch

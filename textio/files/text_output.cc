// An output buffer's used count grows only after its bytes are in place, and
// the buffer is handed to the operating system with the end signals held
// back (end_signals.h), so a signal handler's write-out never writes bytes a
// second time that the program has already written.
#include "textio/files/text_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "textio/files/block_reservation.h"
#include "textio/files/end_signals.h"
#include "textio/files/failure_codes.h"
#include "textio/files/full_io.h"

namespace harvel {
namespace {

// Output is handed to the operating system in whole pieces of this size, so
// every write but the last starts and ends on a page boundary of the file.
constexpr std::size_t kOutputPieceSize = 1024 * 1024;
// The buffer holds a piece and the room a caller is always offered past it.
constexpr std::size_t kOutputBufferSize = kOutputPieceSize + kLeastOutputRoom;
constexpr std::size_t kPageSize = 4096;

static_assert(std::atomic<std::size_t>::is_always_lock_free);

Status notOpen() { return Status::failure(code::kNotOpen); }

}  // namespace

void TextOutput::FreeAligned::operator()(char* bytes) const {
  ::operator delete[](bytes, std::align_val_t(kPageSize));
}

TextOutput::~TextOutput() { (void)close(); }

std::unique_ptr<TextOutput> TextOutput::reusedOrNew(std::unique_ptr<TextOutput>* file) {
  if (*file && !(*file)->isOpen()) return std::move(*file);
  return withBuffer();
}

std::unique_ptr<TextOutput> TextOutput::withBuffer() {
  std::unique_ptr<TextOutput> output(new (std::nothrow) TextOutput());
  if (output) output->bytes_.reset(new (std::align_val_t(kPageSize), std::nothrow) char[kOutputBufferSize]);
  if (!output || !output->bytes_) return nullptr;
  return output;
}

void TextOutput::start(FileSystem& fileSystem, int handle) {
  fileSystem_ = &fileSystem;
  handle_ = handle;
  machineHandle_ = &fileSystem == &systemFileSystem();
  nextReservation_ = kFirstReservation;
  reservedLeft_ = 0;
  reserved_.store(false, std::memory_order_relaxed);
  linkIn();
}

// Hands the first `size` bytes of the buffer to the operating system and
// keeps the rest at its start. The bytes handed over are gone from the
// buffer afterwards even when the write failed, and so is everything after
// them: the failure is raised here, once, a write is never retried, and no
// byte written after a failure reaches the file.
Status TextOutput::writeOutBytes(std::size_t size) {
  const std::size_t used = used_.load(std::memory_order_relaxed);
  if (size == 0) return Status();
  EndSignalsHeldBack heldBack;
  Status written = fileSystem_->write(handle_, bytes_.get(), size);
  const std::size_t kept = written.ok() ? used - size : 0;
  if (kept > 0) std::memmove(bytes_.get(), bytes_.get() + size, kept);
  used_.store(kept, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return written;
}

// An output that writes out whole pieces is a large one: the blocks of its
// next 8 MiB, then 16, 32 and 64 at a time, are reserved before the writes
// that fill them. A refusal ends the reserving for the file. The
// reservation is marked before it is made, so a signal's write-out that
// comes in between gives back what it may have reserved.
void TextOutput::reserveBlocksFor(std::size_t size) {
  if (nextReservation_ == 0 || size <= reservedLeft_) {
    reservedLeft_ -= std::min<std::uint64_t>(reservedLeft_, size);
    return;
  }
  reserved_.store(true, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!fileSystem_->reserveBlocks(handle_, nextReservation_)) {
    nextReservation_ = reservedLeft_ = 0;
    return;
  }
  reservedLeft_ = nextReservation_ - std::min<std::uint64_t>(nextReservation_, size);
  nextReservation_ = std::min(2 * nextReservation_, kLargestReservation);
}

// Counts the buffer's first `used` bytes, already in place, as written, and
// writes out the whole pieces among them.
Status TextOutput::countUsed(std::size_t used) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  used_.store(used, std::memory_order_relaxed);
  if (used < kOutputPieceSize) return Status();
  const std::size_t pieces = used - used % kOutputPieceSize;
  reserveBlocksFor(pieces);
  return writeOutBytes(pieces);
}

Status TextOutput::appendBytes(const char* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    const std::size_t taken = std::min(size, kOutputBufferSize - used);
    std::memcpy(bytes_.get() + used, bytes, taken);
    HARVEL_RETURN_IF_FAILED(countUsed(used + taken));
    bytes += taken;
    size -= taken;
  }
  return Status();
}

Status TextOutput::write(std::string_view text) {
  if (!isOpen()) return notOpen();
  HARVEL_RETURN_IF_FAILED(keptFailure_);
  if (text.empty()) return Status();
  return appendBytes(text.data(), text.size());
}

Status TextOutput::writeWhole(std::string_view text) {
  if (text.size() < kOutputPieceSize) return write(text);
  HARVEL_RETURN_IF_FAILED(writeOut());
  reserveBlocksFor(text.size());
  EndSignalsHeldBack heldBack;
  return fileSystem_->write(handle_, text.data(), text.size());
}

Status TextOutput::takeRoom(OutputRoom* room) {
  if (!isOpen()) return notOpen();
  const std::size_t used = used_.load(std::memory_order_relaxed);
  room->at = bytes_.get() + used;
  room->size = kOutputBufferSize - used;
  room->made = &used_;
  room->before = used;
  room->enough = used < kOutputPieceSize ? kOutputPieceSize - used : SIZE_MAX;
  roomAt_ = used;
  return Status();
}

Status TextOutput::commit(std::size_t size) {
  if (!isOpen()) return notOpen();
  HARVEL_RETURN_IF_FAILED(keptFailure_);
  return countUsed(roomAt_ + size);
}

Status TextOutput::writeOut() {
  if (!isOpen()) return notOpen();
  HARVEL_RETURN_IF_FAILED(keptFailure_);
  return writeOutBytes(used_.load(std::memory_order_relaxed));
}

void TextOutput::writeOutBeforeWaiting() {
  if (!isOpen() || !keptFailure_.ok()) return;
  keptFailure_ = writeOutBytes(used_.load(std::memory_order_relaxed));
}

Status TextOutput::close() {
  if (!isOpen()) return Status();
  Status written = keptFailure_.ok() ? writeOutBytes(used_.load(std::memory_order_relaxed)) : keptFailure_;
  unlink();
  if (reserved_.load(std::memory_order_relaxed)) fileSystem_->giveBackReserved(handle_);
  Status closed = fileSystem_->close(handle_);
  handle_ = -1;
  used_.store(0, std::memory_order_relaxed);
  // The failure of an earlier write out, if any, is the one raised.
  return written.ok() ? closed : written;
}

void TextOutput::writeOutFromSignal() {
  if (!machineHandle_) return;
  const std::size_t used = used_.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  (void)writeAll(handle_, bytes_.get(), used);
  // Whatever runs after the handler must not write these bytes again.
  used_.store(0, std::memory_order_relaxed);
  if (reserved_.load(std::memory_order_relaxed)) (void)giveBackBlocksPastEnd(handle_);
}

Status openOutputFile(FileSystem& fileSystem, std::string_view name, std::unique_ptr<TextOutput>* file) {
  std::string osName;
  HARVEL_RETURN_IF_FAILED(systemNameOf(name, &osName));
  std::unique_ptr<TextOutput> opened = TextOutput::reusedOrNew(file);
  if (!opened) return Status::failure(code::kNoMemoryForFile);
  int handle = -1;
  HARVEL_RETURN_IF_FAILED(fileSystem.createForWriting(osName, &handle));
  opened->start(fileSystem, handle);
  *file = std::move(opened);
  return Status();
}

Status adoptOutputFile(FileSystem& fileSystem, int descriptor, std::unique_ptr<TextOutput>* file) {
  std::unique_ptr<TextOutput> opened = TextOutput::reusedOrNew(file);
  if (!opened) {
    ::close(descriptor);
    return Status::failure(code::kNoMemoryForFile);
  }
  int handle = -1;
  HARVEL_RETURN_IF_FAILED(fileSystem.adoptForWriting(descriptor, &handle));
  opened->start(fileSystem, handle);
  *file = std::move(opened);
  return Status();
}

}  // namespace harvel

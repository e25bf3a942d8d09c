// TextOutput: a file open for writing on the file system that opened it,
// written as text exactly as it is given (the caller writes CR LF line ends
// itself); nothing is translated.
//
// Output is collected in a buffer and handed to the operating system in large
// writes. Every end of the program writes it out (closeAllFiles, or the end
// signals' write-out), and a caller about to report success calls writeOut
// first and checks it, so no byte written is ever lost silently. A closed
// output fails every write with 52.
#ifndef HARVEL_TEXTIO_FILES_TEXT_OUTPUT_H_
#define HARVEL_TEXTIO_FILES_TEXT_OUTPUT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "textio/files/file_system.h"
#include "textio/files/open_file.h"
#include "textio/files/status.h"

namespace harvel {

// The free part of an output file's buffer, where a caller may assemble
// output in place rather than hand it over with write. Taking it writes
// nothing out; its bytes count as written only once committed, so a write-out
// from a signal handler never sees a piece half made. It always holds at
// least kLeastOutputRoom bytes.
inline constexpr std::size_t kLeastOutputRoom = 256 * 1024;
struct OutputRoom {
  char* at = nullptr;
  std::size_t size = 0;
  // A writer that makes many records in the room may count each one as it
  // is complete, storing `before` plus the bytes made so far of the room in
  // `*made` (after a std::atomic_signal_fence): a write-out from a signal
  // handler then ends after the last record complete. Nothing is handed to
  // the operating system before the commit.
  std::atomic<std::size_t>* made = nullptr;
  std::size_t before = 0;
  // A writer of many records had better stop once it has made this many
  // bytes of the room (at least one) and commit them: the buffer then goes
  // out in whole pieces with next to nothing left over to move to its start.
  std::size_t enough = SIZE_MAX;
};

class TextOutput final : public OpenFile {
 public:
  ~TextOutput() override;

  // Appends the bytes of `text` exactly as they are. Fails with the code of
  // a failed write of the buffer (61 for a full disk).
  Status write(std::string_view text);
  // The same for a text made elsewhere as a whole (a piece of a file's
  // output made on another thread): one of a piece or more goes to the
  // operating system from where it lies, after the bytes of the buffer,
  // rather than being copied through the buffer.
  Status writeWhole(std::string_view text);

  Status takeRoom(OutputRoom* room);
  // Counts the first `size` bytes of the room last taken (at most its size)
  // as written, after the bytes already written, whatever was counted
  // through `made`. Fails with the code of a failed write when the buffer is
  // handed over here.
  Status commit(std::size_t size);

  // Hands every byte written so far to the operating system and reports
  // whether all of it got there.
  Status writeOut();

  // The same between operations, while an input waits (TextInput::
  // writeOutBeforeWaiting): a failure is kept and raised by the next write,
  // commit or write-out, and nothing written after it reaches the file.
  void writeOutBeforeWaiting();

  // Writes out and closes; the file is closed even when the operating
  // system reports a failure. The buffer stays until the output goes.
  Status close() override;

 private:
  friend Status openOutputFile(FileSystem&, std::string_view, std::unique_ptr<TextOutput>*);
  friend Status adoptOutputFile(FileSystem&, int, std::unique_ptr<TextOutput>*);

  struct FreeAligned {
    void operator()(char* bytes) const;
  };

  TextOutput() = default;
  // A new output with its buffer, not yet open; null without memory.
  static std::unique_ptr<TextOutput> withBuffer();
  // The closed output `*file` holds, taken from it, or a new one.
  static std::unique_ptr<TextOutput> reusedOrNew(std::unique_ptr<TextOutput>* file);
  void start(FileSystem& fileSystem, int handle);
  void writeOutFromSignal() override;

  Status writeOutBytes(std::size_t size);
  // Before a write of `size` bytes in the middle of the output: the blocks
  // they go to reserved, when those reserved last are used up.
  void reserveBlocksFor(std::size_t size);
  Status countUsed(std::size_t used);
  Status appendBytes(const char* bytes, std::size_t size);

  FileSystem* fileSystem_ = nullptr;
  int handle_ = -1;
  // The handle is a descriptor of the machine's file system, which the
  // signal path may write to directly.
  bool machineHandle_ = false;
  // Fewer than a piece of bytes are waiting between operations; `used_`
  // reaches a piece or more only inside one, which writes the whole pieces
  // out at once.
  std::unique_ptr<char[], FreeAligned> bytes_;
  std::atomic<std::size_t> used_{0};
  std::size_t roomAt_ = 0;  // where the room last taken starts
  // Disk blocks reserved ahead of the writes (block_reservation.h): the size
  // of the next reservation (0 once one was refused), the bytes still
  // reserved past the last write, and whether any was made, so there are
  // blocks to give back at the end.
  std::uint64_t nextReservation_ = 0;
  std::uint64_t reservedLeft_ = 0;
  std::atomic<bool> reserved_{false};
  Status keptFailure_;      // of a write-out made while an input waited
};

// Creates a file, or cuts an existing one to length 0, for writing. Fails
// with 64 (see openInputFile), 14, or the operating system's refusal (75
// for a read-only file or a folder). A failed open leaves nothing open.
// When `*file` holds a closed output, its buffer serves the new file, so a
// caller that writes one file after another keeps one buffer for all.
Status openOutputFile(FileSystem& fileSystem, std::string_view name, std::unique_ptr<TextOutput>* file);

// The same for a descriptor already open for writing (standard output, a
// file made elsewhere), taken by `fileSystem` (FileSystem::adoptForWriting);
// a refused descriptor is closed.
Status adoptOutputFile(FileSystem& fileSystem, int descriptor, std::unique_ptr<TextOutput>* file);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_TEXT_OUTPUT_H_

// The text-file layer: files opened under small file numbers chosen by the
// caller, read as bytes up to their data end, written as text and CR LF line
// ends. Nothing is translated on the way in or out.
//
// Output is collected in a buffer and handed to the operating system in large
// writes. Every end of the program writes it out (closeAllFiles), and a caller
// about to report success calls writeOutTextFile first and checks it, so no
// byte written is ever lost silently.
#ifndef HARVEL_TEXTIO_FILES_TEXT_FILE_H_
#define HARVEL_TEXTIO_FILES_TEXT_FILE_H_

#include <atomic>
#include <cstddef>
#include <string_view>

#include "textio/files/status.h"

namespace harvel {

enum class FileMode { kInput, kOutput };

// Fails with 64 (an empty name, a name longer than 255 bytes, a name holding
// a byte 0), 55 (number already
// open), 53, 76, 75, ... (operating-system refusals). An input file's first
// block is read here, so failing to read it is a failure of the open. A failed
// open leaves nothing open.
Status openTextFile(int fileNumber, std::string_view name, FileMode mode);

// True when no byte of the data is left (the file's end, or a byte 26 next).
// Fails with 52 (not open) or 54 (an output file).
Status atEndOfFile(int fileNumber, bool* atEnd);

// Appends the bytes of `text` exactly as they are. Fails with 52, 54, or the
// code of a failed write of the buffer (61 for a full disk).
Status writeText(int fileNumber, std::string_view text);

// The free part of an output file's buffer, where a caller may assemble
// output in place rather than hand it over with writeText. Taking it writes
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
};
// Fails with 52 or 54.
Status takeOutputRoom(int fileNumber, OutputRoom* room);
// Counts the first `size` bytes of the room last taken (at most its size) as
// written, after the bytes already written, whatever was counted through
// `made`. Fails with the code of a failed write when the buffer is handed
// over here.
Status commitOutput(int fileNumber, std::size_t size);

// Hands every byte written so far to the operating system and reports
// whether all of it got there.
Status writeOutTextFile(int fileNumber);

// Writes out and closes; a number that is not open is no failure. The entry
// is removed even when the operating system reports a failure.
Status closeTextFile(int fileNumber);

// Closes every open file, writing out output first; ignores every failure.
void closeAllFiles();

// For a handler of a terminating signal: hands whatever output is complete
// to the operating system, using only async-signal-safe calls.
void writeOutAllFilesFromSignal();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_TEXT_FILE_H_

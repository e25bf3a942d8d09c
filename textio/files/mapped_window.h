// Windows of a regular file mapped into memory for reading, so its bytes are
// read where the page cache holds them rather than copied into a block.
//
// A mapped file that is cut short meanwhile (another program truncates it)
// would end the process with SIGBUS at the first read of a page past its
// new end. A handler for that signal, installed with the first window, puts
// zeros in place of every page of the window from the one that faulted on
// and marks the window cut there, so the read goes on; the reader asks
// whether its window was cut, and the file's length, before it shows the
// next piece of a window and when a line it read holds a byte 0, and ends
// the data where the file now ends, as a short read would. A fault outside
// every window is the program's own and keeps its default action.
#ifndef HARVEL_TEXTIO_FILES_MAPPED_WINDOW_H_
#define HARVEL_TEXTIO_FILES_MAPPED_WINDOW_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace harvel {

// A file is mapped this much at a time, at offsets that are multiples of
// it, and shown to the reader a piece at a time.
inline constexpr std::size_t kWindowSize = 4 * 1024 * 1024;
inline constexpr std::size_t kWindowPieceSize = 256 * 1024;

struct WindowSlot;  // the window as the signal handler sees it

struct MappedWindow {
  const char* at = nullptr;  // bytes [start, start + size) of the file; null for none
  std::uint64_t start = 0;
  std::size_t size = 0;
  WindowSlot* slot = nullptr;
};

// The machine's page size.
std::size_t pageSize();

// Maps `size` bytes of the file of `descriptor` from `start` (a multiple of
// the page size) on, read-only. False (and nothing
// mapped) where the system refuses, or when as many windows as the handler
// can tell apart are mapped already.
bool mapWindow(int descriptor, std::uint64_t start, std::size_t size, MappedWindow* window);

// Makes bytes [from, from + size) of the window resident, as one request
// rather than a fault a few pages at a time, and lets go of those before
// `from` down to `behind` (the pieces already read, which the page cache
// keeps), so the program's own memory holds about one piece of the window.
void holdWindowPiece(const MappedWindow& window, std::uint64_t behind, std::uint64_t from, std::size_t size);

// Unmaps the window, if any; it is empty afterwards.
void unmapWindow(MappedWindow* window);

// Whether a page of the window was found gone (the file cut short), and
// from which offset of the file on its bytes are zeros.
bool windowCutAt(const MappedWindow& window, std::uint64_t* offset);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_MAPPED_WINDOW_H_

// The reading state of an open input file, which the readers of the file
// layer (item_reader.cc) work on; every other part of the system reads
// through item_reader.h. Bytes are delivered from the file's read-ahead
// block; the data end is the file's length taken at open, or the first byte
// 26 before it. A block is searched for a byte 26 only as far as a reader
// asks for its bytes: the record loop's fast path finds the byte in its own
// pass over them, so most bytes are looked at once, not twice.
#ifndef HARVEL_TEXTIO_FILES_INPUT_FILE_H_
#define HARVEL_TEXTIO_FILES_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "textio/files/file_system.h"
#include "textio/files/mapped_window.h"
#include "textio/files/status.h"

namespace harvel {

// Input is taken from the operating system in blocks of this size.
inline constexpr std::size_t kInputBlockSize = 64 * 1024;
// Past the bytes that peek shows, at least this many more may be read (and
// never count): room for a caller that copies pieces in whole chunks.
inline constexpr std::size_t kInputReadRoom = 64;

class TextOutput;

struct InputFile {
  FileSystem* fileSystem = nullptr;
  // Handed to the operating system before a stream's read may wait for
  // bytes, so what is ready is in its file while the program waits.
  TextOutput* writtenOutBeforeWaiting = nullptr;
  int handle = -1;
  std::uint64_t length = 0;   // taken at open
  std::uint64_t dataEnd = 0;  // the length, or the first byte 26 found so far
  std::uint64_t position = 0; // the next byte to be delivered
  // The bytes before this are searched for a byte 26 (or vouched for by a
  // reader that searched them itself): `dataEnd` is exact up to here. Never
  // behind `position`.
  std::uint64_t searchedTo = 0;
  // A stream's last line ended at CR before the bytes after it arrived: the
  // line feeds that follow it are still to be taken (item_reader.cc).
  bool lineFeedsPending = false;

  // The read-ahead block: bytes [blockStart, blockStart + blockSize) of the
  // file at `blockBytes`: a piece of the mapped window, or read into
  // `block`, an allocation of blockCapacity + kInputReadRoom bytes.
  const char* blockBytes = nullptr;
  std::unique_ptr<char[]> block;
  std::size_t blockCapacity = 0;
  std::uint64_t blockStart = 0;
  std::size_t blockSize = 0;

  // A large regular file is read through windows mapped from it
  // (mapped_window.h) by `mappedDescriptor`, -1 for a file whose blocks
  // are read; its last bytes, where a window leaves no read room after
  // them, are read into `block` all the same.
  int mappedDescriptor = -1;
  MappedWindow window;
  // The piece (its blockStart) in which the file's length was last asked
  // for a line holding a byte 0; UINT64_MAX for none.
  std::uint64_t lengthAskedIn = UINT64_MAX;
};

// For a line of a mapped file that holds a byte 0, which is what a page cut
// away from the file reads as: true when the file no longer reaches `end`,
// the data then ending where the file now ends, so the line is to be read
// again. The length is asked once a piece, and again whenever a page of the
// window was found gone.
bool fileCutBefore(InputFile& file, std::uint64_t end);

// A file is read through mapped windows from this length on.
inline constexpr std::uint64_t kLeastMappedLength = kWindowSize;

// Takes the line feeds a stream's last line left to the next read, if any.
Status settleLineFeeds(InputFile& file);

// Reads the block holding `offset` (which lies before the data end), or
// shows it from the mapped window. A file now shorter moves the data end
// to where it now ends; a failed read leaves no block.
Status loadInputBlock(InputFile& file, std::uint64_t offset);

// Searches the block's bytes from `searchedTo` up to `through` (within the
// block) for a byte 26, which moves the data end there.
void searchForDataEnd(InputFile& file, std::uint64_t through);

// The bytes of the data from `offset` on that are in memory, not all of
// them searched for a byte 26 yet: at least one unless `offset` is at the
// data end, where `bytes` is empty. A reader of them ends the data at the
// first byte 26 it finds itself.
inline Status unsearchedBytesAt(InputFile& file, std::uint64_t offset, std::string_view* bytes) {
  if (offset >= file.dataEnd) {
    *bytes = std::string_view();
    return Status();
  }
  if (offset < file.blockStart || offset >= file.blockStart + file.blockSize) {
    HARVEL_RETURN_IF_FAILED(loadInputBlock(file, offset));
    if (offset >= file.dataEnd) {  // the file was shorter than at open
      *bytes = std::string_view();
      return Status();
    }
  }
  std::uint64_t end = file.blockStart + file.blockSize;
  if (end > file.dataEnd) end = file.dataEnd;
  std::size_t skip = static_cast<std::size_t>(offset - file.blockStart);
  *bytes = std::string_view(file.blockBytes + skip, static_cast<std::size_t>(end - offset));
  return Status();
}

// Bytes are searched for a byte 26 this many at a time past a reader's
// offset, so a reader of a few lines searches no whole block.
inline constexpr std::size_t kDataEndSearchStep = 4096;

// The same bytes, searched: those from `offset` on up to the data end, and
// at least `wanted` of them (fewer only at the block's end) when the data
// goes on so far. Empty only at the data end.
inline Status inputBytesAt(InputFile& file, std::uint64_t offset, std::string_view* bytes,
                           std::size_t wanted = kDataEndSearchStep) {
  HARVEL_RETURN_IF_FAILED(unsearchedBytesAt(file, offset, bytes));
  const std::uint64_t end = offset + bytes->size();
  if (file.searchedTo >= end) return Status();
  const std::uint64_t through = bytes->size() > wanted ? offset + wanted : end;
  if (file.searchedTo < through) searchForDataEnd(file, through);
  std::uint64_t shown = file.searchedTo < end ? file.searchedTo : end;
  if (shown > file.dataEnd) shown = file.dataEnd;
  *bytes = bytes->substr(0, shown > offset ? static_cast<std::size_t>(shown - offset) : 0);
  return Status();
}

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_INPUT_FILE_H_

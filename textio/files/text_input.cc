#include "textio/files/text_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_output.h"

namespace harvel {

namespace {

// The bytes in [from, from + size) before a byte 26 end the data there.
void endAtCtrlZ(InputFile& file, const char* bytes, std::uint64_t from, std::size_t size) {
  if (const void* ctrlZ = std::memchr(bytes, 26, size)) {
    const std::uint64_t at = from + static_cast<std::uint64_t>(static_cast<const char*>(ctrlZ) - bytes);
    if (at < file.dataEnd) file.dataEnd = at;
  }
}

// The length of the file of `descriptor`, which is `length` unless that is
// the view's to find; 0 when it cannot be taken.
std::uint64_t storedLength(int descriptor, std::uint64_t length) {
  if (length != kStreamLength) return length;
  struct stat info;
  return ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Reads the file's blocks from here on, its window let go.
void stopMapping(InputFile& file) {
  unmapWindow(&file.window);
  file.mappedDescriptor = -1;
}

// Shows the piece of the mapped window that holds `offset`, mapping the
// window first when another one is mapped. A file found shorter than the
// data end, or a window found cut, ends the data where the file now ends.
// False when the piece would leave no read room before the end of the
// file's last page (its last bytes, read into the block instead) or the
// window cannot be mapped.
//
// A file seen through a view that changes its bytes (its length left to
// the view's reads to find) is shown from the window only as far as the
// view passes its bytes as they are. From the first piece it does not pass
// whole, and wherever the file's end or a cut is near, the file is read
// through the view alone, which finds the end as its reads do.
bool showMappedPiece(InputFile& file, std::uint64_t offset) {
  const bool viewed = file.length == kStreamLength;
  struct stat info;
  std::uint64_t now = ::fstat(file.mappedDescriptor, &info) == 0 ? static_cast<std::uint64_t>(info.st_size)
                                                                  : file.length;
  std::uint64_t cut;
  if (windowCutAt(file.window, &cut) && cut < now) now = cut;
  if (viewed) {
    if (offset >= now) {
      stopMapping(file);
      return false;
    }
  } else {
    if (now < file.dataEnd) file.dataEnd = now;
    if (offset >= file.dataEnd) {
      file.blockStart = offset;
      file.blockSize = 0;
      return true;
    }
  }
  const std::uint64_t page = pageSize();
  const std::uint64_t windowStart = offset - offset % kWindowSize;
  std::uint64_t behind = windowStart;
  if (file.window.at != nullptr && file.window.start == windowStart && file.blockStart >= windowStart) {
    behind = file.blockStart;
  } else {
    unmapWindow(&file.window);
    // A page that holds none of the file's bytes is no part of it: reading
    // it would fault.
    const std::uint64_t pagesEnd = (now + page - 1) / page * page;
    const std::uint64_t size = std::min<std::uint64_t>(kWindowSize + page, pagesEnd - windowStart);
    // A file that cannot be mapped (its file system does not map, or every
    // window the handler tells apart is taken) is read into the block from
    // here on.
    if (!mapWindow(file.mappedDescriptor, windowStart, static_cast<std::size_t>(size), &file.window)) {
      file.mappedDescriptor = -1;
      return false;
    }
  }
  const std::uint64_t pieceStart = offset - offset % kWindowPieceSize;
  const std::uint64_t roomEnd = file.window.start + file.window.size - kInputReadRoom;
  const std::uint64_t pieceEnd = std::min({pieceStart + kWindowPieceSize, file.dataEnd, now, roomEnd});
  if (pieceEnd <= offset) {
    if (viewed) stopMapping(file);
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(pieceEnd - pieceStart);
  holdWindowPiece(file.window, behind, pieceStart, size + kInputReadRoom);
  const char* bytes = file.window.at + (pieceStart - file.window.start);
  if (file.fileSystem->passesAsStored(file.handle, pieceStart, std::string_view(bytes, size)) < size) {
    stopMapping(file);
    return false;
  }
  file.blockBytes = bytes;
  file.blockStart = pieceStart;
  file.blockSize = size;
  return true;
}

}  // namespace

bool fileCutBefore(InputFile& file, std::uint64_t end) {
  std::uint64_t now = UINT64_MAX;
  const bool cut = windowCutAt(file.window, &now);
  if (cut || file.lengthAskedIn != file.blockStart) {
    file.lengthAskedIn = file.blockStart;
    struct stat info;
    if (::fstat(file.mappedDescriptor, &info) == 0) now = std::min(now, static_cast<std::uint64_t>(info.st_size));
  }
  if (now >= end) return false;
  if (now < file.dataEnd) file.dataEnd = now;
  return true;
}

Status loadInputBlock(InputFile& file, std::uint64_t offset) {
  if (file.mappedDescriptor >= 0 && showMappedPiece(file, offset)) return Status();
  file.blockBytes = file.block.get();
  file.blockSize = 0;
  const bool stream = file.length == kStreamLength;
  if (stream && file.writtenOutBeforeWaiting != nullptr) file.writtenOutBeforeWaiting->writeOutBeforeWaiting();
  std::uint64_t start = offset - offset % file.blockCapacity;
  std::uint64_t wanted = file.length - start;
  if (wanted > file.blockCapacity) wanted = file.blockCapacity;
  std::size_t got = 0;
  const std::size_t size = static_cast<std::size_t>(wanted);
  bool ended = false;
  if (stream) {
    HARVEL_RETURN_IF_FAILED(file.fileSystem->readArrived(file.handle, start, file.block.get(), size, &got, &ended));
  } else {
    HARVEL_RETURN_IF_FAILED(file.fileSystem->readAt(file.handle, start, file.block.get(), size, &got));
    ended = got < wanted;
  }
  file.blockStart = start;
  file.blockSize = got;
  // A stream gives a block as far as it has arrived; a file cut short since
  // it was opened ends where its bytes end.
  if (ended && start + got < file.dataEnd) file.dataEnd = start + got;
  return Status();
}

void searchForDataEnd(InputFile& file, std::uint64_t through) {
  const std::uint64_t blockEnd = file.blockStart + file.blockSize;
  if (through > blockEnd) through = blockEnd;
  const std::uint64_t from = file.searchedTo > file.blockStart ? file.searchedTo : file.blockStart;
  const std::uint64_t until = through < file.dataEnd ? through : file.dataEnd;
  if (from < until) {
    endAtCtrlZ(file, file.blockBytes + (from - file.blockStart), from, static_cast<std::size_t>(until - from));
  }
  if (through > file.searchedTo) file.searchedTo = through;
}

TextInput::~TextInput() { (void)close(); }

Status TextInput::start(FileSystem& fileSystem, int handle, std::uint64_t length) {
  InputFile& io = state_;
  io.fileSystem = &fileSystem;
  io.handle = handle;
  io.length = length;
  io.dataEnd = length;
  // A large regular file is mapped, also under a view of it whose length
  // is its reads' to find (the view then says how much of it passes).
  const int mappable = fileSystem.mappableDescriptor(handle);
  if (mappable >= 0 && storedLength(mappable, length) >= kLeastMappedLength) io.mappedDescriptor = mappable;
  // A small file needs no more than its own length of block.
  io.blockCapacity = length < kInputBlockSize ? static_cast<std::size_t>(length) : kInputBlockSize;
  if (io.blockCapacity > 0) {
    io.block.reset(new (std::nothrow) char[io.blockCapacity + kInputReadRoom]());
    if (!io.block) {
      (void)fileSystem.close(handle);
      return Status::failure(code::kNoMemoryForFile);
    }
    // A stream's first bytes may be long in coming: they are waited for
    // at the first read, so whatever is opened after it exists meanwhile.
    Status firstBlock = arrivesOverTime() ? Status() : loadInputBlock(io, 0);
    if (!firstBlock.ok()) {
      (void)fileSystem.close(handle);
      return firstBlock;
    }
  }
  linkIn();
  return Status();
}

bool TextInput::arrivesOverTime() const {
  return state_.length == kStreamLength && state_.fileSystem != nullptr &&
         state_.fileSystem->arrivesOverTime(state_.handle);
}

void TextInput::writeOutBeforeWaiting(TextOutput* output) { state_.writtenOutBeforeWaiting = output; }

Status TextInput::atEndOfFile(bool* atEnd) {
  std::string_view next;
  HARVEL_RETURN_IF_FAILED(settleLineFeeds(state_));
  HARVEL_RETURN_IF_FAILED(inputBytesAt(state_, state_.position, &next));
  *atEnd = next.empty();
  return Status();
}

Status TextInput::close() {
  if (!isOpen()) return Status();
  unlink();
  Status closed = state_.fileSystem->close(state_.handle);
  // Nothing is left to read.
  unmapWindow(&state_.window);
  state_.mappedDescriptor = -1;
  state_.lengthAskedIn = UINT64_MAX;
  state_.blockBytes = nullptr;
  state_.handle = -1;
  state_.length = state_.dataEnd = state_.position = state_.searchedTo = 0;
  state_.block.reset();
  state_.blockCapacity = state_.blockSize = 0;
  state_.blockStart = 0;
  return closed;
}

Status openInputFile(FileSystem& fileSystem, std::string_view name, std::unique_ptr<TextInput>* file) {
  std::string osName;
  HARVEL_RETURN_IF_FAILED(systemNameOf(name, &osName));
  std::unique_ptr<TextInput> opened(new (std::nothrow) TextInput());
  if (!opened) return Status::failure(code::kNoMemoryForFile);
  int handle = -1;
  std::uint64_t length = 0;
  HARVEL_RETURN_IF_FAILED(fileSystem.openForReading(osName, &handle, &length));
  HARVEL_RETURN_IF_FAILED(opened->start(fileSystem, handle, length));
  *file = std::move(opened);
  return Status();
}

Status adoptInputFile(FileSystem& fileSystem, int descriptor, std::unique_ptr<TextInput>* file) {
  std::unique_ptr<TextInput> opened(new (std::nothrow) TextInput());
  if (!opened) {
    ::close(descriptor);
    return Status::failure(code::kNoMemoryForFile);
  }
  int handle = -1;
  std::uint64_t length = 0;
  HARVEL_RETURN_IF_FAILED(fileSystem.adoptForReading(descriptor, &handle, &length));
  HARVEL_RETURN_IF_FAILED(opened->start(fileSystem, handle, length));
  *file = std::move(opened);
  return Status();
}

}  // namespace harvel

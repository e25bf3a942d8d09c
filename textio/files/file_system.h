// FileSystem: the operating system's files as the text-file layer sees them.
// The layer reaches files only through this interface, so tests can put a
// failing disk, a short write or a read error in its place.
#ifndef HARVEL_TEXTIO_FILES_FILE_SYSTEM_H_
#define HARVEL_TEXTIO_FILES_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/files/status.h"

namespace harvel {

inline constexpr std::uint64_t kStreamLength = UINT64_MAX;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading only and takes its length in bytes:
  // a regular file's length at the open, or kStreamLength for a stream (a
  // pipe, a terminal, a file under /proc), whose end is where a read first
  // comes up short.
  virtual Status openForReading(const std::string& name, int* handle, std::uint64_t* length) = 0;
  // Creates a file, or cuts an existing one to length 0, for writing.
  virtual Status createForWriting(const std::string& name, int* handle) = 0;
  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  virtual Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                        std::size_t* got) = 0;
  // Appends all `size` bytes; a short write fails with code 61.
  virtual Status write(int handle, const char* bytes, std::size_t size) = 0;
  // The same, but from a stream only as many as have arrived: at least one
  // unless the stream has ended, waiting only when none has. `ended` tells
  // whether the bytes given run up to the end of the file. By default a
  // whole read, which ends the file when it comes up short.
  // Whether the file's bytes come over time (a pipe, a terminal, a socket),
  // so a read may wait for them. By default none does.
  virtual bool arrivesOverTime(int /*handle*/) { return false; }
  virtual Status readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                             std::size_t* got, bool* ended) {
    HARVEL_RETURN_IF_FAILED(readAt(handle, offset, buffer, size, got));
    *ended = *got < size;
    return Status();
  }
  virtual Status close(int handle) = 0;
  // Whether the bytes that readAt and readArrived give for `handle` are the
  // file's bytes as stored, so that a reader may take them from the file by
  // other means (a mapping of it) and skip these reads. A file system that
  // changes them on the way (line_feed_view.h) or does more in its reads
  // than read says no, and so does one that does not say: by default none.
  virtual bool bytesAsStored(int /*handle*/) { return false; }
  // The descriptor through which a file may be mapped (mapped_window.h): a
  // regular file's, read at its offsets, where the bytes are as stored or
  // passesAsStored tells how far they are. -1 where none may be, by
  // default.
  virtual int mappableDescriptor(int /*handle*/) { return -1; }
  // For a file read through a mapping of that descriptor: how many of
  // `bytes`, the file's bytes from `offset` on as stored, the reads of
  // `handle` would give at `offset` as they are; the reader takes the rest
  // through those reads. Asked of a file's
  // pieces in order as they are shown (a piece again now and then, when a
  // line is read again), so a file system may count them as read. All
  // where the bytes are as stored, else none.
  virtual std::size_t passesAsStored(int handle, std::uint64_t /*offset*/, std::string_view bytes) {
    return bytesAsStored(handle) ? bytes.size() : 0;
  }

  // Reserves the disk blocks of the next `size` bytes to be written to
  // `handle`, the file's length kept (block_reservation.h). False where
  // nothing was reserved, which is no failure: the writes then find their
  // blocks as they go. By default nothing is reserved.
  virtual bool reserveBlocks(int /*handle*/, std::uint64_t /*size*/) { return false; }
  // Gives back what was reserved past the end of the file; every byte
  // written stays.
  virtual void giveBackReserved(int /*handle*/) {}

  // Take `fd`, a descriptor opened elsewhere (standard input or output, a
  // pipe, a file opened by name), as if openForReading or createForWriting
  // had opened it: `handle` and `length` as those give them, a stream read
  // in order to its end. The handle is closed with close; a refused
  // descriptor is closed at once. A file system without descriptors (one in
  // memory) refuses every one with 51.
  virtual Status adoptForReading(int fd, int* handle, std::uint64_t* length);
  virtual Status adoptForWriting(int fd, int* handle);
};

// The machine's own file system.
FileSystem& systemFileSystem();

// The entries of the folder of `name` whose names equal its last component
// but for letter case, itself included if it is there, each as `name` with
// its last component replaced: the candidates of the letter-case fallback,
// which opens a missing name's one such entry.
std::vector<std::string> namesEqualIgnoringCase(const std::string& name);

// The one mapping of an operating-system error number (errno) to a failure
// code of the file layer.
int failureCodeFromErrno(int error);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_FILE_SYSTEM_H_

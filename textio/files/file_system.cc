// The machine's file system behind the FileSystem interface, and the one
// place where the operating system's error numbers become failure codes.
#include "textio/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "job/input_kind.h"
#include "job/letter_case.h"
#include "job/output_target.h"
#include "textio/files/block_reservation.h"
#include "textio/files/failure_codes.h"
#include "textio/files/full_io.h"
#include "textio/files/path.h"

namespace harvel {

int failureCodeFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return code::kFileNotFound;
    case ENOTDIR:
      return code::kPathNotFound;
    case EISDIR:
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return code::kAccessDenied;
    case EROFS:
      return code::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return code::kDiskFull;
    case EMFILE:
    case ENFILE:
      return code::kTooManyFiles;
    case EIO:
      return code::kMediaFault;
    case ENOMEM:
      return code::kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return code::kDeviceFault;
    // A name the file system cannot hold is no file name at all.
    case ENAMETOOLONG:
      return code::kEmptyName;
    default:
      return code::kSystemOther;
  }
}

Status FileSystem::adoptForReading(int fd, int*, std::uint64_t*) {
  ::close(fd);
  return Status::failure(code::kSystemOther);
}

Status FileSystem::adoptForWriting(int fd, int*) {
  ::close(fd);
  return Status::failure(code::kSystemOther);
}

namespace {

Status failureFromErrno(int error) { return Status::failure(failureCodeFromErrno(error)); }

bool isFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> namesEqualIgnoringCase(const std::string& name) {
  std::vector<std::string> names;
  const std::string folder = folderOf(name);
  const std::string_view wanted = lastComponentOf(name);
  if (wanted.empty()) return names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  // The name with its last component replaced.
  const std::string_view path = std::string_view(name).substr(0, name.size() - wanted.size());
  while (dirent* entry = ::readdir(dir)) {
    if (sameButForLetterCase(entry->d_name, wanted)) names.push_back(std::string(path) + entry->d_name);
  }
  ::closedir(dir);
  return names;
}

namespace {

// The letter-case fallback of a missing name (job/letter_case.h).
bool findCaseVariant(const std::string& name, std::string* variant) {
  const std::vector<std::string> names = namesEqualIgnoringCase(name);
  const std::string* fallback = caseFallbackAmong(names);
  if (fallback == nullptr) return false;
  *variant = *fallback;
  return true;
}

// A file cut to length 0 and written again is, on some file systems (ext4),
// sent to the disk in full when the descriptor that cut it is closed: a guard
// for programs that rewrite a file in place without syncing it. The program
// promises no more of its output than that it is in the file system when it
// ends, and a run re-creating a large output would wait for the whole of it
// at its close (a third of a second a gigabyte). So the output is written
// through a second descriptor opened on the same file (not by its name, which
// may have changed meanwhile), and the one that cut it is closed at once,
// while the file is still empty and the guard has nothing to send. Without
// /proc the descriptor that cut the file is kept.
int writingDescriptorAfterCut(int fd) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int writing = openRetrying(path, O_WRONLY);
  if (writing < 0) return fd;
  ::close(fd);
  return writing;
}

class SystemFileSystem final : public FileSystem {
 public:
  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override {
    std::string opened = name;
    int fd = openRetrying(name.c_str(), O_RDONLY);
    if (fd < 0 && errno == ENOENT) {
      std::string variant;
      if (findCaseVariant(name, &variant)) {
        fd = openRetrying(variant.c_str(), O_RDONLY);
        opened = variant;
      } else {
        errno = ENOENT;
      }
    }
    if (fd < 0) {
      int error = errno;
      // The file is missing, or already a folder on its way is.
      if (error == ENOENT && !isFolder(folderOf(name))) return Status::failure(code::kPathNotFound);
      return failureFromErrno(error);
    }
    struct stat info;
    HARVEL_RETURN_IF_FAILED(adopt(fd, handle, length, &info));
    if (S_ISREG(info.st_mode)) {
      std::lock_guard<std::mutex> lock(tables_);
      filesRead_.push_back({opened, identityOf(info)});
    }
    return Status();
  }

  Status adoptForReading(int fd, int* handle, std::uint64_t* length) override {
    struct stat info;
    return adopt(fd, handle, length, &info);
  }

  // The caller chose the descriptor, and with it what it writes to.
  Status adoptForWriting(int fd, int* handle) override {
    *handle = fd;
    return Status();
  }

  // A descriptor open for reading, taken as a file opened by name would be:
  // a folder refused, a regular file's length taken, a stream read in order.
  // The descriptor is closed when it is refused.
  Status adopt(int fd, int* handle, std::uint64_t* length, struct stat* info) {
    if (::fstat(fd, info) != 0) {
      int error = errno;
      ::close(fd);
      return failureFromErrno(error);
    }
    if (S_ISDIR(info->st_mode)) {
      ::close(fd);
      return Status::failure(code::kAccessDenied);
    }
    *handle = fd;
    if (isStream(fd, *info)) {
      std::lock_guard<std::mutex> lock(tables_);
      Stream& stream = streams_[fd];
      stream = Stream();
      stream.arrives = !S_ISREG(info->st_mode);
      streamsOpen_.store(streams_.size(), std::memory_order_release);
      *length = kStreamLength;
    } else {
      *length = static_cast<std::uint64_t>(info->st_size);
    }
    return Status();
  }

  // The file is cut to length 0 only once job/output_target.h allows it: not
  // one this program reads (the same extension twice in a header, a link to
  // the data file), nor one the console writes to.
  Status createForWriting(const std::string& name, int* handle) override {
    int fd = openRetrying(name.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
      int error = errno;
      // With O_CREAT a missing entry can only be a folder on the path.
      if (error == ENOENT) return Status::failure(code::kPathNotFound);
      return failureFromErrno(error);
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      int error = errno;
      ::close(fd);
      return failureFromErrno(error);
    }
    const FileIdentity output = identityOf(info);
    if (refuseOutput(S_ISREG(info.st_mode), output, filesStillRead(output), consoleFiles())) {
      ::close(fd);
      return Status::failure(code::kAccessDenied);
    }
    if (S_ISREG(info.st_mode)) {
      // A file that is already empty (one just created) is not cut again:
      // see writingDescriptorAfterCut for what a cut costs.
      if (info.st_size > 0) {
        if (::ftruncate(fd, 0) != 0) {
          int error = errno;
          ::close(fd);
          return failureFromErrno(error);
        }
        fd = writingDescriptorAfterCut(fd);
      }
    }
    *handle = fd;
    return Status();
  }

  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                std::size_t* got) override {
    if (Stream* stream = streamOf(handle)) return readStream(handle, *stream, offset, buffer, size, false, got);
    const int error = readFullyAt(handle, offset, buffer, size, got);
    return error == 0 ? Status() : failureFromErrno(error);
  }

  bool arrivesOverTime(int handle) override {
    const Stream* stream = streamOf(handle);
    return stream != nullptr && stream->arrives;
  }

  Status readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got, bool* ended) override {
    Stream* stream = streamOf(handle);
    if (stream == nullptr) return FileSystem::readArrived(handle, offset, buffer, size, got, ended);
    HARVEL_RETURN_IF_FAILED(readStream(handle, *stream, offset, buffer, size, true, got));
    *ended = stream->ended && offset + *got >= stream->start + stream->kept.size();
    return Status();
  }

  Status write(int handle, const char* bytes, std::size_t size) override {
    const int error = writeAll(handle, bytes, size);
    return error == 0 ? Status() : failureFromErrno(error);
  }

  bool bytesAsStored(int /*handle*/) override { return true; }
  int mappableDescriptor(int handle) override { return streamOf(handle) == nullptr ? handle : -1; }

  // Not for a file that standard output or error writes to: other bytes of
  // the program may reach it between the reservation and the cut that
  // gives the rest back.
  bool reserveBlocks(int handle, std::uint64_t size) override {
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    for (const FileIdentity& console : consoleFiles()) {
      if (console == identityOf(info)) return false;
    }
    return reserveBlocksAhead(handle, size);
  }

  void giveBackReserved(int handle) override { (void)giveBackBlocksPastEnd(handle); }

  Status close(int handle) override {
    if (streamsOpen_.load(std::memory_order_acquire) > 0) {
      std::lock_guard<std::mutex> lock(tables_);
      streams_.erase(handle);
      streamsOpen_.store(streams_.size(), std::memory_order_release);
    }
    // After a close interrupted by a signal the descriptor is gone on Linux;
    // closing again could close someone else's file.
    if (::close(handle) != 0 && errno != EINTR) return failureFromErrno(errno);
    return Status();
  }
 private:
  // A stream is read once, front to back, as far as the reads ask. Its last
  // bytes are kept, so the file layer may read again a little way back (a
  // reader that gives back what it took, across the edge of a block). A read
  // of what has arrived waits only when nothing has, so a feed that pauses
  // is read up to where it stands; a whole read goes on to the size asked or
  // the stream's end.
  struct Stream {
    std::vector<char> kept;  // bytes [start, start + kept.size()) of the stream
    std::uint64_t start = 0;
    bool ended = false;
    bool arrives = true;  // its bytes come over time: a pipe, a terminal, a socket
  };

  // One read, carried on across interruptions: what has arrived, or none at
  // the stream's end. 0 or the error number.
  static int readArrivedBytes(int fd, char* buffer, std::size_t size, std::size_t* got) {
    ssize_t read;
    do {
      read = ::read(fd, buffer, size);
    } while (read < 0 && errno == EINTR);
    *got = read > 0 ? static_cast<std::size_t>(read) : 0;
    return read < 0 ? errno : 0;
  }
  static constexpr std::size_t kStreamKept = 1024 * 1024;

  // What job/input_kind.h calls a stream; the file system is asked only
  // about an empty regular file, the one kind it decides.
  static bool isStream(int fd, const struct stat& info) {
    InputFacts facts{S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size)};
    struct statfs where;
    if (facts.regular && facts.size == 0 && ::fstatfs(fd, &where) == 0) facts.fileSystemType = where.f_type;
    return isReadToItsEnd(inputKindOf(facts));
  }

  static Status readStream(int fd, Stream& stream, std::uint64_t offset, char* buffer,
                           std::size_t size, bool arrived, std::size_t* got) {
    *got = 0;
    // Bytes given up long ago cannot be read again.
    if (offset < stream.start) return Status::failure(code::kMediaFault);
    const std::uint64_t wantedEnd = offset + size;
    if (!stream.ended && stream.start + stream.kept.size() < wantedEnd) {
      const std::size_t have = stream.kept.size();
      const std::size_t more = static_cast<std::size_t>(wantedEnd - (stream.start + have));
      stream.kept.resize(have + more);
      // A file of the kernel's has all its bytes at once: it is read whole.
      arrived = arrived && stream.arrives;
      std::size_t read = 0;
      const int error = arrived ? readArrivedBytes(fd, stream.kept.data() + have, more, &read)
                                : readFully(fd, stream.kept.data() + have, more, &read);
      stream.kept.resize(have + read);
      if (error != 0) return failureFromErrno(error);
      if (arrived ? read == 0 : read < more) stream.ended = true;
    }
    const std::uint64_t end = stream.start + stream.kept.size();
    if (offset < end) {
      *got = static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset));
      std::memcpy(buffer, stream.kept.data() + (offset - stream.start), *got);
    }
    // What lies well behind this read goes, a large piece at a time.
    if (offset - stream.start > 2 * kStreamKept) {
      const std::size_t gone = static_cast<std::size_t>(offset - stream.start) - kStreamKept;
      stream.kept.erase(stream.kept.begin(), stream.kept.begin() + static_cast<std::ptrdiff_t>(gone));
      stream.start += gone;
    }
    return Status();
  }

  struct FileRead {
    std::string name;
    FileIdentity identity;
  };

  // The files standard output and error write to.
  static std::vector<FileIdentity> consoleFiles() {
    std::vector<FileIdentity> files;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat stream;
      if (::fstat(fd, &stream) == 0) files.push_back(identityOf(stream));
    }
    return files;
  }

  // The files this process has opened for reading that their names still
  // name (a file removed since then may have left its number to a new one);
  // only those that could be `output` are looked at again.
  std::vector<FileIdentity> filesStillRead(FileIdentity output) {
    std::vector<FileIdentity> files;
    std::lock_guard<std::mutex> lock(tables_);
    for (const FileRead& read : filesRead_) {
      if (read.identity != output) continue;
      struct stat now;
      if (::stat(read.name.c_str(), &now) == 0 && identityOf(now) == output) files.push_back(output);
    }
    return files;
  }

  // The stream read through `handle`, null for a regular file. Its entry
  // stays where it is until the handle is closed, and only the thread that
  // reads the handle uses it, so it is read without the lock.
  Stream* streamOf(int handle) {
    // A thread that opened a stream sees its own count; with none open the
    // reads of regular files take no lock.
    if (streamsOpen_.load(std::memory_order_acquire) == 0) return nullptr;
    std::lock_guard<std::mutex> lock(tables_);
    const auto stream = streams_.find(handle);
    return stream == streams_.end() ? nullptr : &stream->second;
  }

  // Threads that open, read and close files at once (harvel-batch's
  // workers) take turns at the two tables.
  std::mutex tables_;
  // Every regular file opened for reading in this process.
  std::vector<FileRead> filesRead_;
  // The streams open for reading, by descriptor, and how many there are.
  std::map<int, Stream> streams_;
  std::atomic<std::size_t> streamsOpen_{0};
};

}  // namespace

FileSystem& systemFileSystem() {
  static SystemFileSystem machine;
  return machine;
}

}  // namespace harvel

// Loaded into a program under test with LD_PRELOAD: reads at an offset
// (pread) of a file whose name ends in $HARVEL_FAULTY_READS (".dat", say)
// that take the byte at $HARVEL_FAILING_READ_AT report an input/output
// error, as a disk with a bad sector does; with
// $HARVEL_SLOW_READ_US each such read first waits that many microseconds,
// so a test can end the program while it reads.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isFaulty(int fd) {
  const char* suffix = std::getenv("HARVEL_FAULTY_READS");
  if (suffix == nullptr) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = readlink(link, target, sizeof target - 1);
  const std::size_t length = std::strlen(suffix);
  return n >= static_cast<ssize_t>(length) && std::memcmp(target + n - length, suffix, length) == 0;
}

// Whether the read of [offset, offset + size) fails, after its wait.
bool fails(int fd, off_t offset, size_t size) {
  if (!isFaulty(fd)) return false;
  if (const char* wait = std::getenv("HARVEL_SLOW_READ_US")) usleep(static_cast<useconds_t>(std::atol(wait)));
  const char* at = std::getenv("HARVEL_FAILING_READ_AT");
  if (at == nullptr) return false;
  const long long bad = std::atoll(at);
  return offset <= bad && bad < offset + static_cast<off_t>(size);
}

}  // namespace

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static auto realRead = reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread64"));
  if (fails(fd, offset, size)) {
    errno = EIO;
    return -1;
  }
  return realRead(fd, buffer, size, offset);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) { return pread64(fd, buffer, size, offset); }

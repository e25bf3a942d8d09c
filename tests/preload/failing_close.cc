// Loaded into a program under test with LD_PRELOAD: the close of a file
// whose name ends in $HARVEL_FAILING_CLOSE (".xtr", say) closes it and then
// reports an input/output error, as a file system that reports write errors
// only at the close does (NFS, disk quotas).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int close(int fd) {
  static auto realClose = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
  bool fails = false;
  if (const char* suffix = std::getenv("HARVEL_FAILING_CLOSE")) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    const std::size_t length = std::strlen(suffix);
    fails = n >= static_cast<ssize_t>(length) && std::memcmp(target + n - length, suffix, length) == 0;
  }
  const int result = realClose(fd);
  if (fails && result == 0) {
    errno = EIO;
    return -1;
  }
  return result;
}

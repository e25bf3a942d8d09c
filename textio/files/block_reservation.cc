#include "textio/files/block_reservation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace harvel {

bool reserveBlocksAhead(int descriptor, std::uint64_t size) {
  const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
  if (at < 0) return false;
  int reserved;
  do {
    reserved = ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(size));
  } while (reserved != 0 && errno == EINTR);
  return reserved == 0;
}

int giveBackBlocksPastEnd(int descriptor) {
  struct stat info;
  if (::fstat(descriptor, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return 0;
  // Cutting a file to the length it has keeps every byte and frees the
  // blocks beyond them.
  int cut;
  do {
    cut = ::ftruncate(descriptor, info.st_size);
  } while (cut != 0 && errno == EINTR);
  return cut == 0 ? 0 : errno;
}

}  // namespace harvel

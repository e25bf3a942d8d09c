#include "batch/side_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "extractor/places.h"
#include "textio/files/file_system.h"
#include "textio/files/full_io.h"

namespace harvel::batch {

std::string besideOutput(const std::string& output, const char* extension) {
  const std::size_t slash = output.find_last_of('/');
  const std::size_t dot = output.find_last_of('.');
  const bool hasOne = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasOne ? output.substr(0, dot) : output) + extension;
}

Status putSideFile(const std::string& path, const std::string& lines, unsigned fileMode, int* osError) {
  if (lines.empty()) {
    ::unlink(path.c_str());
    return Status();
  }
  std::string temporary = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  int error = fd < 0 ? errno : writeAll(fd, lines.data(), lines.size());
  if (fd >= 0) {
    if (error == 0 && ::fchmod(fd, fileMode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
  }
  if (error == 0) return Status();
  *osError = error;
  return Status::failure(failureCodeFromErrno(error)).at(place::kOutputWriteOut);
}

}  // namespace harvel::batch

#include "launcher/extractor_location.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "textio/files/failure_codes.h"
#include "textio/files/file_system.h"
#include "textio/files/path.h"

namespace harvel {

std::string extractorBeside(std::string_view executablePath) {
  std::string folder = folderOf(executablePath);
  if (folder.back() != '/') folder += '/';
  return folder + kExtractorFileName;
}

Status locateExtractor(std::string* path) {
  // readlink does not say how long the target is; grow until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return Status::failure(failureCodeFromErrno(errno));
    if (static_cast<std::size_t>(length) < buffer.size()) {
      *path = extractorBeside(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
      return Status();
    }
    if (buffer.size() >= 65536) return Status::failure(code::kPathNotFound);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace harvel

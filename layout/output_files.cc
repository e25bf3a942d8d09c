#include "layout/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/files/full_io.h"

namespace harvel::layout {
namespace {

Outcome systemFailure(const std::string& doing, int error) {
  return Outcome::failure(doing + ": " + std::strerror(error));
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Every byte, or the reason why not.
int writeAll(int fd, const std::string& text) { return harvel::writeAll(fd, text.data(), text.size()); }

// A replaced file is written beside its old self and renamed over it, so a
// failure keeps the old one; a new file is created exclusively, so a file
// that appeared meanwhile is not lost either.
Outcome writeOne(const PlannedFile& file, bool force) {
  const std::string target = file.name;
  const std::string written = force ? target + ".harvel-fld-new" : target;
  const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | (force ? O_TRUNC : O_EXCL), 0666);
  if (fd < 0) return systemFailure("cannot create the " + file.what + " " + target, errno);
  int error = writeAll(fd, file.text);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && force && ::rename(written.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(written.c_str());
    return systemFailure("cannot write the " + file.what + " " + target, error);
  }
  return Outcome();
}

}  // namespace

Outcome writeFiles(const std::vector<PlannedFile>& files, bool force, const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const PlannedFile& file = files[i];
    if (file.name.empty()) continue;
    for (const std::string& input : inputs) {
      if (file.name == input || sameFile(file.name, input)) {
        return Outcome::failure("the " + file.what + " " + file.name + " would overwrite the input " + input);
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (files[j].name == file.name || sameFile(files[j].name, file.name)) {
        return Outcome::failure("the " + files[j].what + " and the " + file.what + " are both " + file.name);
      }
    }
    struct stat st;
    if (!force && lstat(file.name.c_str(), &st) == 0) {
      return Outcome::failure("the " + file.what + " " + file.name + " exists already; give --force to replace it");
    }
  }
  std::vector<std::string> created;
  for (const PlannedFile& file : files) {
    Outcome wrote;
    if (file.name.empty()) {
      const int error = writeAll(STDOUT_FILENO, file.text);
      if (error != 0) wrote = systemFailure("cannot write the " + file.what + " to standard output", error);
    } else {
      wrote = writeOne(file, force);
    }
    if (!wrote.ok()) {
      // Nothing is left half done: what this run created goes again.
      if (!force) {
        for (const std::string& name : created) ::unlink(name.c_str());
      }
      return wrote;
    }
    if (!file.name.empty()) created.push_back(file.name);
  }
  return Outcome();
}

}  // namespace harvel::layout

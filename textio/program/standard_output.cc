#include "textio/program/standard_output.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace harvel {
namespace {

const char* closingProgram = "";
int closingFailureStatus = EXIT_FAILURE;
int earlierFailure = 0;

void closeAtExit() {
  const int error = closeStandardOutput();
  if (error == 0) return;
  const std::string message =
      std::string(closingProgram) + ": standard output cannot be written: " + std::strerror(error) + "\n";
  // Nothing is left to tell a failure of this write to.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
  _exit(closingFailureStatus);
}

}  // namespace

void rememberStandardOutputFailure(int error) {
  if (earlierFailure == 0) earlierFailure = error;
}

int closeStandardOutput() {
  const bool pending = __fpending(stdout) != 0;
  const bool failedBefore = std::ferror(stdout) != 0;
  int error = 0;
  if (std::fflush(stdout) != 0) error = errno;
  // The descriptor is closed, not the stream: whatever writes to stdout
  // after this (a later exit handler) gets a failed write, not a stream
  // that is gone.
  if (::close(STDOUT_FILENO) != 0 && error == 0 && (pending || errno != EBADF)) error = errno;
  if (error == 0 && failedBefore) error = earlierFailure != 0 ? earlierFailure : EIO;
  return error;
}

void closeStandardOutputAtExit(const char* program, int failureStatus) {
  closingProgram = program;
  closingFailureStatus = failureStatus;
  std::atexit(closeAtExit);
}

}  // namespace harvel

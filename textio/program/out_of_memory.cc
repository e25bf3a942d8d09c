#include "textio/program/out_of_memory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace harvel {
namespace {

const char* endingProgram = "";
int endingStatus = EXIT_FAILURE;
std::terminate_handler previousHandler = nullptr;

[[noreturn]] void onTerminate() {
  if (endsForWantOfMemory()) endForWantOfMemory();
  if (previousHandler != nullptr) previousHandler();
  std::abort();
}

}  // namespace

bool endsForWantOfMemory() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return true;
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

void endOnOutOfMemory(const char* program, int failureStatus) {
  endingProgram = program;
  endingStatus = failureStatus;
  previousHandler = std::set_terminate(onTerminate);
}

void endForWantOfMemory() {
  // The words are put together on the stack: the heap has nothing to give.
  static const char kWords[] =
      ": out of memory: the system gave no more memory than this (a limit set with ulimit -v may be too low)\n";
  char message[512];
  std::size_t length = std::strlen(endingProgram);
  if (length > sizeof message - sizeof kWords) length = sizeof message - sizeof kWords;
  std::memcpy(message, endingProgram, length);
  std::memcpy(message + length, kWords, sizeof kWords - 1);
  length += sizeof kWords - 1;
  // What the program wrote to standard output so far is kept; a failure to
  // write it is not told over the want of memory.
  std::fflush(stdout);
  for (std::size_t done = 0; done < length;) {
    const ssize_t wrote = ::write(STDERR_FILENO, message + done, length - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  _exit(endingStatus);
}

}  // namespace harvel

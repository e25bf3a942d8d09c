// What a run in the test's own process writes on standard error, caught in
// a file of the test's scratch folder.
#ifndef HARVEL_TESTS_SUPPORT_STANDARD_ERROR_H_
#define HARVEL_TESTS_SUPPORT_STANDARD_ERROR_H_

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/job_files.h"

namespace harvel::testing {

// What was written on standard error while `run` ran.
template <typename Run>
std::string standardErrorOf(const ScratchFolder& folder, Run run) {
  const std::string name = folder.file("stderr");
  const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int saved = ::dup(STDERR_FILENO);
  EXPECT_TRUE(file >= 0 && saved >= 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  run();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return folder.read("stderr");
}

}  // namespace harvel::testing

#endif  // HARVEL_TESTS_SUPPORT_STANDARD_ERROR_H_

// The command tail: the system hands a program its arguments as a list, so
// the tail is rebuilt as the arguments joined by single blanks.
#include <string>

#include "textio/console/console.h"

namespace harvel {
namespace {

constexpr std::size_t kMaxTailLength = 127;

std::string joinedArguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += argv[i];
  }
  return tail;
}

}  // namespace

std::string commandTail(int argc, char** argv) {
  std::string tail = joinedArguments(argc, argv);
  const std::size_t first = tail.find_first_not_of(' ');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  return tail;
}

bool commandTailFits(int argc, char** argv) {
  return joinedArguments(argc, argv).size() <= kMaxTailLength;
}

}  // namespace harvel

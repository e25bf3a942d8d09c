#include "textio/program/help_and_version.h"
#include "textio/program/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace harvel {

void printHelp(const ProgramFacts& facts) {
  if (std::fputs(facts.help, stdout) == EOF) rememberStandardOutputFailure(errno);
}

void printVersion(const ProgramFacts& facts) {
  std::printf("%s %s (%s)\n", facts.name, facts.version, facts.note);
}

bool printsHelpOrVersionAlone(int argc, char** argv, const ProgramFacts& facts) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    printHelp(facts);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    printVersion(facts);
  } else {
    return false;
  }
  return true;
}

}  // namespace harvel

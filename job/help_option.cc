#include "job/help_option.h"

#include <cstdio>
#include <cstring>

namespace harvel {

bool printsHelpOrVersion(int argc, char** argv, const ProgramFacts& facts, int* status) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(facts.help, stdout);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s (%s edition)\n", facts.name, facts.version, facts.edition);
  } else {
    return false;
  }
  *status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
  return true;
}

}  // namespace harvel

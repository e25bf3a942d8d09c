// "--help" and "--version" of the extractor and the launcher. They count
// only as the one and only argument: every other command tail keeps its
// meaning, so "launcher --help x" is the job "--help x".
#ifndef HARVEL_JOB_HELP_OPTION_H_
#define HARVEL_JOB_HELP_OPTION_H_

namespace harvel {

struct ProgramFacts {
  const char* name;     // "harvel", "launcher"
  const char* version;  // "1.0.0"
  const char* edition;  // "FlagQuoted", "AutoQuoted"
  const char* help;     // the whole usage text
};

// True when the arguments are "--help" or "--version" alone, which is then
// printed on standard output; `status` is 0, or 2 when it could not be
// written.
bool printsHelpOrVersion(int argc, char** argv, const ProgramFacts& facts, int* status);

}  // namespace harvel

#endif  // HARVEL_JOB_HELP_OPTION_H_

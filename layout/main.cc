// harvel-fld: writes a harvel field-definition file from a layout table of
// columns (name, start, length, and line for records of several lines), or
// drafts one from the data itself. Messages go to standard error, the
// definition file to standard output unless -o names a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "layout/from_data.h"
#include "layout/from_layout.h"
#include "layout/options.h"
#include "layout_table/outcome.h"
#include "textio/program/help_and_version.h"
#include "textio/program/out_of_memory.h"
#include "textio/program/standard_output.h"

#ifndef HARVEL_AUTO_QUOTED
#error "HARVEL_AUTO_QUOTED tells the edition whose folder the program sits in"
#endif

namespace {

constexpr int kWritten = 0;
constexpr int kNothingWritten = 1;
constexpr int kWrongCommandLine = 2;

void say(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "harvel-fld: %s%s\n", what.c_str(), text.c_str());
}

}  // namespace

namespace {

int run(int argc, char** argv) {
  harvel::layout::Options options;
  harvel::layout::Outcome parsed = harvel::layout::parseOptions(argc, argv, &options);
  if (!parsed.ok()) {
    say("", parsed.message());
    std::fprintf(stderr, "Try 'harvel-fld --help' for more.\n");
    return kWrongCommandLine;
  }
  if (options.help || options.version) {
    const harvel::ProgramFacts facts{"harvel-fld", HARVEL_VERSION,
                                     HARVEL_AUTO_QUOTED ? "AutoQuoted edition" : "FlagQuoted edition",
                                     harvel::layout::kUsage};
    options.help ? harvel::printHelp(facts) : harvel::printVersion(facts);
    return kWritten;
  }
  std::vector<std::string> notes;
  // With the definition file on standard output, what the draft found goes
  // to standard error.
  std::ostream& report = options.output.empty() ? std::cerr : std::cout;
  const char* term = std::getenv("TERM");
  const bool styled = ::isatty(options.output.empty() ? STDERR_FILENO : STDOUT_FILENO) == 1 && term != nullptr &&
                      std::strcmp(term, "dumb") != 0;
  harvel::layout::Outcome done = options.inferName.empty()
                                     ? harvel::layout::writeFromLayout(
                                           options, HARVEL_AUTO_QUOTED ? harvel::Edition::kAutoQuoted
                                                                       : harvel::Edition::kFlagQuoted,
                                           &notes)
                                     : harvel::layout::writeFromData(options, HARVEL_AUTO_QUOTED, report, styled, &notes);
  for (const std::string& note : notes) say("note: ", note);
  if (!done.ok()) {
    say("", done.message());
    return kNothingWritten;
  }
  return kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  harvel::closeStandardOutputAtExit("harvel-fld", kNothingWritten);
  // The temporaries of the outputs go as the stack unwinds: nothing is
  // written.
  harvel::endOnOutOfMemory("harvel-fld", kNothingWritten);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    harvel::endForWantOfMemory();
  }
}

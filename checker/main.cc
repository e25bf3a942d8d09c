// harvel-check: tells what a run of a job would make of its files, and what
// in them is probably not meant. Reads the job's files, changes none.
#include <getopt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "check/check_job.h"
#include "layout_table/layout_file.h"
#include "record_types/layout_file_reader.h"
#include "record_types/layout_report.h"
#include "textio/files/file_system.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_input.h"
#include "job/command_tail.h"
#include "textio/program/help_and_version.h"
#include "textio/program/out_of_memory.h"
#include "textio/program/option_refusal.h"
#include "textio/program/standard_output.h"

#ifndef HARVEL_AUTO_QUOTED
#error "HARVEL_AUTO_QUOTED chooses the edition checked by default: 0 FlagQuoted, 1 AutoQuoted"
#endif
#ifndef HARVEL_VERSION
#define HARVEL_VERSION "unknown"
#endif

namespace {

using harvel::Edition;

constexpr Edition kBuiltEdition = HARVEL_AUTO_QUOTED ? Edition::kAutoQuoted : Edition::kFlagQuoted;
constexpr const char* kBuiltEditionName = harvel::editionName(kBuiltEdition);
// The command line could not be used, or the report could not be written.
constexpr int kUsageStatus = 3;

// The usage text, with the edition this folder's programs are built as.
std::string helpText() {
  return std::string(
             "Usage: harvel-check [OPTIONS] JOB\n"
             "       harvel-check --layout LAYOUT.toml [--records N] DATA\n"
             "Tells what a run of the job JOB would make of its files, and what in them is\n"
             "probably not meant: the files and why one cannot be opened, every field in\n"
             "words, the data's line ends, line lengths and odd bytes, and a preview of the\n"
             "first records with the output the run writes for them. JOB is taken as the\n"
             "launcher takes it (JOB, or JOB.EXT with a data extension). No file is changed\n"
             "or created.\n"
             "\n"
             "Options:\n"
             "  --records N   show the first N records in the preview (default 3, 0: none)\n"
             "  --edition E   check for the edition E, FlagQuoted or AutoQuoted\n"
             "                (default: ") +
         kBuiltEditionName +
         ", the edition of this folder)\n"
         "  --quiet       print only the problems\n"
         "  --layout L    explain what the layout file L (record types, harvel-layout(5))\n"
         "                makes of the data file DATA, read as harvel-batch reads it:\n"
         "                the records of each type, the types never seen, the lines\n"
         "                each rule skips, the lines no type takes, the lines two\n"
         "                types take, and the first N rows of each type\n"
         "  --help        print this help and exit\n"
         "  --version     print the version and exit\n"
         "\n"
         "Exit status: 0 nothing found; 1 the run would finish, but something is\n"
         "probably not what you mean; 2 the run would not finish (a file cannot be\n"
         "opened, or Error 5 or 6); 3 the command line is wrong or the report could not\n"
         "be written. Ctrl+C stops the check.\n"
         "The manual: man harvel-check; the definition file: man 5 harvel-fld.\n";
}

int usage(const std::string& problem) {
  std::cerr << "harvel-check: " << problem << "\n"
            << "Usage: harvel-check [--records N] [--edition FlagQuoted|AutoQuoted] [--quiet] JOB\n"
               "Try 'harvel-check --help' for more.\n";
  return kUsageStatus;
}

// Standard error is worth writing the problems to only when it is not where
// standard output goes already (the same terminal, or the same file).
bool sameAsStandardOutput() {
  struct stat out, err;
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// The terminal's width when standard output is one, else 0.
int terminalWidth() {
  struct winsize size {};
  if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col >= 40 ? size.ws_col : 0;
}

bool styledOutput() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) == 1 && term != nullptr && std::strcmp(term, "dumb") != 0;
}

enum LongOnly { kRecords = 256, kEdition, kQuiet, kLayout, kHelp, kVersion };

// Reads the options, found anywhere up to a "--", into `options`, and the
// words of the job's name into `job`. Gives the status to end with at once,
// or -1 to go on.
int parseCommandLine(int argc, char** argv, harvel::checker::CheckOptions* options, std::vector<std::string>* job,
                     std::string* layout) {
  static const option kLongOptions[] = {
      {"records", required_argument, nullptr, kRecords},
      {"edition", required_argument, nullptr, kEdition},
      {"quiet", no_argument, nullptr, kQuiet},
      {"layout", required_argument, nullptr, kLayout},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  const std::string help = helpText();
  const std::string versionNote = std::string("checks the ") + kBuiltEditionName + " edition by default";
  const harvel::ProgramFacts facts{"harvel-check", HARVEL_VERSION, versionNote.c_str(), help.c_str()};
  opterr = 0;
  optind = 1;
  int choice;
  while ((choice = getopt_long(argc, argv, ":", kLongOptions, nullptr)) != -1) {
    const std::string value = optarg != nullptr ? optarg : "";
    switch (choice) {
      case kHelp:
        harvel::printHelp(facts);
        return 0;
      case kVersion:
        harvel::printVersion(facts);
        return 0;
      case kQuiet:
        options->quiet = true;
        break;
      case kLayout:
        *layout = value;
        break;
      case kRecords: {
        char* end = nullptr;
        errno = 0;
        const long records = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || records < 0 || records > 1000000) {
          return usage("--records takes a whole number from 0, not '" + value + "'");
        }
        options->previewRecords = static_cast<int>(records);
        break;
      }
      case kEdition:
        if (value == "FlagQuoted") {
          options->edition = Edition::kFlagQuoted;
        } else if (value == "AutoQuoted") {
          options->edition = Edition::kAutoQuoted;
        } else {
          return usage("the edition is FlagQuoted or AutoQuoted, not '" + value + "'");
        }
        break;
      default:
        return usage(harvel::optionRefusal(choice, argv, kLongOptions));
    }
  }
  for (int i = optind; i < argc; ++i) job->emplace_back(argv[i]);
  return -1;
}

// The explanation of a layout file of record types over a data file.
int explainLayout(const std::string& layoutName, const std::vector<std::string>& data, int previewRows) {
  if (data.size() != 1) return usage("--layout explains one data file: name it after the options");
  std::string text;
  const harvel::layout::Outcome read = harvel::layout::readLayoutFile("layout file", layoutName, &text);
  if (!read.ok()) {
    std::cerr << "harvel-check: " << read.message() << "\n";
    return static_cast<int>(harvel::checker::Verdict::kWouldNotFinish);
  }
  harvel::record_types::FileLayout layout;
  std::string error;
  if (!harvel::record_types::readLayoutFile(layoutName, text, &layout, &error)) {
    std::cerr << "harvel-check: " << error << "\n";
    return static_cast<int>(harvel::checker::Verdict::kWouldNotFinish);
  }
  // LF, CR LF and CR end a line, as harvel-batch reads by default.
  harvel::LineFeedView lines(harvel::systemFileSystem());
  std::unique_ptr<harvel::TextInput> input;
  harvel::Status opened = harvel::openInputFile(lines, data.front(), &input);
  harvel::record_types::LayoutReport report;
  if (opened.ok()) opened = harvel::record_types::reportLayout(layout, *input, previewRows, &report);
  if (!opened.ok()) {
    std::cerr << "harvel-check: the data file " << data.front() << " cannot be read (failure " << opened.code() << ")\n";
    return static_cast<int>(harvel::checker::Verdict::kWouldNotFinish);
  }
  std::cout << "Layout file " << layoutName << " over " << data.front() << ":\n" << report.text;
  return static_cast<int>(report.findings ? harvel::checker::Verdict::kDoubtful : harvel::checker::Verdict::kNothingFound);
}

}  // namespace

int main(int argc, char** argv) {
  harvel::closeStandardOutputAtExit("harvel-check", kUsageStatus);
  harvel::endOnOutOfMemory("harvel-check", kUsageStatus);
  harvel::checker::CheckOptions options;
  options.edition = kBuiltEdition;
  std::vector<std::string> job;
  std::string layout;
  const int ended = parseCommandLine(argc, argv, &options, &job, &layout);
  if (ended >= 0) return ended;
  if (!layout.empty()) return explainLayout(layout, job, options.previewRecords);
  // The job's arguments as the launcher would get them: its command tail.
  std::vector<char*> arguments{argv[0]};
  for (std::string& part : job) arguments.push_back(part.data());
  const std::string tail = harvel::commandTailAsHandedOver(static_cast<int>(arguments.size()), arguments.data());
  if (harvel::withoutLeadingBlanks(tail).empty()) return usage("no job named");

  options.styled = styledOutput();
  options.width = terminalWidth();
  std::ostream* problems = sameAsStandardOutput() ? nullptr : &std::cerr;
  harvel::checker::Verdict verdict;
  try {
    verdict = harvel::checker::checkJob(tail, options, std::cout, problems);
  } catch (const std::bad_alloc&) {
    harvel::endForWantOfMemory();
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "harvel-check: the check could not be completed: " << e.what() << "\n";
    return kUsageStatus;
  }
  // A report that could not be written is told by the close-out, with
  // kUsageStatus.
  return static_cast<int>(verdict);
}

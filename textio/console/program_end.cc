// Every end of a program: normal, after a report, after a break request, or
// by an end signal (end_signals.h). Output files are written out and the
// terminal gets its settings back on each of them. Exit status: 0 finished,
// 1 a file could not be opened, 2 the failure report, 130 a break request,
// 128 + the signal number for an end signal.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "textio/console/console.h"
#include "textio/console/console_output.h"
#include "textio/files/end_signals.h"
#include "textio/files/text_file.h"

namespace harvel {
namespace {

extern "C" void onEndSignal(int signalNumber) {
  writeOutAllFilesFromSignal();
  closeConsoleFromSignal();
  _exit(128 + signalNumber);
}

void blockEndSignals() {
  const sigset_t set = endAndBreakSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

// A sign position (a blank for a number that is not negative), the digits,
// a blank.
std::string printedNumber(int value) {
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  text += ' ';
  return text;
}

}  // namespace

void installEndSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  // One handler at a time, and no break request in the middle of it.
  action.sa_mask = endAndBreakSignals();
  for (int signalNumber : kEndSignals) sigaction(signalNumber, &action, nullptr);
  // A reader that went away shows as a failed write, which ends the
  // program the ordinary way, files written out.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void endProgram(ExitStatus status) {
  // From here on the end runs once: a signal must not start a second end
  // while the files are being closed.
  blockEndSignals();
  waitForConsoleOutput();
  closeAllFiles();
  closeConsole();
  std::exit(static_cast<int>(status));
}

void reportFailure(int code, int location) {
  waitForConsoleOutput();
  std::string report = "\rError" + printedNumber(code);
  if (code < 256) report += " at pgm-ctr:" + printedNumber(location);
  writeConsoleBytes(report);
  endProgram(ExitStatus::kFailure);
}

void reportFailure(Status failure) {
  reportFailure(failure.code(), placeNumber(failure.place()));
}

}  // namespace harvel

// The console without a terminal, as scripts expect of it: messages are
// whole lines ending in LF, with no screen and so no column 80 to wrap at;
// the texts themselves are the same. The finish message and every other
// message go to standard output; the prompt, the "cannot be opened" report
// and the failure report to standard error. A line is written at its line
// end with one write, so that jobs run side by side never mix their lines.
// A typed line is read from standard input up to LF (a CR before it
// dropped); the end of the input ends the line, so a prompt at the end of
// its input takes an empty line at once.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include "textio/console/console_device.h"
#include "textio/console/line_editor.h"
#include "textio/files/full_io.h"

namespace harvel {
namespace {

// One line of standard input up to LF, at most kMaxTextLength bytes kept.
std::string readStreamLine() {
  std::string line;
  for (;;) {
    unsigned char byte;
    // Byte by byte, so that nothing after the line is taken from the input.
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || byte == '\n') break;
    if (line.size() < kMaxTextLength + 1) line.push_back(static_cast<char>(byte));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxTextLength) line.resize(kMaxTextLength);
  return line;
}

class StreamConsole final : public ConsoleDevice {
 public:
  void printText(std::string_view text) override { line_ += text; }

  void printLineEnd() override {
    line_.push_back('\n');
    write(report_ ? STDERR_FILENO : STDOUT_FILENO, line_);
    line_.clear();
    report_ = false;
  }

  void beginReport() override { report_ = true; }

  std::string promptLine(std::string_view prompt) override {
    line_ += prompt;
    line_ += "? ";
    write(STDERR_FILENO, line_);
    line_.clear();
    promptShown = 1;
    std::string typed = readStreamLine();
    report_ = true;
    printLineEnd();
    promptShown = 0;
    return typed;
  }

  void showFailureReport(std::string_view report) override {
    if (!line_.empty()) printLineEnd();
    beginReport();
    line_ += report;
    printLineEnd();
  }

  bool flush() override { return !failed_; }
  void waitUntilShown() override {}
  void discardKeys() override {}

  bool close(bool) override {
    // A message cut short still ends its line.
    if (!line_.empty()) printLineEnd();
    return !failed_;
  }

  void closeFromSignal() override {
    if (promptShown) writeAll(STDERR_FILENO, "\n", 1);
  }

  void resume() override {}

 private:
  void write(int fd, const std::string& bytes) {
    if (writeAll(fd, bytes.data(), bytes.size()) != 0) failed_ = true;
  }

  std::string line_;  // the message being printed, not yet written
  bool report_ = false;
  bool failed_ = false;
  // Standard error holds the prompt, its line not yet ended.
  volatile std::sig_atomic_t promptShown = 0;
};

StreamConsole streams;

}  // namespace

ConsoleDevice& streamConsole() { return streams; }

}  // namespace harvel

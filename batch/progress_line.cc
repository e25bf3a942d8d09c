/*
 * Keeps one line of progress on the terminal, rewriting it in place on standard error. erase does
 * nothing unless show has drawn a line since the last erase, so it may be called freely before
 * other messages.
 */
#include "batch/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "textio/files/full_io.h"

namespace harvel::batch {
namespace {

constexpr std::string_view kStartOfLine = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";

// The terminal's width, 80 when it does not say.
std::size_t terminalWidth() {
  struct winsize size {};
  // A width above 1 leaves show at least one column after its subtraction.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

}  // namespace

void writeToStandardError(std::string_view text) {
  // Standard error gone: there is nowhere left to say anything.
  (void)writeAll(STDERR_FILENO, text.data(), text.size());
}

ProgressLine::ProgressLine(bool outputOnTerminal)
    : enabled_(::isatty(STDERR_FILENO) == 1 && !outputOnTerminal) {}

void ProgressLine::show(std::string_view text) {
  if (!enabled_) return;
  std::string line(kStartOfLine);
  // One column stays free so the line does not wrap: 80 columns take 79 bytes of text.
  line += text.substr(0, terminalWidth() - 1);
  line += kEraseToEnd;
  writeToStandardError(line);
  shown_ = true;
}

void ProgressLine::erase() {
  if (!enabled_ || !shown_) return;
  std::string line(kStartOfLine);
  line += kEraseToEnd;
  writeToStandardError(line);
  shown_ = false;
}

}  // namespace harvel::batch

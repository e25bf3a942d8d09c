// The console of both programs. With a controlling terminal the screen model
// is rendered on /dev/tty and keys are read there with the line editor.
// Without one (a job run from a script) text goes to standard output as
// bytes: the wrap rule still makes its line ends, a line end is one LF, a tab
// becomes blanks, the bell is the byte 7, cursor moves and clearing are not
// shown; a typed line is read from standard input up to LF (a CR before it
// dropped, the end of the input ending the line), without echo.
#include "textio/console/console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "textio/console/break_request.h"
#include "textio/console/console_output.h"
#include "textio/console/keys.h"
#include "textio/console/line_editor.h"
#include "textio/console/screen_model.h"
#include "textio/console/terminal.h"
#include "textio/files/full_io.h"
#include "textio/files/string_item.h"

namespace harvel {
namespace {

struct Console {
  ScreenModel screen;
  bool onTerminal = false;
  std::string streamOutput;  // the fallback's bytes, not yet written
  std::string inputLine;
  std::size_t readPosition = 0;
};

Console console;

void renderOnStream(const RenderOp& op) {
  switch (op.kind) {
    case RenderKind::kShow:
      console.streamOutput.push_back(static_cast<char>(op.byte));
      return;
    case RenderKind::kLineDown:
      console.streamOutput.push_back('\n');
      return;
    case RenderKind::kBell:
      console.streamOutput.push_back('\a');
      return;
    case RenderKind::kMoveCursor:
    case RenderKind::kClear:
      return;
  }
}

void render(const RenderOp& op) {
  if (console.onTerminal) {
    renderOnTerminal(op);
  } else {
    renderOnStream(op);
  }
}

void writeByte(unsigned char byte) { writeScreenByte(console.screen, byte, render); }

bool writeStream() {
  const bool written =
      writeAll(STDOUT_FILENO, console.streamOutput.data(), console.streamOutput.size()) == 0;
  console.streamOutput.clear();
  return written;
}

// A console that cannot be written ends the program: nothing could be
// reported any more.
void flushOrEnd() {
  if (!flushConsoleOutput()) endProgram(ExitStatus::kFailure);
}

void actOnBreakRequest() {
  clearBreakRequest();
  discardConsoleKeys();
  endProgram(ExitStatus::kBreak);
}

// One line of standard input up to LF, at most 255 bytes kept.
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

std::string editTerminalLine() {
  return editLine(
      [] {
        flushOrEnd();
        return readTerminalKey();
      },
      writeByte);
}

}  // namespace

void writeConsoleBytes(std::string_view bytes) {
  for (char c : bytes) writeByte(static_cast<unsigned char>(c));
}

bool flushConsoleOutput() {
  return console.onTerminal ? flushTerminal() : writeStream();
}

void waitForConsoleOutput() {
  if (console.onTerminal) {
    drainTerminal();
  } else {
    writeStream();
  }
}

void discardConsoleKeys() {
  if (console.onTerminal) discardTerminalKeys();
}

void closeConsole() {
  if (console.onTerminal) leaveProgramMode();
}

void closeConsoleFromSignal() {
  if (console.onTerminal) leaveProgramModeFromSignal();
}

void startConsole(bool handedOver) {
  installEndSignalHandlers();
  startBreakHandling(handedOver);
  console = Console{};
  if (openTerminal()) {
    // A break handed over ends the program before the terminal is touched.
    if (breakIsRequested()) {
      console.onTerminal = true;
      actOnBreakRequest();
    }
    console.screen = enterProgramMode();
    console.onTerminal = true;
    flushOrEnd();
  }
  if (breakIsRequested()) actOnBreakRequest();
}

void printText(std::string_view text) {
  if (breakIsRequested()) actOnBreakRequest();
  writeWrappedText(console.screen, text, render);
  flushOrEnd();
}

void printLineEnd() {
  writeByte('\r');
  flushOrEnd();
}

void promptLine(std::string_view prompt) {
  writeConsoleBytes(prompt);
  writeConsoleBytes("? ");
  flushOrEnd();
  console.inputLine = console.onTerminal ? editTerminalLine() : readStreamLine();
  console.readPosition = 0;
  printLineEnd();
}

std::string takeStringItem() {
  return takeStringItemFrom(console.inputLine, console.readPosition);
}

void prepareHandOver() {
  flushConsoleOutput();
  keepBreakForNextProgram();
  closeConsole();
}

void resumeConsole() {
  if (console.onTerminal) {
    reenterProgramMode(console.screen);
    flushOrEnd();
  }
  resumeBreakHandling();
}

}  // namespace harvel

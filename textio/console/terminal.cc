// The escape sequences the console sends, all of them:
//
//   ESC [ 6 n          ask where the cursor is; the terminal answers
//                      ESC [ row ; column R
//   ESC [ row ; col H  put the cursor at a line and column (1-based)
//   ESC [ H ESC [ 2 J  cursor home, clear the screen
//   ESC [ 1 ; 24 r     scroll region of the window's 24 lines (only on a
//                      terminal taller than the window)
//   ESC [ r            scroll region back to the whole screen
//   ESC [ n S          scroll the screen up n lines (a start below the window)
//   CR LF              column 1 of the next line; at the window's last line
//                      the window scrolls up
//   BEL                the bell
//
// Everything else written is the UTF-8 text of one-cell glyphs. The
// terminal's own line wrap is never used: the model moves to the next line
// itself when a line is full.
#include "textio/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <string>

#include "textio/console/glyphs.h"
#include "textio/console/keys.h"
#include "textio/files/full_io.h"

namespace harvel {
namespace {

constexpr unsigned char kBreakCharacter = 0x1c;  // Ctrl+backslash
constexpr int kCursorQueryTimeoutMs = 500;

int terminalFd = -1;
termios savedSettings{};
bool settingsSaved = false;
volatile std::sig_atomic_t inProgramMode = 0;
volatile std::sig_atomic_t scrollRegionSet = 0;
// The cursor as rendered, for putting it back after the scroll region is
// lifted (also from a signal handler).
volatile std::sig_atomic_t cursorRow = 1;
volatile std::sig_atomic_t cursorColumn = 1;
int renderedLineWidth = 80;

std::string output;
std::deque<unsigned char> typedAhead;  // read from the terminal, not yet used
KeyDecoder keyDecoder;

// Writes all of `bytes`; async-signal-safe.
bool writeToTerminal(const char* bytes, std::size_t length) {
  return writeAll(terminalFd, bytes, length) == 0;
}

// Formats ESC [ row ; column H into `buffer` (at least 16 bytes) without
// the library; async-signal-safe.
std::size_t formatCursorMove(char* buffer, int row, int column) {
  std::size_t length = 0;
  auto putNumber = [&](int value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 11);
    while (count > 0) buffer[length++] = digits[--count];
  };
  buffer[length++] = '\x1b';
  buffer[length++] = '[';
  putNumber(row);
  buffer[length++] = ';';
  putNumber(column);
  buffer[length++] = 'H';
  return length;
}

void appendCursorMove(int row, int column) {
  char buffer[32];
  output.append(buffer, formatCursorMove(buffer, row, column));
  cursorRow = row;
  cursorColumn = column;
}

void liftScrollRegion() {
  if (!scrollRegionSet) return;
  // Lifting the region sends the cursor home; it goes back where it was.
  char buffer[48] = "\x1b[r";
  const std::size_t length = 3 + formatCursorMove(buffer + 3, cursorRow, cursorColumn);
  writeToTerminal(buffer, length);
  scrollRegionSet = 0;
}

bool applyProgramSettings() {
  if (!settingsSaved) {
    if (::tcgetattr(terminalFd, &savedSettings) != 0) return false;
    settingsSaved = true;
  }
  termios settings = savedSettings;
  settings.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  // The break character sends SIGINT; NOFLSH keeps the keys typed so far.
  settings.c_lflag |= ISIG | NOFLSH;
  settings.c_cc[VINTR] = kBreakCharacter;
  settings.c_cc[VQUIT] = _POSIX_VDISABLE;
  settings.c_cc[VSUSP] = _POSIX_VDISABLE;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  // TCSANOW: keys typed ahead must not be thrown away.
  if (::tcsetattr(terminalFd, TCSANOW, &settings) != 0) return false;
  inProgramMode = 1;
  return true;
}

// One byte from the terminal itself, waiting at most timeoutMs (-1: no limit).
int readDeviceByte(int timeoutMs) {
  for (;;) {
    pollfd poller{terminalFd, POLLIN, 0};
    const int ready = ::poll(&poller, 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kNoMoreBytes;
    }
    if (ready == 0) return kNoMoreBytes;
    unsigned char byte;
    const ssize_t got = ::read(terminalFd, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kNoMoreBytes;  // hung up
  }
}

int nextByte(int timeoutMs) {
  if (!typedAhead.empty()) {
    const unsigned char byte = typedAhead.front();
    typedAhead.pop_front();
    return byte;
  }
  return readDeviceByte(timeoutMs);
}

// No screen has a line or column number of more digits; a longer run of
// digits is keys typed ahead, and is never taken as a number.
constexpr std::size_t kMaxReportDigits = 5;

// True while `bytes` can still grow into ESC [ digits ; digits R.
bool couldBeCursorReport(const std::string& bytes, bool* complete) {
  *complete = false;
  if (bytes.empty()) return true;
  if (bytes[0] != '\x1b') return false;
  if (bytes.size() >= 2 && bytes[1] != '[') return false;
  int part = 0;  // 0: row digits, 1: column digits
  std::size_t digits = 0;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (++digits > kMaxReportDigits) return false;
    } else if (c == ';' && part == 0 && digits > 0) {
      part = 1;
      digits = 0;
    } else if (c == 'R' && part == 1 && digits > 0 && i + 1 == bytes.size()) {
      *complete = true;
    } else {
      return false;
    }
  }
  return true;
}

// Asks the terminal where the cursor is. Every other byte that comes in
// meanwhile is a key typed ahead and is kept in order.
bool queryCursor(int* row, int* column) {
  if (!writeToTerminal("\x1b[6n", 4)) return false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kCursorQueryTimeoutMs);
  std::string candidate;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int byte = left.count() <= 0 ? kNoMoreBytes : readDeviceByte(int(left.count()));
    if (byte == kNoMoreBytes) {
      typedAhead.insert(typedAhead.end(), candidate.begin(), candidate.end());
      return false;
    }
    candidate.push_back(static_cast<char>(byte));
    bool complete = false;
    if (couldBeCursorReport(candidate, &complete)) {
      if (!complete) continue;
      const std::size_t semicolon = candidate.find(';');
      *row = std::stoi(candidate.substr(2, semicolon - 2));
      *column = std::stoi(candidate.substr(semicolon + 1));
      return true;
    }
    // Not the answer: all but the last byte are keys; the last byte may
    // start the answer.
    const char last = candidate.back();
    candidate.pop_back();
    typedAhead.insert(typedAhead.end(), candidate.begin(), candidate.end());
    candidate.clear();
    if (last == '\x1b') {
      candidate.push_back(last);
    } else {
      typedAhead.push_back(static_cast<unsigned char>(last));
    }
  }
}

void screenSize(int* lines, int* columns) {
  winsize size{};
  if (::ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *lines = size.ws_row;
    *columns = size.ws_col;
  } else {
    *lines = kWindowLines;
    *columns = 80;
  }
}

// Sets the window up on a terminal of `lines` lines with the cursor at
// (row, column) of the model.
void setUpWindow(int lines, int row, int column) {
  if (lines > kWindowLines) {
    output.append("\x1b[1;" + std::to_string(kWindowLines) + "r");
    scrollRegionSet = 1;
  }
  appendCursorMove(row, column);
}

}  // namespace

bool openTerminal() {
  if (terminalFd >= 0) return true;
  terminalFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return terminalFd >= 0;
}

ScreenModel enterProgramMode() {
  ScreenModel model;
  applyProgramSettings();
  int lines = 0;
  int columns = 0;
  screenSize(&lines, &columns);
  model.lineWidth = columns < 80 ? 40 : 80;
  model.windowLines = lines < kWindowLines ? lines : kWindowLines;
  renderedLineWidth = model.lineWidth;

  int row = 0;
  int column = 0;
  if (!queryCursor(&row, &column)) {
    // No answer: start at column 1 of the window's last line.
    output.append("\r");
    model.row = model.windowLines;
    model.column = 1;
    cursorRow = model.row;
    cursorColumn = 1;
    return model;
  }
  if (row > model.windowLines) {
    output.append("\x1b[" + std::to_string(row - model.windowLines) + "S");
    row = model.windowLines;
  }
  // A cursor beyond the model's last column goes on at the start of the
  // next line.
  const bool lineDownFirst = column > model.lineWidth;
  if (lineDownFirst) column = 1;
  model.row = row;
  model.column = column;
  setUpWindow(lines, row, column);
  if (lineDownFirst) {
    writeScreenByte(model, '\r', renderOnTerminal);
  }
  return model;
}

void reenterProgramMode(const ScreenModel& model) {
  applyProgramSettings();
  int lines = 0;
  int columns = 0;
  screenSize(&lines, &columns);
  setUpWindow(lines, model.row, model.column);
}

void leaveProgramMode() {
  flushTerminal();
  leaveProgramModeFromSignal();
}

void leaveProgramModeFromSignal() {
  if (!inProgramMode) return;
  liftScrollRegion();
  ::tcsetattr(terminalFd, TCSANOW, &savedSettings);
  inProgramMode = 0;
}

void renderOnTerminal(const RenderOp& op) {
  switch (op.kind) {
    case RenderKind::kShow: {
      const std::string_view glyph = glyphFor(op.byte);
      output.append(glyph);
      cursorRow = op.row;
      cursorColumn = op.column + 1;
      // A terminal may give a symbol another width than one cell; the
      // cursor is put where the model has it, whatever the terminal did.
      if (glyph.size() > 1 && op.column < renderedLineWidth) appendCursorMove(op.row, op.column + 1);
      return;
    }
    case RenderKind::kLineDown:
      output.append("\r\n");
      cursorRow = op.row;
      cursorColumn = op.column;
      return;
    case RenderKind::kMoveCursor:
      appendCursorMove(op.row, op.column);
      return;
    case RenderKind::kClear:
      output.append("\x1b[H\x1b[2J");
      cursorRow = 1;
      cursorColumn = 1;
      return;
    case RenderKind::kBell:
      output.push_back('\a');
      return;
  }
}

bool flushTerminal() {
  if (output.empty()) return true;
  const bool written = writeToTerminal(output.data(), output.size());
  output.clear();
  return written;
}

void drainTerminal() {
  flushTerminal();
  if (terminalFd >= 0) ::tcdrain(terminalFd);
}

int readTerminalKey() {
  return decodeKey(keyDecoder, nextByte);
}

void discardTerminalKeys() {
  typedAhead.clear();
  keyDecoder = KeyDecoder{};
  if (terminalFd >= 0) ::tcflush(terminalFd, TCIFLUSH);
}

}  // namespace harvel

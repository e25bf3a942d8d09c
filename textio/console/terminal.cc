// The terminal contract. What the console sends, all of it:
//
//   kCursorQuery   ESC [ 6 n      where is the cursor? The terminal answers
//                                 ESC [ row ; column R (keys.h reads it)
//   kLineDown      CR LF          column 1 of the next line; at the bottom
//                                 line the terminal scrolls
//   kLineStart     CR             column 1 of the line (then as many LF as
//                                 the model's line takes terminal lines)
//   kClearScreen   ESC [ H ESC [ 2 J   cursor home, clear the screen
//   kCursorHome    ESC [ H        line 1, column 1
//                  ESC [ n A      cursor up n lines
//                  ESC [ n B      cursor down n lines
//                  ESC [ n G      cursor to column n of its line
//   kBell          BEL            the bell
//
// Everything else written is the UTF-8 text of one-cell glyphs. The model
// moves to the next line itself when its line is full; only on a terminal
// narrower than the model's line does the terminal's own wrap carry one line
// of the model over several of its lines. Cursor moves go up and down by a
// count of lines and to a column by its number, so the display stays right
// even when the terminal never said on which line the cursor stood.
#include "textio/console/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "textio/console/glyphs.h"
#include "textio/console/keys.h"
#include "textio/files/full_io.h"

namespace harvel {
namespace {

constexpr std::string_view kCursorQuery = "\x1b[6n";
constexpr std::string_view kLineDown = "\r\n";
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";
constexpr char kCursorUp = 'A';      // ESC [ n A
constexpr char kCursorDown = 'B';    // ESC [ n B
constexpr char kCursorColumn = 'G';  // ESC [ n G
constexpr char kBell = '\a';

constexpr unsigned char kBreakCharacter = 0x1c;  // Ctrl+backslash
constexpr unsigned char kStopCharacter = 0x03;   // Ctrl+C
// How long the start waits for the answer to the position query.
constexpr int kCursorQueryTimeoutMs = 500;
// How long after the query an answer may still come; the end of the
// program waits for it until then, so the shell never reads it.
constexpr int kLateAnswerMs = 1500;
// The console's state at the hand-over, for the program that takes over
// the same process: "pid row column lineWidth pending sentMs", where
// pending tells that the position query is still unanswered and sentMs is
// when it was sent, on the steady clock, which an exec keeps.
constexpr const char* kHandOverVariable = "HARVEL_CONSOLE_HANDED_OVER";

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

termios savedSettings{};
termios programSettings{};
bool settingsSaved = false;
volatile std::sig_atomic_t inProgramMode = 0;
// The terminal column of the cursor as rendered, for the fresh line at the
// end (also from a signal handler).
volatile std::sig_atomic_t cursorColumn = 1;
volatile std::sig_atomic_t resized = 0;

// Where the model's cells are on the terminal. A line of the model is one
// line of the terminal, or on a terminal narrower than the model's line
// several, wrapped by the terminal itself, so that a terminal that rewraps
// its lines on a resize keeps them in step. Moves are counted in terminal
// lines from the cursor's own cell.
struct Layout {
  int columns = 80;           // the terminal's
  int row = 1;                // the model's line of the cursor as rendered
  int column = 1;             // the model's column of the cursor as rendered
  bool wrapPending = false;   // written at the terminal's last column
  std::vector<int> widest;    // per model line: the last column shown on it

  int partOf(int modelColumn) const { return (modelColumn - 1) / columns; }
  int terminalColumnOf(int modelColumn) const { return (modelColumn - 1) % columns + 1; }
  int height(int modelRow) const {
    const int width = modelRow < static_cast<int>(widest.size()) ? widest[modelRow] : 0;
    return width <= 1 ? 1 : partOf(width) + 1;
  }
  // The terminal line and column of the cursor, as parts of its model line.
  int cursorPart() const { return wrapPending ? partOf(column - 1) : partOf(column); }
  int cursorTerminalColumn() const { return wrapPending ? columns : terminalColumnOf(column); }

  void widen(int modelRow, int modelColumn) {
    if (modelRow >= static_cast<int>(widest.size())) widest.resize(modelRow + 1, 0);
    if (widest[modelRow] < modelColumn) widest[modelRow] = modelColumn;
  }
  // The window scrolled up one model line.
  void scroll() {
    if (widest.size() > 1) widest.erase(widest.begin() + 1);
  }
};

Layout layout;
int renderedLineWidth = 80;

bool queryUnanswered = false;
std::chrono::steady_clock::time_point queryTime;

std::string output;
std::deque<unsigned char> typedAhead;  // read from the terminal, not yet used
KeyDecoder keyDecoder;

// Writes all of `bytes`; async-signal-safe.
bool writeToTerminal(std::string_view bytes) { return writeAll(kOutput, bytes.data(), bytes.size()) == 0; }

void appendSequence(int count, char final) {
  output += "\x1b[";
  output += std::to_string(count);
  output.push_back(final);
}

void setCursor(int row, int column) {
  layout.row = row;
  layout.column = column;
  layout.wrapPending = false;
  cursorColumn = layout.cursorTerminalColumn();
}

// Terminal lines from the cursor down to the model's (row, column); negative
// when that is above.
int linesDownTo(int row, int column) {
  const int from = layout.row;
  if (row == from) return layout.partOf(column) - layout.cursorPart();
  if (row > from) {
    int lines = layout.height(from) - layout.cursorPart() + layout.partOf(column);
    for (int between = from + 1; between < row; ++between) lines += layout.height(between);
    return lines;
  }
  int lines = layout.cursorPart() + layout.height(row) - layout.partOf(column);
  for (int between = row + 1; between < from; ++between) lines += layout.height(between);
  return -lines;
}

// Puts the cursor at the model's (row, column): up or down by lines from
// where it stands, then to the column.
void appendCursorMove(int row, int column) {
  const int down = linesDownTo(row, column);
  if (down < 0) appendSequence(-down, kCursorUp);
  if (down > 0) appendSequence(down, kCursorDown);
  appendSequence(layout.terminalColumnOf(column), kCursorColumn);
  setCursor(row, column);
}

// A resize is taken at the next output: the terminal has rewrapped its
// lines to the new width meanwhile.
void takeResize() {
  if (!resized) return;
  resized = 0;
  winsize size{};
  if (::ioctl(kInput, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) layout.columns = size.ws_col;
  layout.wrapPending = false;
}

extern "C" void onResize(int) { resized = 1; }

bool isForeground() {
  const pid_t foreground = ::tcgetpgrp(kInput);
  return foreground != -1 && foreground == ::getpgrp();
}

// From the main flow or a handler: the program's settings, when the
// process has the terminal.
void applyProgramSettings() {
  if (isForeground()) ::tcsetattr(kInput, TCSANOW, &programSettings);
}

// A stop from outside (SIGTSTP): the settings go back to the shell, the
// process stops, and on the continue takes its mode again.
extern "C" void onStop(int) {
  const int savedErrno = errno;
  if (inProgramMode) ::tcsetattr(kInput, TCSANOW, &savedSettings);
  ::raise(SIGSTOP);
  if (inProgramMode) applyProgramSettings();
  errno = savedErrno;
}

// A continue after SIGSTOP, which no handler sees: the shell has meanwhile
// put its own settings on the terminal.
extern "C" void onContinue(int) {
  const int savedErrno = errno;
  if (inProgramMode) applyProgramSettings();
  errno = savedErrno;
}

void installSuspendHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = onStop;
  ::sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = onContinue;
  ::sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = onResize;
  ::sigaction(SIGWINCH, &action, nullptr);
}

bool startProgramMode() {
  if (!settingsSaved) {
    if (::tcgetattr(kInput, &savedSettings) != 0) return false;
    settingsSaved = true;
    termios settings = savedSettings;
    settings.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    // The break character sends SIGINT; NOFLSH keeps the keys typed so far.
    settings.c_lflag |= ISIG | NOFLSH;
    settings.c_cc[VINTR] = kBreakCharacter;
    settings.c_cc[VQUIT] = kStopCharacter;
    settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    programSettings = settings;
  }
  installSuspendHandlers();
  // TCSANOW: keys typed ahead must not be thrown away.
  if (::tcsetattr(kInput, TCSANOW, &programSettings) != 0) return false;
  inProgramMode = 1;
  return true;
}

// One byte from the terminal itself, waiting at most timeoutMs (-1: no limit).
int readDeviceByte(int timeoutMs) {
  for (;;) {
    pollfd poller{kInput, POLLIN, 0};
    const int ready = ::poll(&poller, 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kNoMoreBytes;
    }
    if (ready == 0) return kNoMoreBytes;
    unsigned char byte;
    const ssize_t got = ::read(kInput, &byte, 1);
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

// Keys that came in before the program's mode was on went through the
// terminal's ordinary settings, which made Enter a line feed.
void takeKeysTypedBefore() {
  for (int byte; (byte = readDeviceByte(0)) != kNoMoreBytes;) {
    typedAhead.push_back(byte == '\n' ? '\r' : static_cast<unsigned char>(byte));
  }
}

int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// Reads until the answer to the position query or the deadline. Every other
// byte that comes in meanwhile is a key typed ahead and is kept in order.
bool awaitCursorAnswer(std::chrono::steady_clock::time_point deadline, int* row, int* column) {
  std::string candidate;
  for (;;) {
    const int left = millisecondsLeft(deadline);
    const int byte = left == 0 ? kNoMoreBytes : readDeviceByte(left);
    if (byte == kNoMoreBytes) {
      typedAhead.insert(typedAhead.end(), candidate.begin(), candidate.end());
      return false;
    }
    candidate.push_back(static_cast<char>(byte));
    switch (matchCursorReport(candidate, row, column)) {
      case CursorReport::kWhole:
        queryUnanswered = false;
        return true;
      case CursorReport::kSoFar:
        continue;
      case CursorReport::kNo:
        break;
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

bool queryCursor(int* row, int* column) {
  if (!writeToTerminal(kCursorQuery)) return false;
  queryUnanswered = true;
  queryTime = std::chrono::steady_clock::now();
  return awaitCursorAnswer(queryTime + std::chrono::milliseconds(kCursorQueryTimeoutMs), row,
                           column);
}

struct HandedOver {
  int row = 0;
  int column = 0;
  int lineWidth = 0;
  bool queryPending = false;
  std::chrono::steady_clock::time_point querySent;
};

// The state the program before this one left at its hand-over, taken once:
// only in the same process (an exec keeps its id), never from an
// environment that merely holds the name.
bool takeHandedOver(HandedOver* state) {
  const char* text = std::getenv(kHandOverVariable);
  if (text == nullptr) return false;
  long long pid = 0;
  int pending = 0;
  long long sentMs = 0;
  const int fields = std::sscanf(text, "%lld %d %d %d %d %lld", &pid, &state->row, &state->column,
                                 &state->lineWidth, &pending, &sentMs);
  ::unsetenv(kHandOverVariable);
  if (fields != 6 || pid != ::getpid() || state->row < 1 || state->column < 1 ||
      (state->lineWidth != 40 && state->lineWidth != 80)) {
    return false;
  }
  state->queryPending = pending != 0;
  state->querySent = std::chrono::steady_clock::time_point(std::chrono::milliseconds(sentMs));
  return true;
}

// Waits for the answer to a query still on its way, so that the shell
// never reads it; a program that already has the answer does not wait.
void awaitLateAnswer() {
  if (!queryUnanswered || keyDecoder.cursorReportsSkipped != 0) return;
  int row = 0;
  int column = 0;
  awaitCursorAnswer(queryTime + std::chrono::milliseconds(kLateAnswerMs), &row, &column);
}

void screenSize(int* lines, int* columns) {
  winsize size{};
  if (::ioctl(kInput, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *lines = size.ws_row;
    *columns = size.ws_col;
  } else {
    *lines = kWindowLines;
    *columns = 80;
  }
}

}  // namespace

bool terminalIsConsole() {
  if (!::isatty(kInput) || !::isatty(kOutput)) return false;
  struct stat input;
  struct stat shown;
  if (::fstat(kInput, &input) != 0 || ::fstat(kOutput, &shown) != 0) return false;
  return input.st_rdev == shown.st_rdev && isForeground();
}

ScreenModel enterProgramMode() {
  ScreenModel model;
  startProgramMode();
  takeKeysTypedBefore();
  int lines = 0;
  int columns = 0;
  screenSize(&lines, &columns);
  model.lineWidth = columns < 80 ? 40 : 80;
  model.windowLines = lines;
  renderedLineWidth = model.lineWidth;
  layout = Layout{};
  layout.columns = columns;

  int row = 0;
  int column = 0;
  HandedOver handedOver;
  if (takeHandedOver(&handedOver)) {
    // The console carries on where the program before left it, with its
    // query: no second query, whose answer could not be told from the
    // first one's, and no second wait.
    model.lineWidth = handedOver.lineWidth;
    renderedLineWidth = model.lineWidth;
    row = handedOver.row;
    column = handedOver.column;
    queryUnanswered = handedOver.queryPending;
    queryTime = handedOver.querySent;
  } else if (!queryCursor(&row, &column)) {
    // No answer: column 1 of the last line is taken; the moves are relative,
    // so the display stays right whichever line it really is.
    output.append(kLineStart);
    model.row = model.windowLines;
    model.column = 1;
    setCursor(model.row, 1);
    return model;
  }
  if (row < 1) row = 1;
  if (row > model.windowLines) row = model.windowLines;
  if (column < 1) column = 1;
  model.row = row;
  // A cursor beyond the model's last column goes on at the start of the
  // next line.
  const bool lineDownFirst = column > model.lineWidth;
  model.column = lineDownFirst ? model.lineWidth : column;
  setCursor(row, model.column);
  layout.widen(row, model.column - 1);  // what the shell left on the line
  if (lineDownFirst) writeScreenByte(model, control::kCarriageReturn, renderOnTerminal);
  return model;
}

void reenterProgramMode() {
  ::unsetenv(kHandOverVariable);
  startProgramMode();
}

void handOverProgramMode(const ScreenModel& model) {
  if (!inProgramMode) return;
  flushTerminal();
  const bool pending = queryUnanswered && keyDecoder.cursorReportsSkipped == 0;
  const long long sentMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(queryTime.time_since_epoch()).count();
  const std::string state = std::to_string(::getpid()) + ' ' + std::to_string(model.row) + ' ' +
                            std::to_string(model.column) + ' ' + std::to_string(model.lineWidth) +
                            ' ' + (pending ? '1' : '0') + ' ' + std::to_string(sentMs);
  ::setenv(kHandOverVariable, state.c_str(), 1);
  ::tcsetattr(kInput, TCSANOW, &savedSettings);
  inProgramMode = 0;
}

void endHandedOverQuery() {
  HandedOver handedOver;
  if (!takeHandedOver(&handedOver) || !handedOver.queryPending) return;
  if (!startProgramMode()) return;
  queryUnanswered = true;
  queryTime = handedOver.querySent;
  awaitLateAnswer();
  ::tcsetattr(kInput, TCSANOW, &savedSettings);
  inProgramMode = 0;
}

void useStopKey(bool on) {
  if (!settingsSaved) return;
  programSettings.c_cc[VQUIT] = on ? kStopCharacter : _POSIX_VDISABLE;
  if (inProgramMode) applyProgramSettings();
}

void leaveProgramMode(bool freshLine) {
  if (!inProgramMode) return;
  if (freshLine && cursorColumn != 1) output.append(kLineDown);
  flushTerminal();
  awaitLateAnswer();
  ::tcsetattr(kInput, TCSANOW, &savedSettings);
  inProgramMode = 0;
}

void leaveProgramModeFromSignal() {
  if (!inProgramMode) return;
  if (cursorColumn != 1) writeToTerminal(kLineDown);
  ::tcsetattr(kInput, TCSANOW, &savedSettings);
  inProgramMode = 0;
}

void renderOnTerminal(const RenderOp& op) {
  takeResize();
  switch (op.kind) {
    case RenderKind::kShow: {
      const std::string_view glyph = glyphFor(op.byte);
      output.append(glyph);
      layout.widen(op.row, op.column);
      const bool lastTerminalColumn = layout.terminalColumnOf(op.column) == layout.columns;
      setCursor(op.row, op.column + 1);
      if (lastTerminalColumn) {
        // The terminal wraps at the next byte it shows.
        layout.wrapPending = true;
        cursorColumn = layout.columns;
      } else if (glyph.size() > 1 && op.column < renderedLineWidth) {
        // A terminal may give a symbol another width than one cell; the
        // cursor is put where the model has it, whatever the terminal did.
        appendSequence(layout.terminalColumnOf(op.column + 1), kCursorColumn);
      }
      return;
    }
    case RenderKind::kLineDown: {
      // Past the terminal lines that the cursor's model line still takes.
      const int lines = layout.height(layout.row) - layout.cursorPart();
      output.append(kLineStart);
      for (int i = 0; i < lines; ++i) output.push_back('\n');
      if (op.row == layout.row) layout.scroll();  // the window scrolled
      setCursor(op.row, op.column);
      return;
    }
    case RenderKind::kMoveCursor:
      if (op.row == 1 && op.column == 1 && op.byte == control::kHome) {
        output.append(kCursorHome);
        setCursor(1, 1);
      } else {
        appendCursorMove(op.row, op.column);
      }
      return;
    case RenderKind::kClear:
      output.append(kClearScreen);
      layout.widest.clear();
      setCursor(1, 1);
      return;
    case RenderKind::kBell:
      output.push_back(kBell);
      return;
  }
}

bool flushTerminal() {
  if (output.empty()) return true;
  const bool written = writeToTerminal(output);
  output.clear();
  return written;
}

void drainTerminal() {
  flushTerminal();
  ::tcdrain(kOutput);
}

int readTerminalKey() {
  return decodeKey(keyDecoder, nextByte);
}

void discardTerminalKeys() {
  typedAhead.clear();
  const int skipped = keyDecoder.cursorReportsSkipped;
  keyDecoder = KeyDecoder{};
  keyDecoder.cursorReportsSkipped = skipped;
  ::tcflush(kInput, TCIFLUSH);
}

}  // namespace harvel

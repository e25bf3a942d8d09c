// The terminal as the console's screen and keyboard: whether it is the
// console at all, its mode while a program runs, the rendering of the screen
// model's operations on it and the keys typed at it.
//
// The terminal is the console only when standard input and standard output
// are both the terminal and the process is in its foreground; nothing here
// is done otherwise (console.cc then uses the streams).
//
// While a program runs the terminal echoes nothing and delivers every byte at
// once, so keys typed ahead wait unechoed, in order, for the line editor.
// Keys typed before that mode was on were read the terminal's ordinary way:
// their line feed is taken as the Enter it was. The break key is Ctrl+\ (it
// sends SIGINT). While a line is typed Ctrl+C is an ordinary key; at every
// other time it ends the program (it sends SIGQUIT, which the program end
// tells apart from a SIGQUIT sent from outside). A stop from outside gives
// the terminal its settings back for the shell, and a continue takes the
// program's mode again. Every end of the program gives the terminal its
// settings back and leaves the cursor at the start of a line.
//
// The window is the terminal's own height: text goes on where the shell left
// the cursor and scrolls at the real bottom.
#ifndef HARVEL_TEXTIO_CONSOLE_TERMINAL_H_
#define HARVEL_TEXTIO_CONSOLE_TERMINAL_H_

#include "textio/console/screen_model.h"

namespace harvel {

// Whether the terminal is this process's console (see above). Looks at the
// standard descriptors only: opens nothing, changes nothing, asks nothing.
bool terminalIsConsole();

// Puts the terminal into the program's mode (saving its settings the first
// time). Returns the screen model that starts at the real cursor: asked of
// the terminal, with a short timeout after which column 1 of the last line
// is taken. Keys typed before the answer are kept for the line editor.
// After a hand-over in the same process (handOverProgramMode) nothing is
// asked: the model and the query still on its way carry on.
ScreenModel enterProgramMode();
// The same after a failed hand-over: the model carries on where it was.
void reenterProgramMode();
// The hand-over to the program that takes this process's place: settings
// as they were found, and the model's cursor, line width and unanswered
// query left for that program, which takes the late answer itself, so
// nothing here waits for it.
void handOverProgramMode(const ScreenModel& model);
// For a program that ends before it takes the terminal after a hand-over:
// the late answer to the query handed over is waited for and taken, so
// that it never reaches the shell.
void endHandedOverQuery();

// Ctrl+C as the stop key (on) or as an ordinary key (off, while a line is
// typed).
void useStopKey(bool on);

// Settings as they were found, at the end of a program. `freshLine`: the
// cursor goes to the start of the next line first when it is not at
// column 1. An answer to the position query that is still on its way is
// waited for and taken, so that it never reaches the shell.
void leaveProgramMode(bool freshLine);
// The same for a handler of a terminating signal: async-signal-safe, no wait.
void leaveProgramModeFromSignal();

// Renders one operation of the screen model (collected until flushTerminal).
void renderOnTerminal(const RenderOp& op);
// Hands the collected output to the terminal; false when that fails.
bool flushTerminal();
// Waits until the terminal has taken all output (the bell included).
void drainTerminal();

// The next key (keys.h), waiting as long as it takes; kNoMoreBytes when
// the terminal gives no more input.
int readTerminalKey();
// Throws away every key typed and not yet read.
void discardTerminalKeys();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_TERMINAL_H_

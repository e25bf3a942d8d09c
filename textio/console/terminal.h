// The controlling terminal as the console's screen and keyboard: its mode
// while a program runs, the window of the screen model on it, the rendering
// of the model's operations and the keys typed at it.
//
// While a program runs the terminal echoes nothing and delivers every byte at
// once, so keys typed ahead wait unechoed, in order, for the line editor.
// Ctrl+C is an ordinary key then; the break key is Ctrl+\ (the terminal's
// interrupt character while the program runs, which sends SIGINT). The quit
// and suspend characters are switched off, so the terminal is never left in
// this mode behind a stopped or dumped program. Every end of the program
// gives the terminal its settings back.
//
// The window of 24 lines is the terminal's top 24 lines. On a taller terminal
// the lines below the window are left alone: scrolling is kept to the window
// by a scroll region, and a program that starts below the window first
// scrolls the screen up so that its line becomes the window's last. On a
// shorter terminal the window is as tall as the terminal.
#ifndef HARVEL_TEXTIO_CONSOLE_TERMINAL_H_
#define HARVEL_TEXTIO_CONSOLE_TERMINAL_H_

#include <string_view>

#include "textio/console/screen_model.h"

namespace harvel {

// Opens /dev/tty. False when the process has no controlling terminal.
bool openTerminal();

// Puts the terminal into the program's mode (saving its settings the first
// time) and sets up the window. Returns the screen model that starts at the
// real cursor: asked of the terminal, with a short timeout after which
// column 1 of the window's last line is taken. Keys typed before the answer
// are kept for the line editor.
ScreenModel enterProgramMode();
// The same after a failed hand-over: the model carries on where it was.
void reenterProgramMode(const ScreenModel& model);

// Settings as they were found; the scroll region is lifted and the cursor
// stays where the model has it.
void leaveProgramMode();
// The same for a handler of a terminating signal: async-signal-safe.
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

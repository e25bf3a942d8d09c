// What the program end needs of the console: its writer, its output and the
// terminal's settings. Used by console.cc and program_end.cc only.
#ifndef HARVEL_TEXTIO_CONSOLE_CONSOLE_OUTPUT_H_
#define HARVEL_TEXTIO_CONSOLE_CONSOLE_OUTPUT_H_

#include <string_view>

namespace harvel {

// Bytes through the screen writer, no wrap rule, no look at a break request.
void writeConsoleBytes(std::string_view bytes);
// Hands the console output on; false when the console cannot be written.
bool flushConsoleOutput();
// Waits until the console has shown everything, bell tones included.
void waitForConsoleOutput();
// Throws away the keys typed ahead.
void discardConsoleKeys();
// Gives the terminal its settings back.
void closeConsole();
// The same from a handler of a terminating signal.
void closeConsoleFromSignal();

// Installs the handlers of the end signals (and lets a closed pipe show
// up as a failed write).
void installEndSignalHandlers();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_CONSOLE_OUTPUT_H_

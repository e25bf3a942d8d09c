// What the program end needs of the console: the device chosen at the start
// and the handlers of the signals that end a program. Used by console.cc,
// program_end.cc and out_of_memory.cc only.
#ifndef HARVEL_TEXTIO_CONSOLE_CONSOLE_OUTPUT_H_
#define HARVEL_TEXTIO_CONSOLE_CONSOLE_OUTPUT_H_

#include "textio/console/console_device.h"

namespace harvel {

// The device the console uses (the streams until the console has started).
ConsoleDevice& activeConsole();

// Installs the handlers of the signals that end a program (and lets a
// closed pipe show up as a failed write).
void installEndSignalHandlers();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_CONSOLE_OUTPUT_H_

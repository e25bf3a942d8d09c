// The break request: SIGINT, whoever sends it (at the keyboard the break key
// Ctrl+\). Its handler only sets a flag; the program acts on it at fixed
// points. A request still pending when one program hands the console over
// to the next stays pending across exec as a blocked SIGINT.
#ifndef HARVEL_TEXTIO_CONSOLE_BREAK_REQUEST_H_
#define HARVEL_TEXTIO_CONSOLE_BREAK_REQUEST_H_

namespace harvel {

// Installs the handler. `keepPending`: a SIGINT left pending by the program
// that handed over becomes a break request; otherwise it is thrown away.
void startBreakHandling(bool keepPending);

bool breakIsRequested();
void clearBreakRequest();

// Before exec: blocks SIGINT and, when a break is requested, leaves a SIGINT
// pending for the next program.
void keepBreakForNextProgram();
// After a failed exec: the handler takes SIGINT again (a pending one too).
void resumeBreakHandling();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_BREAK_REQUEST_H_

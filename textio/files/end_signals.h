// The signals that can end a program before its time, in one place. An end
// signal's handler (installed by the console's program end) writes the
// output files out, gives the terminal its settings back and ends the
// process. The break signal only records a request that the program acts on
// at fixed points.
//
// While output moves from a buffer to the operating system, and while the
// program ends, all of them are held back, so no handler runs in between
// and writes the same bytes a second time.
#ifndef HARVEL_TEXTIO_FILES_END_SIGNALS_H_
#define HARVEL_TEXTIO_FILES_END_SIGNALS_H_

#include <signal.h>

namespace harvel {

// Every signal whose default action ends the process and that can come from
// outside at any time; the program's own faults (SIGSEGV and the like) are
// left to their default.
inline constexpr int kEndSignals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                      SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
inline constexpr int kBreakSignal = SIGINT;

// The end signals and the break signal.
sigset_t endAndBreakSignals();

// Holds the end signals and the break signal back for as long as it lives.
class EndSignalsHeldBack {
 public:
  EndSignalsHeldBack();
  ~EndSignalsHeldBack();
  EndSignalsHeldBack(const EndSignalsHeldBack&) = delete;
  EndSignalsHeldBack& operator=(const EndSignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_END_SIGNALS_H_

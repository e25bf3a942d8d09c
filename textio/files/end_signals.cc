#include "textio/files/end_signals.h"

namespace harvel {

sigset_t endAndBreakSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kEndSignals) sigaddset(&set, signalNumber);
  sigaddset(&set, kBreakSignal);
  return set;
}

EndSignalsHeldBack::EndSignalsHeldBack() {
  const sigset_t held = endAndBreakSignals();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

EndSignalsHeldBack::~EndSignalsHeldBack() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace harvel

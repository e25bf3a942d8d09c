#include "textio/console/break_request.h"

#include <signal.h>

#include <csignal>

#include "textio/files/end_signals.h"

namespace harvel {
namespace {

volatile std::sig_atomic_t breakRequested = 0;

extern "C" void onBreakSignal(int) { breakRequested = 1; }

void setBreakSignalMask(int how) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, kBreakSignal);
  sigprocmask(how, &set, nullptr);
}

}  // namespace

void startBreakHandling(bool keepPending) {
  setBreakSignalMask(SIG_BLOCK);
  breakRequested = 0;
  if (!keepPending) {
    // Ignoring a signal discards it when it is pending.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(kBreakSignal, &ignore, nullptr);
  }
  struct sigaction action {};
  action.sa_handler = onBreakSignal;
  sigemptyset(&action.sa_mask);
  // Reads of the keyboard go on after the flag is set.
  action.sa_flags = SA_RESTART;
  sigaction(kBreakSignal, &action, nullptr);
  // A pending SIGINT is delivered here and becomes the request.
  setBreakSignalMask(SIG_UNBLOCK);
}

bool breakIsRequested() { return breakRequested != 0; }

void clearBreakRequest() { breakRequested = 0; }

void keepBreakForNextProgram() {
  setBreakSignalMask(SIG_BLOCK);
  if (breakRequested) raise(kBreakSignal);
}

void resumeBreakHandling() {
  breakRequested = 0;  // the pending SIGINT, if any, sets it again
  setBreakSignalMask(SIG_UNBLOCK);
}

}  // namespace harvel

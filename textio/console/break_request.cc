#include "textio/console/break_request.h"

#include <signal.h>

#include <csignal>

namespace harvel {
namespace {

volatile std::sig_atomic_t breakRequested = 0;

extern "C" void onBreakSignal(int) { breakRequested = 1; }

void setSigintMask(int how) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigprocmask(how, &set, nullptr);
}

}  // namespace

void startBreakHandling(bool keepPending) {
  setSigintMask(SIG_BLOCK);
  breakRequested = 0;
  if (!keepPending) {
    // Ignoring a signal discards it when it is pending.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
  }
  struct sigaction action {};
  action.sa_handler = onBreakSignal;
  sigemptyset(&action.sa_mask);
  // Reads of the keyboard go on after the flag is set.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  // A pending SIGINT is delivered here and becomes the request.
  setSigintMask(SIG_UNBLOCK);
}

bool breakIsRequested() { return breakRequested != 0; }

void clearBreakRequest() { breakRequested = 0; }

void keepBreakForNextProgram() {
  setSigintMask(SIG_BLOCK);
  if (breakRequested) raise(SIGINT);
}

void resumeBreakHandling() {
  breakRequested = 0;  // the pending SIGINT, if any, sets it again
  setSigintMask(SIG_UNBLOCK);
}

}  // namespace harvel

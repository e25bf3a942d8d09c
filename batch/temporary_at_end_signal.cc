#include "batch/temporary_at_end_signal.h"

#include <unistd.h>

#include <cstring>

#include "textio/files/end_signals.h"

namespace harvel::batch {
namespace {

constexpr int kSignals = sizeof kEndSignals / sizeof kEndSignals[0] + 1;  // and the break signal
static_assert(kSignals <= 16);

int signalAt(int i) { return i < kSignals - 1 ? kEndSignals[i] : kBreakSignal; }

// Set before the handlers are installed, read only by them: plain memory a
// handler may use.
char temporaryName[4096];
char tail[2048 + 128];  // what follows the signal's number
std::size_t tailLength = 0;

// Only async-signal-safe calls: unlink, write, _exit.
void onEndSignal(int signalNumber) {
  ::unlink(temporaryName);
  char message[64 + sizeof tail];
  static const char kStart[] = "harvel-batch: ended by signal ";
  std::size_t at = sizeof kStart - 1;
  std::memcpy(message, kStart, at);
  char digits[8];
  int count = 0;
  for (int n = signalNumber; n > 0 && count < 7; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
  while (count > 0) message[at++] = digits[--count];
  std::memcpy(message + at, tail, tailLength);
  at += tailLength;
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message, at);
  _exit(128 + signalNumber);
}

}  // namespace

TemporaryRemovedAtEndSignal::TemporaryRemovedAtEndSignal(const std::string& temporary, const std::string& target) {
  std::size_t length = temporary.size() < sizeof temporaryName ? temporary.size() : sizeof temporaryName - 1;
  std::memcpy(temporaryName, temporary.data(), length);
  temporaryName[length] = '\0';
  const std::string words = ": the database being made was removed, " +
                            (target.size() < 2048 ? target : std::string("its target")) + " left as it was\n";
  std::memcpy(tail, words.data(), words.size());
  tailLength = words.size();
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigfillset(&action.sa_mask);
  for (int i = 0; i < kSignals; ++i) {
    sigaction(signalAt(i), nullptr, &earlier_[i]);
    // A signal the batch was started with ignored (nohup, a background
    // job's Ctrl+C) stays ignored, as it does for the batch's jobs.
    if (earlier_[i].sa_handler != SIG_IGN) sigaction(signalAt(i), &action, nullptr);
  }
}

TemporaryRemovedAtEndSignal::~TemporaryRemovedAtEndSignal() {
  for (int i = 0; i < kSignals; ++i) sigaction(signalAt(i), &earlier_[i], nullptr);
}

}  // namespace harvel::batch

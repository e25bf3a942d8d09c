// A database load makes its new file under a temporary name beside the
// target and gives it the name only when every data file is in. The batch's
// scheduler removes the temporaries of its jobs at an end signal; a load
// runs on the main thread outside it, so while the temporary exists an end
// signal (or Ctrl+C) removes it here, and the program ends as a batch does
// at an end signal: a line naming the signal, status 128 plus its number.
#ifndef HARVEL_BATCH_TEMPORARY_AT_END_SIGNAL_H_
#define HARVEL_BATCH_TEMPORARY_AT_END_SIGNAL_H_

#include <signal.h>

#include <string>

namespace harvel::batch {

class TemporaryRemovedAtEndSignal {
 public:
  // `temporary` and `target` name the file being made and the one it will
  // become (which is left as it was).
  TemporaryRemovedAtEndSignal(const std::string& temporary, const std::string& target);
  // Puts the earlier handlers back.
  ~TemporaryRemovedAtEndSignal();
  TemporaryRemovedAtEndSignal(const TemporaryRemovedAtEndSignal&) = delete;
  TemporaryRemovedAtEndSignal& operator=(const TemporaryRemovedAtEndSignal&) = delete;

 private:
  struct sigaction earlier_[16];
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_TEMPORARY_AT_END_SIGNAL_H_

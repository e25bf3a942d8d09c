// The threads a batch may run beyond the jobs running now: those of the -j
// count for which no job was left, and those of workers that ran out of
// jobs. A job on one big file borrows them to run its file in pieces and
// gives them back at its end.
#ifndef HARVEL_BATCH_SPARE_THREADS_H_
#define HARVEL_BATCH_SPARE_THREADS_H_

#include <algorithm>
#include <atomic>

namespace harvel::batch {

class SpareThreads {
 public:
  explicit SpareThreads(int count) : count_(std::max(0, count)) {}

  // Up to `most` threads, perhaps none.
  int take(int most) {
    int now = count_.load();
    for (;;) {
      const int taken = std::min(now, most);
      if (taken <= 0) return 0;
      if (count_.compare_exchange_weak(now, now - taken)) return taken;
    }
  }
  void giveBack(int count) { count_.fetch_add(count); }

 private:
  std::atomic<int> count_;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_SPARE_THREADS_H_

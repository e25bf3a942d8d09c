// The progress line: the only thing harvel-batch ever shows on a terminal,
// and only when standard error is one. The whole terminal contract is here.
//
// Bytes sent, all to standard error:
//   CR        back to the first column of the line
//   ESC [ K   erase from the cursor to the end of the line
// The line is cut to one column less than the terminal is wide, so it never
// wraps and CR always reaches its start; it is erased before any other line
// is written and when the batch ends. Nothing is read from the terminal and
// its settings are never changed.
#ifndef HARVEL_BATCH_PROGRESS_LINE_H_
#define HARVEL_BATCH_PROGRESS_LINE_H_

#include <string>
#include <string_view>

namespace harvel::batch {

class ProgressLine {
 public:
  // Draws only when standard error is a terminal, and not when
  // `outputOnTerminal`: an output on the same screen would be cut by it.
  explicit ProgressLine(bool outputOnTerminal);

  bool enabled() const { return enabled_; }
  // Replaces the line shown (if any) by `text`.
  void show(std::string_view text);
  // Erases the line, so the next bytes written start a clean line.
  void erase();

 private:
  bool enabled_ = false;
  bool shown_ = false;
};

// Writes all of `text` to standard error, whatever the interruptions.
void writeToStandardError(std::string_view text);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_PROGRESS_LINE_H_

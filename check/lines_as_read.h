// LinesAsRead: where the run's line reading (readLine) ends each line of a
// data file, worked out from the file's bytes as they pass, so the scan can
// tell how the lines an editor shows are read. A CR ends a line, but not a
// CR right after an LF of the same line; the LFs right after the ending CR
// go with it; a line is cut after 255 bytes; the data end ends the last
// line. Any other byte, an LF included, is a byte of the line.
#ifndef HARVEL_CHECK_LINES_AS_READ_H_
#define HARVEL_CHECK_LINES_AS_READ_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "textio/files/text_length.h"

namespace harvel::checker {

class LinesAsRead {
 public:
  enum class Ending { kCr, kCut, kDataEnd };
  struct Line {
    std::uint64_t start = 0;  // where the read of the line begins
    std::uint64_t length = 0;
    Ending ending = Ending::kCr;
  };
  // Called with each line as read, in order, once its end is known.
  using Sink = std::function<void(const Line&)>;

  explicit LinesAsRead(Sink sink) : sink_(std::move(sink)) {}

  // The next `size` bytes of the data, which follow those taken before.
  void take(const char* bytes, std::size_t size);
  // The same for a caller that has sorted the bytes already: the next
  // `count` bytes, none of them a CR or an LF; or the next byte, a CR or an
  // LF.
  void takeOthers(std::uint64_t count);
  void takeCrOrLf(char byte);
  // The same for the common line: the next `count` bytes, none of them a CR
  // or an LF, then a CR LF. When they end a line as read at its CR (it is
  // then no longer than a read), that line is taken and true comes back in
  // place of a call of the sink, the caller counting the line itself;
  // otherwise nothing is taken and false comes back.
  bool takeLineToCrLf(std::uint64_t count) {
    if (count == 0 || length_ + count >= kMaxTextLength) return false;
    offset_ += count + 2;
    start_ = offset_;
    length_ = 0;
    lastIsLf_ = false;
    takingLfs_ = true;
    return true;
  }
  // The data ends after the bytes taken.
  void end();

 private:
  void endLine(Ending ending);

  Sink sink_;
  std::uint64_t offset_ = 0;  // of the next byte taken
  std::uint64_t start_ = 0;   // of the line being read
  std::uint64_t length_ = 0;  // its bytes so far
  bool lastIsLf_ = false;     // its last byte is an LF
  bool takingLfs_ = false;    // the line ended at a CR, whose LFs follow
};

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_LINES_AS_READ_H_

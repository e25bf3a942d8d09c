// What each position of one line of the record has shown over the records
// so far. Every mark the column finder asks about follows from three
// bytes a position, kept as the byte less 32 (so a blank is 0, the least):
// the least and the most byte seen and the least byte not blank. A position
// is filled when the most is not blank, in every record when the least is
// not, the same in every record when the least is the most, one mark in
// every record that is not blank there when the least not blank is the
// most. One pass over a record's bytes takes them in (with where it holds
// the separator and whether it holds a double quote), 32 bytes at a time
// where the processor has AVX2.
#ifndef HARVEL_LAYOUT_POSITION_MARKS_H_
#define HARVEL_LAYOUT_POSITION_MARKS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "extractor/record_kernel.h"

namespace harvel::layout {

// Positions are taken in groups of this many.
inline constexpr std::size_t kPositionGroup = 32;

class PositionMarks {
 public:
  // The arrays a pass works on, a multiple of kPositionGroup long.
  struct Arrays {
    std::uint8_t* least;
    std::uint8_t* most;
    std::uint8_t* leastNotBlank;
    std::uint8_t* separator;
    std::size_t size;
  };
  using Pass = bool (*)(std::string_view text, char separator, const Arrays& arrays, bool roomAfter);

  explicit PositionMarks(KernelPath path = fastestKernelPath());
  // A copy works on arrays of its own.
  PositionMarks(const PositionMarks& other);
  PositionMarks& operator=(const PositionMarks& other);
  PositionMarks(PositionMarks&&) = default;
  PositionMarks& operator=(PositionMarks&&) = default;

  // Takes one record's text (cleaned): every position so far, and those the
  // text reaches first, which earlier records were blank at (past their
  // end). `separator` 0 notes none. With `roomAfter` the 32 bytes after the
  // text may be read (and count for nothing). True when the text holds a
  // double quote.
  bool take(std::string_view text, char separator, bool roomAfter) {
    if (text.size() > arrays_.size) grow(text.size());
    ++records_;
    return pass_(text, separator, arrays_, roomAfter);
  }

  // For a position the records reached (below the longest text's length):
  bool filled(std::size_t i) const { return most_[i] != 0; }                 // some record is not blank
  bool always(std::size_t i) const { return least_[i] != 0; }                // no record is blank
  bool same(std::size_t i) const { return least_[i] == most_[i]; }           // every record has one byte
  bool markSame(std::size_t i) const { return !filled(i) || leastNotBlank_[i] == most_[i]; }
  // The byte there where same() or markSame() holds of a filled position.
  char byte(std::size_t i) const { return static_cast<char>(most_[i] + 32); }
  bool holdsSeparator(std::size_t i) const { return separator_[i] != 0; }

 private:
  void grow(std::size_t size);
  void pointAtArrays();

  Pass pass_;
  long records_ = 0;
  std::vector<std::uint8_t> least_, most_, leastNotBlank_, separator_;
  Arrays arrays_{nullptr, nullptr, nullptr, nullptr, 0};  // of the vectors
};

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_POSITION_MARKS_H_

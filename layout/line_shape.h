// The shape of a line of the data, as the draft of harvel-fld compares lines
// to tell how they group into records: where its blanks fall, the word it
// starts with, its length; and how alike two shapes are.
#ifndef HARVEL_LAYOUT_LINE_SHAPE_H_
#define HARVEL_LAYOUT_LINE_SHAPE_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace harvel::layout {

// Positions past this are left out of the shape: enough to tell lines apart.
inline constexpr std::size_t kShapeWidth = 512;
inline constexpr std::size_t kShapeWords = kShapeWidth / 64;

struct LineShape {
  std::uint64_t filled[kShapeWords] = {};  // non-blank positions
  std::size_t width = 0;                   // positions in `filled`
  std::string start;                       // the first word, digits made alike
  std::size_t length = 0;
};

LineShape shapeOf(const std::string& line);

// How alike two lines are, 0..1: the same first word, the same length, and
// the share of positions where both are blank or both are not. Inline: it
// is the draft's innermost loop, run for every pair of lines compared.
inline double alike(const LineShape& a, const LineShape& b) {
  const std::size_t width = std::max<std::size_t>({a.width, b.width, 1});
  // Past both widths no bit is set.
  std::size_t differing = 0;
  for (std::size_t w = 0; w * 64 < width; ++w) differing += std::popcount(a.filled[w] ^ b.filled[w]);
  const double blanks = 1.0 - static_cast<double>(differing) / static_cast<double>(width);
  return ((a.start == b.start ? 1.0 : 0.0) + (a.length == b.length ? 1.0 : 0.0) + blanks) / 3.0;
}

// Comparisons of pairs of lines taken together: their mean, and how far
// the single comparisons spread around it.
class Alikeness {
 public:
  void add(double alikeness) {
    sum_ += alikeness;
    squares_ += alikeness * alikeness;
    ++comparisons_;
  }
  std::size_t comparisons() const { return comparisons_; }
  double mean() const;
  double variance() const;

 private:
  double sum_ = 0, squares_ = 0;
  std::size_t comparisons_ = 0;
};

// The least gain in alikeness that tells a grouping of lines apart from
// another.
inline constexpr double kGainThatStandsOut = 0.05;

// Whether `better` gains on `worse` by at least `spreads` times the spread
// of their comparisons, far beyond what chance gives: with few lines,
// lines filled unevenly (empty trailing fields, columns blank on some
// lines) group about as well one way as another, and the best of many
// groupings gains a few hundredths by luck. Gains of groups that are there
// stand many times their spread above it. The more groupings are tried,
// the more spreads it takes.
bool gainsBeyondChance(const Alikeness& worse, const Alikeness& better, double spreads);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_LINE_SHAPE_H_

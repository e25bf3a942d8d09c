#include "layout/line_shape.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

namespace harvel::layout {

namespace {

// A bit for each of 8 bytes that is not a blank, the first byte's lowest:
// a byte's top bit is set when, less the blank, it is not 0, and the
// multiplication gathers the top bits into one byte.
std::uint64_t notBlankBits(const char* bytes) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020u, kLow7 = 0x7f7f7f7f7f7f7f7fu;
  std::uint64_t x;
  std::memcpy(&x, bytes, sizeof x);
  x ^= kBlanks;
  const std::uint64_t tops = (((x & kLow7) + kLow7) | x) & ~kLow7;
  return ((tops >> 7) * 0x0102040810204080u) >> 56;
}

}  // namespace

LineShape shapeOf(const std::string& line) {
  LineShape shape;
  shape.length = line.size();
  shape.width = std::min(line.size(), kShapeWidth);
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= shape.width; i += 8) shape.filled[i / 64] |= notBlankBits(line.data() + i) << (i % 64);
  }
  for (; i < shape.width; ++i) {
    if (line[i] != ' ') shape.filled[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  // The first word and where it starts: a label, a rule of dashes, or just
  // the kind of text a field begins with (digits stand for any digit).
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos) return shape;
  shape.start = std::to_string(at) + ":";
  for (; at < line.size() && line[at] != ' ' && shape.start.size() < 24; ++at) {
    const unsigned char c = static_cast<unsigned char>(line[at]);
    shape.start += std::isdigit(c) ? '9' : static_cast<char>(c);
  }
  return shape;
}

double Alikeness::mean() const { return comparisons_ == 0 ? 0 : sum_ / static_cast<double>(comparisons_); }

double Alikeness::variance() const {
  if (comparisons_ == 0) return 0;
  const double m = mean();
  return std::max(0.0, squares_ / static_cast<double>(comparisons_) - m * m);
}

bool gainsBeyondChance(const Alikeness& worse, const Alikeness& better, double spreads) {
  if (worse.comparisons() == 0 || better.comparisons() == 0) return false;
  const double spread = std::sqrt(worse.variance() / static_cast<double>(worse.comparisons()) +
                                  better.variance() / static_cast<double>(better.comparisons()));
  return better.mean() - worse.mean() >= spreads * spread;
}

}  // namespace harvel::layout

#include "layout/line_shape.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace harvel::layout {

LineShape shapeOf(const std::string& line) {
  LineShape shape;
  shape.length = line.size();
  shape.width = std::min(line.size(), kShapeWidth);
  for (std::size_t i = 0; i < shape.width; ++i) {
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

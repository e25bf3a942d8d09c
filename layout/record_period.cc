#include "layout/record_period.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>

namespace harvel::layout {
namespace {

// Positions past this are left out of the shape: enough to tell lines apart.
constexpr std::size_t kShapeWidth = 512;
constexpr std::size_t kShapeWords = kShapeWidth / 64;

struct LineShape {
  std::uint64_t filled[kShapeWords] = {};  // non-blank positions
  std::size_t width = 0;                   // positions in `filled`
  std::string start;                       // the first word, digits made alike
  std::size_t length = 0;
};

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

// How alike two lines are, 0..1: the same first word, the same length, and
// the share of positions where both are blank or both are not.
double alike(const LineShape& a, const LineShape& b) {
  std::size_t differing = 0;
  for (std::size_t w = 0; w < kShapeWords; ++w) differing += std::popcount(a.filled[w] ^ b.filled[w]);
  const std::size_t width = std::max<std::size_t>({a.width, b.width, 1});
  const double blanks = 1.0 - static_cast<double>(differing) / static_cast<double>(width);
  return ((a.start == b.start ? 1.0 : 0.0) + (a.length == b.length ? 1.0 : 0.0) + blanks) / 3.0;
}

// How alike each line is to the line one record of `period` lines before
// it, on average. Each comparison is of two lines whatever the period, so
// a long period gains nothing by chance from having fewer lines to a place.
double alikeAt(const std::vector<LineShape>& shapes, int period) {
  double sum = 0;
  for (std::size_t i = period; i < shapes.size(); ++i) sum += alike(shapes[i], shapes[i - period]);
  return sum / static_cast<double>(shapes.size() - period);
}

}  // namespace

PeriodFinding findRecordPeriod(const std::vector<std::string>& lines) {
  PeriodFinding finding;
  std::vector<LineShape> shapes;
  shapes.reserve(lines.size());
  for (const std::string& line : lines) shapes.push_back(shapeOf(line));
  if (shapes.size() < 2) return finding;

  finding.alikeAsOne = finding.alike = alikeAt(shapes, 1);
  const int longest = std::min<int>(kMaxPeriod, static_cast<int>(shapes.size() / 3));
  if (longest < 2) return finding;
  std::vector<double> alikeness(longest + 1, 0);
  alikeness[1] = finding.alikeAsOne;
  double best = finding.alikeAsOne;
  for (int period = 2; period <= longest; ++period) {
    alikeness[period] = alikeAt(shapes, period);
    best = std::max(best, alikeness[period]);
  }
  // A multiple of the record's period does about as well as the period
  // itself, a little better or worse by chance: the smallest period that
  // gains most of what the best gains over one line is the record's.
  constexpr double kMostOfTheGain = 0.8;
  constexpr double kStandsOut = 0.05;
  const double enough = finding.alikeAsOne + kMostOfTheGain * (best - finding.alikeAsOne);
  for (int period = 1; period <= longest; ++period) {
    if (alikeness[period] >= enough) {
      finding.lines = period;
      finding.alike = alikeness[period];
      break;
    }
  }
  finding.standsOut = finding.lines > 1 && finding.alike - finding.alikeAsOne >= kStandsOut;
  if (!finding.standsOut) {
    finding.lines = 1;
    finding.alike = finding.alikeAsOne;
  }
  return finding;
}

}  // namespace harvel::layout

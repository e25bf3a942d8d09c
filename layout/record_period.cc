#include "layout/record_period.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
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
// it: the mean, and how far the single comparisons spread around it. Each
// comparison is of two lines whatever the period, so a long period gains
// nothing by chance from having fewer lines to a place.
struct Alikeness {
  double mean = 0;
  double variance = 0;
  std::size_t comparisons = 0;
};

Alikeness alikeAt(const std::vector<LineShape>& shapes, int period) {
  double sum = 0, squares = 0;
  for (std::size_t i = period; i < shapes.size(); ++i) {
    const double a = alike(shapes[i], shapes[i - period]);
    sum += a;
    squares += a * a;
  }
  Alikeness result;
  result.comparisons = shapes.size() - period;
  const double n = static_cast<double>(result.comparisons);
  result.mean = sum / n;
  result.variance = std::max(0.0, squares / n - result.mean * result.mean);
  return result;
}

// A gain over one line a record that the spread of the comparisons makes
// likely by chance is no period: with few records, lines filled unevenly
// (empty trailing fields, columns blank on some lines) repeat about as well
// at some period as at one line, and the best of two dozen periods gains a
// few hundredths by luck. Gains of records that are there stand many times
// their spread above it.
constexpr double kChanceSpreads = 4.0;

bool beyondChance(const Alikeness& one, const Alikeness& at) {
  const double spread = std::sqrt(one.variance / static_cast<double>(one.comparisons) +
                                  at.variance / static_cast<double>(at.comparisons));
  return at.mean - one.mean >= kChanceSpreads * spread;
}

// Whether every line of place `a` in the records starts with one word
// (digits alike) that no line of place `b` starts with.
bool startsApart(const std::vector<LineShape>& shapes, int period, int a, int b, std::size_t whole) {
  const std::string& word = shapes[a].start;
  for (std::size_t i = a; i < whole; i += period) {
    if (shapes[i].start != word) return false;
  }
  for (std::size_t i = b; i < whole; i += period) {
    if (shapes[i].start == word) return false;
  }
  return true;
}

// Lines of a record differ in their columns: some position holds text in
// every line of one place in the record and in no line of another place
// (a label, a column, a line longer than the others), or every line of one
// place starts with a word no line of another starts with ("TEL" and "FAX").
// Lines of one-line records differ only in how their columns are filled,
// and every place in a "record" of theirs has text wherever another place
// has it now and then.
bool placesDifferInColumns(const std::vector<LineShape>& shapes, int period) {
  std::vector<std::array<std::uint64_t, kShapeWords>> always(period), ever(period);
  for (auto& words : always) words.fill(~std::uint64_t{0});
  for (auto& words : ever) words.fill(0);
  const std::size_t whole = shapes.size() / period * period;
  for (std::size_t i = 0; i < whole; ++i) {
    for (std::size_t w = 0; w < kShapeWords; ++w) {
      always[i % period][w] &= shapes[i].filled[w];
      ever[i % period][w] |= shapes[i].filled[w];
    }
  }
  for (int a = 0; a < period; ++a) {
    for (int b = 0; b < period; ++b) {
      if (a == b) continue;
      for (std::size_t w = 0; w < kShapeWords; ++w) {
        if ((always[a][w] & ~ever[b][w]) != 0) return true;
      }
      if (startsApart(shapes, period, a, b, whole)) return true;
    }
  }
  return false;
}

}  // namespace

PeriodFinding findRecordPeriod(const std::vector<std::string>& lines) {
  PeriodFinding finding;
  std::vector<LineShape> shapes;
  shapes.reserve(lines.size());
  for (const std::string& line : lines) shapes.push_back(shapeOf(line));
  if (shapes.size() < 2) return finding;

  const Alikeness one = alikeAt(shapes, 1);
  finding.alikeAsOne = finding.alike = one.mean;
  const int longest = std::min<int>(kMaxPeriod, static_cast<int>(shapes.size() / 3));
  if (longest < 2) return finding;
  std::vector<Alikeness> alikeness(longest + 1);
  alikeness[1] = one;
  double best = finding.alikeAsOne;
  for (int period = 2; period <= longest; ++period) {
    alikeness[period] = alikeAt(shapes, period);
    best = std::max(best, alikeness[period].mean);
  }
  // A multiple of the record's period does about as well as the period
  // itself, a little better or worse by chance: the smallest period that
  // gains most of what the best gains over one line is the record's.
  constexpr double kMostOfTheGain = 0.8;
  constexpr double kStandsOut = 0.05;
  const double enough = finding.alikeAsOne + kMostOfTheGain * (best - finding.alikeAsOne);
  for (int period = 1; period <= longest; ++period) {
    if (alikeness[period].mean >= enough) {
      finding.lines = period;
      finding.alike = alikeness[period].mean;
      break;
    }
  }
  finding.standsOut = finding.lines > 1 && finding.alike - finding.alikeAsOne >= kStandsOut &&
                      beyondChance(one, alikeness[finding.lines]) && placesDifferInColumns(shapes, finding.lines);
  if (!finding.standsOut) {
    finding.lines = 1;
    finding.alike = finding.alikeAsOne;
  }
  return finding;
}

}  // namespace harvel::layout

#include "layout/record_period.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "layout/line_shape.h"

namespace harvel::layout {
namespace {

// Two dozen periods are tried, so the gain of one must stand four spreads
// above chance.
constexpr double kChanceSpreads = 4.0;

// How alike each line is to the line one record of `period` lines before
// it. Each comparison is of two lines whatever the period, so a long period
// gains nothing by chance from having fewer lines to a place. (Bits are
// counted by the processor's own instruction where it has one.)
#if defined(__x86_64__)
[[gnu::target_clones("popcnt", "default")]]
#endif
Alikeness alikeAt(const std::vector<LineShape>& shapes, int period) {
  Alikeness result;
  for (std::size_t i = period; i < shapes.size(); ++i) result.add(alike(shapes[i], shapes[i - period]));
  return result;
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
  finding.alikeAsOne = finding.alike = one.mean();
  const int longest = std::min<int>(kMaxPeriod, static_cast<int>(shapes.size() / 3));
  if (longest < 2) return finding;
  std::vector<Alikeness> alikeness(longest + 1);
  alikeness[1] = one;
  double best = finding.alikeAsOne;
  for (int period = 2; period <= longest; ++period) {
    alikeness[period] = alikeAt(shapes, period);
    best = std::max(best, alikeness[period].mean());
  }
  // A multiple of the record's period does about as well as the period
  // itself, a little better or worse by chance: the smallest period that
  // gains most of what the best gains over one line is the record's.
  constexpr double kMostOfTheGain = 0.8;
  const double enough = finding.alikeAsOne + kMostOfTheGain * (best - finding.alikeAsOne);
  for (int period = 1; period <= longest; ++period) {
    if (alikeness[period].mean() >= enough) {
      finding.lines = period;
      finding.alike = alikeness[period].mean();
      break;
    }
  }
  finding.standsOut = finding.lines > 1 && finding.alike - finding.alikeAsOne >= kGainThatStandsOut &&
                      gainsBeyondChance(one, alikeness[finding.lines], kChanceSpreads) &&
                      placesDifferInColumns(shapes, finding.lines);
  if (!finding.standsOut) {
    finding.lines = 1;
    finding.alike = finding.alikeAsOne;
  }
  return finding;
}

}  // namespace harvel::layout

// The marks one pass over each record's bytes leaves at each position are
// those a position-by-position model of their meaning gives, on both
// paths, for records of every length about the 32-byte groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "layout/column_finder.h"
#include "layout/position_marks.h"
#include "extractor/record_kernel.h"

namespace harvel::layout {
namespace {

// What a position has seen, by the words of each mark.
struct ModelPosition {
  bool filled = false, always = true, same = true, markSame = true, separator = false;
  char first = ' ', mark = ' ';
};

void modelTake(std::vector<ModelPosition>& model, const std::string& text, char separator, bool firstRecord) {
  if (model.size() < text.size()) {
    // Every earlier record was blank here, past its end.
    ModelPosition reached;
    reached.always = firstRecord;
    model.resize(text.size(), reached);
  }
  for (std::size_t i = 0; i < model.size(); ++i) {
    ModelPosition& p = model[i];
    const char c = i < text.size() ? text[i] : ' ';
    if (firstRecord) p.first = c;
    if (c != ' ') {
      p.filled = true;
      if (p.mark == ' ') p.mark = c;
      if (c != p.mark) p.markSame = false;
    } else {
      p.always = false;
    }
    if (c != p.first) p.same = false;
    if (i < text.size() && separator != 0 && c == separator) p.separator = true;
  }
}

std::string randomText(std::mt19937& random, std::size_t length) {
  // Few kinds of byte, so that marks both hold and fall; a control byte
  // and one above 127 sort below and above the blank.
  static const std::string kBytes = "  AAB\",-:\t\xe9";
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(kBytes[pick(random)]);
  return text;
}

TEST(PositionMarksTest, EachPathMatchesTheModelOverRandomRecords) {
  std::mt19937 random(2512);
  for (const KernelPath path : {KernelPath::kPortable, KernelPath::kVector}) {
    if (!runsKernelPath(path)) continue;
    for (int round = 0; round < 400; ++round) {
      const std::size_t longest = std::uniform_int_distribution<std::size_t>(0, 100)(random);
      const char separator = round % 3 == 0 ? '\0' : (round % 3 == 1 ? ',' : ' ');
      std::vector<ModelPosition> model;
      PositionMarks marks(path);
      const int records = std::uniform_int_distribution<int>(1, 6)(random);
      for (int r = 0; r < records; ++r) {
        const std::string text = randomText(random, std::uniform_int_distribution<std::size_t>(0, longest)(random));
        modelTake(model, text, separator, r == 0);
        // Read where it lies alone, or with bytes after it that must count
        // for nothing (quotes and separators among them).
        const bool roomAfter = r % 2 == 1;
        std::string held = text;
        for (std::size_t i = 0; i < kPositionGroup; ++i) held.push_back("\",x"[i % 3]);
        const bool quoted = marks.take(roomAfter ? std::string_view(held.data(), text.size()) : std::string_view(text),
                                       separator, roomAfter);
        ASSERT_EQ(quoted, text.find('"') != std::string::npos) << text;
        for (std::size_t i = 0; i < model.size(); ++i) {
          const ModelPosition& p = model[i];
          SCOPED_TRACE("round " + std::to_string(round) + " record " + std::to_string(r) + " position " +
                       std::to_string(i));
          ASSERT_EQ(marks.filled(i), p.filled);
          ASSERT_EQ(marks.always(i), p.always);
          ASSERT_EQ(marks.same(i), p.same);
          ASSERT_EQ(marks.markSame(i), p.markSame);
          ASSERT_EQ(marks.holdsSeparator(i), p.separator);
          if (p.same) {
            ASSERT_EQ(marks.byte(i), p.first);
          }
          if (p.filled && p.markSame) {
            ASSERT_EQ(marks.byte(i), p.mark);
          }
        }
      }
    }
  }
}

// A line whose records grow longer: the positions a later record reaches
// first were blank in the records before, so a label there is no constant
// and a rule there is not in every record; both are fields.
TEST(PositionMarksTest, PositionsReachedLaterWereBlankBefore) {
  LineColumns line;
  line.add("AB");
  for (int r = 0; r < 3; ++r) line.add("AB" + std::string(38, ' ') + "XY ---");
  const std::vector<layout::Run> runs = line.runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs[0].constant);
  EXPECT_EQ(runs[1].start, 40);
  EXPECT_FALSE(runs[1].constant);
  EXPECT_EQ(runs[2].start, 43);
  EXPECT_FALSE(runs[2].constant);
}

TEST(PositionMarksTest, SeparatorsAreNotedInTheTextOnly) {
  LineColumns line;
  line.add("a,b", ',');
  line.add("c d" + std::string(30, ' ') + ",", ',');
  EXPECT_TRUE(line.holdsSeparator(1, 1));
  EXPECT_FALSE(line.holdsSeparator(2, 30));
  EXPECT_TRUE(line.holdsSeparator(33, 1));
  EXPECT_FALSE(line.holdsSeparator(34, 10));  // past every record's end
}

}  // namespace
}  // namespace harvel::layout

namespace harvel::layout {
namespace {

// A copy (a record type's columns are copied out of the draft) takes
// records into arrays of its own.
TEST(PositionMarksTest, ACopyTakesRecordsOnItsOwn) {
  PositionMarks marks;
  marks.take("AB", 0, false);
  PositionMarks copy = marks;
  copy.take("  ", 0, false);
  EXPECT_TRUE(marks.always(0));
  EXPECT_FALSE(copy.always(0));
  PositionMarks assigned;
  assigned = marks;
  assigned.take("AC", 0, false);
  EXPECT_TRUE(marks.same(1));
  EXPECT_FALSE(assigned.same(1));
}

}  // namespace
}  // namespace harvel::layout

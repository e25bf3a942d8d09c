// How many lines a record has, found from the lines alone: the period the
// draft of harvel-fld takes. The thresholds decide it: at least three
// records of a period in the sample, a gain over one line a record of at
// least 0.05 and of four times its spread to stand out, the places of a
// record differing in their columns, the smallest period that gains most of
// what the best gains (not a multiple of it), and no period past 24.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout/record_period.h"

namespace harvel::layout {
namespace {

// `records` records, each the lines `record`.
std::vector<std::string> repeated(const std::vector<std::string>& record, int records) {
  std::vector<std::string> lines;
  for (int i = 0; i < records; ++i) lines.insert(lines.end(), record.begin(), record.end());
  return lines;
}

// `count` lines unlike one another: each starts with a word of its own at
// a place of its own and has a length of its own.
std::vector<std::string> unlike(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>(i % 7), ' ') + "W" + std::to_string(i) + "X" +
                    std::string(static_cast<std::size_t>(3 + 5 * i), '#') + "END");
  }
  return lines;
}

// A line of 100 bytes whose last `blanks` bytes are blank.
std::string endingInBlanks(int blanks) {
  return std::string(static_cast<std::size_t>(100 - blanks), 'x') + std::string(static_cast<std::size_t>(blanks), ' ');
}

struct PeriodCase {
  const char* name;
  std::vector<std::string> lines;
  int period;
  bool standsOut;
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }

class RecordPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(RecordPeriodTest, Finds) {
  const PeriodCase& c = GetParam();
  const PeriodFinding found = findRecordPeriod(c.lines);
  EXPECT_EQ(found.lines, c.period);
  EXPECT_EQ(found.standsOut, c.standsOut);
  EXPECT_GE(found.alike, found.alikeAsOne);
  EXPECT_LE(found.alike, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RecordPeriodTest,
    ::testing::Values(
        PeriodCase{"NoLines", {}, 1, false},
        PeriodCase{"OneLine", {"NAME  SMITH"}, 1, false},
        PeriodCase{"LinesAllAlike", repeated({"NAME  SMITH  1200"}, 30), 1, false},
        PeriodCase{"ThreeLinesAFewRecords", repeated(unlike(3), 3), 3, true},
        // Two records and two lines of a third: too few to tell a period of 3.
        PeriodCase{"ThreeLinesTooFewRecords", [] {
                     std::vector<std::string> lines = repeated(unlike(3), 3);
                     lines.pop_back();
                     return lines;
                   }(),
                   1, false},
        // Periods of 8, 12 and 16 repeat as well as 4; the record is 4.
        PeriodCase{"MultiplesOfThePeriodDoNotWin", repeated(unlike(4), 20), 4, true},
        PeriodCase{"LongestPeriodLookedFor", repeated(unlike(kMaxPeriod), 3), kMaxPeriod, true},
        PeriodCase{"PeriodPastTheLongest", repeated(unlike(kMaxPeriod + 1), 4), 1, false},
        // Records of two lines that differ in 14 or 16 of 100 positions:
        // the period gains 14/300 or 16/300 over one line a record, and only
        // the second is enough to stand out.
        PeriodCase{"GainBelowTheThreshold", repeated({endingInBlanks(0), endingInBlanks(14)}, 10), 1, false},
        PeriodCase{"GainAboveTheThreshold", repeated({endingInBlanks(0), endingInBlanks(16)}, 10), 2, true},
        // Lines ABAC: period 2 matches half its lines, 4 all of them. With B
        // and C nearly alike 2 gains most of what 4 gains and is the record;
        // with B and C unlike, it is 4.
        PeriodCase{"NearlyAlikeLinesMakeTheShorterPeriod",
                   repeated({"HEADER LINE", endingInBlanks(0), "HEADER LINE", endingInBlanks(1)}, 10), 2, true},
        PeriodCase{"UnlikeLinesMakeTheLongerPeriod",
                   repeated({"HEADER LINE", unlike(3)[1], "HEADER LINE", unlike(3)[2]}, 10), 4, true},
        // Lines that differ only in trailing blanks have the same columns:
        // their lengths repeat every two lines, but that makes no record.
        PeriodCase{"TrailingBlanksAloneMakeNoRecord", repeated({"NAME  SMITH  1200", "NAME  SMITH  1200   "}, 10), 1,
                   false}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

// Digits stand for any digit in the word a line starts with, so numbers
// that change from record to record do not hide the period: here the two
// lines of a record differ in nothing else.
TEST(RecordPeriodStartWordTest, NumbersThatChangeFromRecordToRecordKeepThePeriod) {
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) {
    lines.push_back(std::to_string(1000 + i) + " NAME");
    lines.push_back(std::to_string(10 + i) + "AB CITY");
  }
  const PeriodFinding found = findRecordPeriod(lines);
  EXPECT_EQ(found.lines, 2);
  EXPECT_TRUE(found.standsOut);
}

// Records of one line whose seven fields are filled unevenly: each line
// leaves off from one to five of its last fields, and leaves each field but
// the first blank one time in three. Every place of a would-be record of
// several lines then has text wherever another has it now and then, and no
// period gains beyond what chance gives, whatever the number of lines.
std::vector<std::string> unevenlyFilled(unsigned seed, int count) {
  std::mt19937 random(seed);
  const auto below = [&](unsigned n) { return static_cast<int>(random() % n); };
  struct Field {
    int start, width;
    bool number;
  };
  const Field fields[] = {{0, 6, true}, {8, 12, false}, {22, 8, true}, {32, 5, false},
                          {40, 14, false}, {56, 6, true}, {64, 10, false}};
  std::vector<std::string> lines;
  for (int n = 0; n < count; ++n) {
    std::string line(80, ' ');
    const int filled = 2 + below(6);
    for (int f = 0; f < filled; ++f) {
      if (f > 0 && below(3) == 0) continue;
      const Field& field = fields[f];
      const int length = 1 + below(static_cast<unsigned>(field.width));
      for (int i = 0; i < length; ++i) {
        const char c = field.number ? static_cast<char>('0' + below(10)) : "ABCDEFGH "[below(9)];
        line[field.number ? field.start + field.width - length + i : field.start + i] = c;
      }
    }
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST(RecordPeriodUnevenTest, OneLineRecordsFilledUnevenlyStayOneLine) {
  for (int count : {12, 30, 40, 60, 197}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      const PeriodFinding found = findRecordPeriod(unevenlyFilled(seed, count));
      EXPECT_EQ(found.lines, 1) << count << " lines, seed " << seed;
      EXPECT_FALSE(found.standsOut) << count << " lines, seed " << seed;
    }
  }
}

// The same lines as records of four lines, each place with a label of its
// own before its fields, are records of four lines even with few of them.
TEST(RecordPeriodUnevenTest, LabelledLinesFilledUnevenlyMakeTheirRecord) {
  for (int records : {3, 8, 40}) {
    std::vector<std::string> lines = unevenlyFilled(7, records * 4);
    const char* labels[] = {"EMP ", "    ADDR ", "  PHONE ", "NOTE: "};
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = labels[i % 4] + lines[i];
    const PeriodFinding found = findRecordPeriod(lines);
    EXPECT_EQ(found.lines, 4) << records << " records";
    EXPECT_TRUE(found.standsOut) << records << " records";
  }
}

}  // namespace
}  // namespace harvel::layout

// The columns harvel-fld's draft finds in one line of a record: runs of
// positions that some record fills, split where every record is blank;
// a word label the same in every record is a constant, and so is a rule of
// one punctuation mark with gaps that every record holds some of; a label
// that a long value runs into is split off once there are records enough
// to tell it; any other text the same in every record is a field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/column_finder.h"

namespace harvel::layout {
namespace {

// The runs as "start+length" for a field and "start+length=TEXT" for a
// constant, in order, separated by blanks.
std::string runsOf(const std::vector<std::string>& records) {
  LineColumns line;
  for (const std::string& text : records) line.add(text);
  EXPECT_EQ(line.records(), static_cast<long>(records.size()));
  std::string shown;
  for (const Run& run : line.runs()) {
    if (!shown.empty()) shown += ' ';
    shown += std::to_string(run.start) + "+" + std::to_string(run.length);
    if (run.constant) shown += "=" + run.text;
  }
  return shown;
}

struct ColumnCase {
  const char* name;
  std::vector<std::string> records;
  const char* runs;
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class ColumnFinderTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnFinderTest, Runs) { EXPECT_EQ(runsOf(GetParam().records), GetParam().runs); }

INSTANTIATE_TEST_SUITE_P(
    Lines, ColumnFinderTest,
    ::testing::Values(
        ColumnCase{"NoRecords", {}, ""},
        ColumnCase{"OneRecordHasOnlyFields", {"DEPT  SMITH"}, "0+4 6+5"},
        ColumnCase{"LabelTheSameInEveryRecord", {"DEPT  SMITH", "DEPT  JONES  ", "DEPT  BROWN"}, "0+4=DEPT 6+5"},
        // A blank splits columns only where every record is blank.
        ColumnCase{"BlankInOneRecordOnlyDoesNotSplit", {"AB  CD", "A  XCD"}, "0+2 3+3"},
        // A record shorter than another is blank past its end, whichever
        // comes first.
        ColumnCase{"ShorterRecordLater", {"NAME SMITH", "NAME"}, "0+4=NAME 5+5"},
        ColumnCase{"ShorterRecordFirst", {"NAME", "NAME SMITH"}, "0+4=NAME 5+5"},
        ColumnCase{"BlankInTheFirstRecordOnly", {"AB   ", "AB CD", "AB CD"}, "0+2=AB 3+2"},
        ColumnCase{"RuleWithGaps", {"----------", "---  -----", "----------"}, "0+10=----------"},
        ColumnCase{"RuleThatStartsLater", {"  ------", "--------"}, "0+8=--------"},
        ColumnCase{"TwoMarksAreNoRule", {"-=-=", "-= ="}, "0+4"},
        ColumnCase{"RuleNeedsTwoRecords", {"-----"}, "0+5"},
        ColumnCase{"LettersWithGapsAreNoRule", {"xxxx", "x xx"}, "0+4"},
        // A label a long value has run into, split off from three records on.
        ColumnCase{"LabelInsideARun", {"SMITHSONNAME X", "AL      NAME Y", "BOB     NAME Z"}, "0+8 8+4=NAME 13+1"},
        ColumnCase{"LabelInsideARunTwoRecords", {"SMITHSONNAME X", "AL      NAME Y"}, "0+12 13+1"},
        // Text the same in every record that goes on without a blank is the
        // start of the values, not a label.
        ColumnCase{"SameStartOfTheValues", {"NAMEJONES", "NAMEAL", "NAMEBOB"}, "0+9"},
        ColumnCase{"SameMiddleOfTheValues", {"AK9B", "CK9D", "EK9F"}, "0+4"},
        ColumnCase{"KeyPrefixIsNoLabel", {"ID0001 X", "ID0002 Y", "ID0003 Z"}, "0+6 7+1"},
        ColumnCase{"OneSameLetterIsNoLabel", {"AXB", "CXD", "EXF"}, "0+3"},
        ColumnCase{"SameDigitsAreNoLabel", {"A12B", "C12D", "E12F"}, "0+4"},
        // One value in every record of the file is still a field: a station's
        // key, a year, a flag; a word label followed by a blank is not.
        ColumnCase{"StationKeyOnEveryLine", {"USW00094728 12", "USW00094728 7", "USW00094728 30"}, "0+11 12+2"},
        ColumnCase{"YearOnEveryLine", {"1990 A", "1990 B", "1990 C"}, "0+4 5+1"},
        ColumnCase{"FlagOnEveryLine", {"N 12", "N 7", "N 30"}, "0+1 2+2"},
        ColumnCase{"LabelsWithMarks", {"NAME: AL Total 3", "NAME: BO Total 4"}, "0+5=NAME: 6+2 9+5=Total 15+1"},
        // A mark some records leave out is a value (a sign), not a rule.
        ColumnCase{"MarkInSomeRecordsOnly", {"   12", "-  40", "    3", "-   9"}, "0+1 3+2"},
        ColumnCase{"RuleInFewRecords", {"AB", "AB ---", "AB", "AB"}, "0+2=AB 3+3"}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// What reads as a label when a run is the same in every record.
TEST(WordLabelTest, LabelsAndValues) {
  for (const char* label : {"NAME", "NAME:", "Total", "K:", "ID3", "TEL#", "NO.", "(kg)", "CITY11", "A/C"}) {
    EXPECT_TRUE(isWordLabel(label)) << label;
  }
  for (const char* value : {"USW00094728", "N", "Y", "A1", "1990", "9AB", "----", "$", "", "GHCND:USW00094728",
                            "X7Y8"}) {
    EXPECT_FALSE(isWordLabel(value)) << value;
  }
}

}  // namespace
}  // namespace harvel::layout

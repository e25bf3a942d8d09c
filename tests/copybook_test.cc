// COBOL copybooks read into columns with their types: where each item's
// bytes lie (groups, OCCURS, FILLER, REDEFINES, separate signs, packed and
// binary widths), what each item's picture means, and every copybook the
// reader refuses, in words naming its line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "layout_table/copybook_types.h"
#include "layout_table/layout_form.h"
#include "layout_table/layout_forms.h"
#include "layout_table/layout_table.h"
#include "record_types/file_layout.h"
#include "record_types/line_test.h"
#include "types/field_type.h"
#include "types/typed_value.h"

namespace harvel::layout {
namespace {

// "NAME first-last kind[.decimals][ sign][ storage]", one a column.
std::string describe(const Layout& layout) {
  std::string text;
  for (const Column& c : layout.columns) {
    const types::FieldType& t = c.valueType;
    text += c.name + " " + std::to_string(c.start + 1) + "-" + std::to_string(c.start + c.length) + " " +
            types::kindName(t.kind);
    if (t.decimals != 0) {
      text += '.';
      text += std::to_string(t.decimals);
    }
    if (t.scale != 0) text += " scale " + std::to_string(t.scale);
    if (t.kind == types::ValueKind::kInteger || t.kind == types::ValueKind::kDecimal) {
      if (t.storage == types::Storage::kPacked) text += " packed";
      else if (t.storage == types::Storage::kBinary) text += t.binarySigned ? " binary" : " unsigned binary";
      else text += std::string(" ") + types::signName(t.sign);
    }
    text += "; ";
  }
  return text;
}

struct CopybookCase {
  const char* name;
  const char* text;
  const char* columns;
};

void PrintTo(const CopybookCase& c, std::ostream* os) { *os << c.name; }

class CopybookTest : public ::testing::TestWithParam<CopybookCase> {};

TEST_P(CopybookTest, ColumnsAndTypes) {
  Layout layout;
  std::vector<std::string> notes;
  const Outcome read = readCopybook(GetParam().text, &layout, &notes);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(describe(layout), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(
    Copybooks, CopybookTest,
    ::testing::Values(
        CopybookCase{"FixedFormWithSequenceNumbers",
                     "000100 01  CUSTOMER.\n"
                     "000200*    a comment, whatever it says: 05 X PIC 9.\n"
                     "000300     05  CUST-ID     PIC 9(6).                                    SEQ00003\n"
                     "000400     05  CUST-NAME   PIC X(20).\n",
                     "CUST-ID 1-6 integer none; CUST-NAME 7-26 text; "},
        CopybookCase{"FreeFormWithInlineComments",
                     "01 REC. *> the record\n  05 A PIC XX. *> two bytes\n  05 B PICTURE IS 999.\n",
                     "A 1-2 text; B 3-5 integer none; "},
        CopybookCase{"SignsAndDecimals",
                     "01 R.\n 05 ZONED PIC S9(5)V99.\n 05 LEAD PIC S999 SIGN IS LEADING.\n"
                     " 05 SEP PIC S9(3)V9 SIGN TRAILING SEPARATE CHARACTER.\n 05 LSEP PIC S99 LEADING SEPARATE.\n"
                     " 05 PLAIN PIC 9(4)V9(2).\n",
                     "ZONED 1-7 decimal.2 zoned; LEAD 8-10 integer leading zoned; SEP 11-15 decimal.1 trailing "
                     "separate; LSEP 16-18 integer leading separate; PLAIN 19-24 decimal.2 none; "},
        CopybookCase{"ScalingPositions",
                     "01 R.\n 05 HUNDREDS PIC 9(3)PP.\n 05 SMALL PIC VPP99.\n 05 TINY PIC PP9.\n",
                     "HUNDREDS 1-3 integer scale 2 none; SMALL 4-5 decimal.4 none; TINY 6-6 decimal.3 none; "},
        CopybookCase{"FillerTakesItsBytes",
                     "01 R.\n 05 A PIC X.\n 05 FILLER PIC X(3).\n 05 PIC X(2).\n 05 B PIC 9.\n",
                     "A 1-1 text; B 7-7 integer none; "},
        CopybookCase{"OccursOfAnItemAndOfAGroup",
                     "01 WEATHER.\n 05 STATION PIC X(4).\n 05 DAY-VALUE OCCURS 3 TIMES.\n"
                     "   10 TMAX PIC S9(3).\n   10 FLAG PIC X.\n 05 TOTALS PIC 9(2) OCCURS 2.\n",
                     "STATION 1-4 text; TMAX_1 5-7 integer zoned; FLAG_1 8-8 text; TMAX_2 9-11 integer zoned; "
                     "FLAG_2 12-12 text; TMAX_3 13-15 integer zoned; FLAG_3 16-16 text; TOTALS_1 17-18 integer "
                     "none; TOTALS_2 19-20 integer none; "},
        CopybookCase{"NestedOccursNameOuterFirst",
                     "01 R.\n 05 YEAR-ROW OCCURS 2.\n  10 Q OCCURS 2 INDEXED BY QI.\n   15 V PIC 9.\n",
                     "V_1_1 1-1 integer none; V_1_2 2-2 integer none; V_2_1 3-3 integer none; V_2_2 4-4 integer "
                     "none; "},
        CopybookCase{"RedefinesKeepsTheFirstView",
                     "01 R.\n 05 WHEN-TEXT PIC X(8).\n 05 WHEN-PARTS REDEFINES WHEN-TEXT.\n   10 YYYY PIC 9(4).\n"
                     "   10 MMDD PIC 9(4).\n 05 AFTER PIC X.\n",
                     "WHEN-TEXT 1-8 text; AFTER 9-9 text; "},
        CopybookCase{"PackedAndBinaryWidths",
                     "01 R.\n 05 P1 PIC S9(7)V99 COMP-3.\n 05 P2 PIC 9(4) PACKED-DECIMAL.\n"
                     " 05 B2 PIC S9(4) COMP.\n 05 B4 PIC 9(9) BINARY.\n 05 B8 PIC S9(18) USAGE IS COMP-4.\n",
                     "P1 1-5 decimal.2 packed; P2 6-8 integer packed; B2 9-10 integer binary; B4 11-14 integer "
                     "unsigned binary; B8 15-22 integer binary; "},
        CopybookCase{"UsageOfAGroupGoesToItsItems",
                     "01 R.\n 05 AMOUNTS USAGE COMP-3.\n  10 A PIC S9(3).\n  10 B PIC S9(5).\n 05 C PIC X.\n",
                     "A 1-2 integer packed; B 3-5 integer packed; C 6-6 text; "},
        CopybookCase{"SameNameInTwoGroups",
                     "01 R.\n 05 PAID.\n  10 AMOUNT PIC 9(3).\n 05 OWED.\n  10 AMOUNT PIC 9(3).\n",
                     "PAID.AMOUNT 1-3 integer none; OWED.AMOUNT 4-6 integer none; "},
        CopybookCase{"NoRecordLevel", "05 A PIC X(2).\n05 B PIC 9.\n", "A 1-2 text; B 3-3 integer none; "},
        CopybookCase{"EditedPictureIsText", "01 R.\n 05 SHOWN PIC -ZZ,ZZ9.99.\n", "SHOWN 1-10 text; "}),
    [](const ::testing::TestParamInfo<CopybookCase>& info) { return std::string(info.param.name); });

// "NAME at FIRST, EACH x OCCURS by STRIDE: NAMES", one a repeated group.
std::string groupsOf(const Layout& layout) {
  std::string text;
  for (const record_types::RepeatedGroup& g : layout.groups) {
    text += g.name + " at " + std::to_string(g.first) + ", " + std::to_string(g.each) + " x " +
            std::to_string(g.occurs) + " by " + std::to_string(g.stride) + ":";
    for (const std::string& name : g.names) text += " " + name;
    text += "; ";
  }
  return text;
}

TEST(Copybook, OccursOnANamedGroupIsARepeatedGroup) {
  const struct {
    const char* text;
    const char* groups;
  } cases[] = {
      // FILLER takes bytes of the stride and no column; an item's OCCURS is
      // no group.
      {"01 R.\n 05 STATION PIC X(4).\n 05 DAY OCCURS 31 TIMES.\n   10 V PIC S9(4).\n   10 FILLER PIC X.\n"
       "   10 FLAG PIC X.\n 05 TOTAL PIC 9 OCCURS 2.\n",
       "DAY at 1, 2 x 31 by 6: V FLAG; "},
      // A group inside a repeated group stays wide in each occurrence.
      {"01 R.\n 05 YEAR-ROW OCCURS 2.\n  10 Q OCCURS 3.\n   15 V PIC 9.\n  10 N PIC X.\n",
       "YEAR-ROW at 0, 4 x 2 by 4: V_1 V_2 V_3 N; "},
      // A FILLER group is none. (The long form's AMOUNT is OWED's name too:
      // --long refuses that in words.)
      {"01 R.\n 05 PAID OCCURS 2.\n  10 AMOUNT PIC 9.\n 05 OWED.\n  10 AMOUNT PIC 9.\n 05 FILLER OCCURS 2.\n"
       "  10 X PIC 9.\n",
       "PAID at 0, 1 x 2 by 1: AMOUNT; "},
  };
  for (const auto& c : cases) {
    Layout layout;
    std::vector<std::string> notes;
    const Outcome read = readCopybook(c.text, &layout, &notes);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(groupsOf(layout), c.groups) << c.text;
  }
}

TEST(Copybook, ConditionNamesLabelTheirItem) {
  Layout layout;
  std::vector<std::string> notes;
  ASSERT_TRUE(readCopybook("01 R.\n 05 STATUS-CODE PIC X.\n   88 ACTIVE VALUE 'A'.\n   88 CLOSED VALUES 'C' 'X'.\n"
                           "   88 ANY-DIGIT VALUE '0' THRU '9'.\n 05 N PIC 9.\n",
                           &layout, &notes)
                  .ok());
  ASSERT_EQ(layout.columns.size(), 2u);
  std::string labels;
  for (const types::ValueLabel& l : layout.columns[0].valueType.labels) labels += l.code + "=" + l.label + " ";
  EXPECT_EQ(labels, "A=ACTIVE C=CLOSED X=CLOSED ");
  EXPECT_TRUE(layout.columns[1].valueType.labels.empty());
}

// The values of a record cut by the copybook: the fixture's numbers are
// written by hand from the pictures.
TEST(Copybook, ValuesOfAKnownRecord) {
  Layout layout;
  std::vector<std::string> notes;
  ASSERT_TRUE(readCopybook("01 R.\n 05 ID PIC 9(4).\n 05 BAL PIC S9(5)V99.\n 05 RATE PIC SV999 SIGN LEADING SEPARATE.\n"
                           " 05 MONTHS OCCURS 2.\n  10 M PIC S99.\n",
                           &layout, &notes)
                  .ok());
  const std::string record = "0042001234}+7501K1A";
  std::vector<std::string> values;
  for (const Column& c : layout.columns) {
    const types::Value value = types::readValue(c.valueType, record.substr(c.start, c.length));
    std::string out;
    types::appendValueText(c.valueType.kind, value, out);
    values.push_back(out);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"42", "-123.40", "0.750", "-12", "11"}));
}

// Literals continued onto the next line, and joined by &: the codes of the
// level 88 conditions they give.
TEST(Copybook, ContinuedLiterals) {
  const struct {
    const char* name;
    const char* text;
    std::string codes;
  } cases[] = {
      // The literal runs to column 72, blanks an editor dropped included,
      // and goes on after the continuation's quote.
      {"FixedFormToColumn72",
       "       01  R.\n"
       "           05  FULL-NAME   PIC X(45).\n"
       "               88  LONG-NAME VALUE 'FIRST PART OF A LONG NAME\n"
       "      -        'CONTINUED'.\n",
       "FIRST PART OF A LONG NAME           CONTINUED|"},
      // Columns 73 to 80 are no code, on the continued line or after it.
      {"FixedFormWithSequenceArea",
       "000100 01  R.\n"
       "000200     05  FULL-NAME   PIC X(45).\n"
       "000300         88  LONG-NAME VALUE 'FIRST PART OF A LONG NAME           SEQ00003\n"
       "000400-        'CONTINUED'.                                             SEQ00004\n",
       "FIRST PART OF A LONG NAME           CONTINUED|"},
      {"FixedFormTwiceContinued",
       "       01  R.\n"
       "           05  T   PIC X(140).\n"
       "               88  T-1 VALUE 'A\n"
       "      -    'B\n"
       "      -    'C'.\n",
       "A                                         B                                                           C|"},
      // A word goes on with the continuation's first character.
      {"FixedFormWord",
       "       01  R.\n"
       "           05  T   PIC X.\n"
       "               88  T-1 VAL\n"
       "      -        UE 'Y'.\n",
       "Y|"},
      {"FreeForm", "01 R.\n 05 T PIC X(6).\n   88 T-1 VALUE 'ABC'-\n     'DEF'.\n", "ABCDEF|"},
      {"Concatenated", "01 R.\n 05 T PIC X(6).\n   88 T-1 VALUES 'AB' & \"C'D\"\n     & 'E' 'Z'.\n", "ABC'DE|Z|"},
  };
  for (const auto& c : cases) {
    Layout layout;
    std::vector<std::string> notes;
    const Outcome read = readCopybook(c.text, &layout, &notes);
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.message();
    std::string codes;
    for (const types::ValueLabel& label : layout.columns.at(0).valueType.labels) codes += label.code + "|";
    EXPECT_EQ(codes, c.codes) << c.name;
  }
}

struct RefusedCase {
  const char* name;
  const char* text;
  const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CopybookRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CopybookRefusedTest, InWords) {
  Layout layout;
  std::vector<std::string> notes;
  const Outcome read = readCopybook(GetParam().text, &layout, &notes);
  ASSERT_FALSE(read.ok()) << describe(layout);
  EXPECT_NE(read.message().find(GetParam().message), std::string::npos) << read.message();
}

INSTANTIATE_TEST_SUITE_P(
    Copybooks, CopybookRefusedTest,
    ::testing::Values(
        RefusedCase{"RecordTypes", "01 A.\n 05 X PIC X.\n01 B REDEFINES A.\n 05 Y PIC 9.\n",
                    "line 3: a second record, B (REDEFINES A): a file with several kinds of record needs record types, "
                    "which one definition file cannot hold; harvel-batch -f reads the copybook's records as record "
                    "types, and harvel-fld --layout-file-out writes them as a layout file"},
        RefusedCase{"VaryingOccurs", "01 R.\n 05 N PIC 9.\n 05 V PIC X OCCURS 1 TO 5 DEPENDING ON N.\n",
                    "line 3: OCCURS ... DEPENDING ON"},
        RefusedCase{"NoPeriodAtTheEnd", "01 R.\n 05 A PIC X", "line 2: the last entry has no period"},
        RefusedCase{"NotALevel", "01 R.\n AB PIC X.\n", "line 2: an entry starts with its level number"},
        RefusedCase{"UnknownClause", "01 R.\n 05 A PIC X FROBNICATE.\n", "'FROBNICATE' is no clause"},
        RefusedCase{"GroupWithAPicture", "01 R PIC X.\n 05 A PIC X.\n", "line 1: R has a PIC and items under it"},
        RefusedCase{"ItemWithoutAPicture", "01 R.\n 05 A.\n 05 B PIC X.\n", "line 2: A has neither a PIC"},
        RefusedCase{"Floating", "01 R.\n 05 F COMP-2.\n", "floating-point"},
        RefusedCase{"NativeBinary", "01 R.\n 05 F PIC S9(4) COMP-5.\n", "write COMP or BINARY"},
        RefusedCase{"PackedText", "01 R.\n 05 F PIC X(4) COMP-3.\n", "which holds numbers"},
        RefusedCase{"TooManyDigits", "01 R.\n 05 F PIC 9(19).\n", "more than 18 digits"},
        RefusedCase{"BadRepeat", "01 R.\n 05 F PIC X(0).\n", "repeat count"},
        RefusedCase{"SignNotFirst", "01 R.\n 05 F PIC 9S9.\n", "S comes once, first"},
        RefusedCase{"RedefinesFarBack", "01 R.\n 05 A PIC X.\n 05 B PIC X.\n 05 C REDEFINES A PIC X.\n",
                    "line 4: C REDEFINES A, which is not the item just before it"},
        RefusedCase{"UnclosedLiteral", "01 R.\n 05 A PIC X VALUE 'ab.\n", "line 2: a literal is never closed"},
        RefusedCase{"OnlyFiller", "01 R.\n 05 FILLER PIC X(3).\n", "only FILLER"},
        RefusedCase{"OccursPastReason", "01 R.\n 05 A OCCURS 1000.\n  10 B OCCURS 1000.\n   15 C PIC X.\n",
                    "more than 100000 columns"},
        RefusedCase{"Empty", "      * nothing but a comment\n", "no data description entry"},
        RefusedCase{"ContinuationWithoutAQuote",
                    "       01  R.\n           05  T PIC X(9) VALUE 'ABC\n      -        DEF'.\n",
                    "line 3: a literal continued from the line before goes on after a '"},
        RefusedCase{"ContinuationOfNothing", "      -    01 R.\n           05 T PIC X.\n",
                    "line 1: a continuation line (- in column 7) follows no line of code"},
        RefusedCase{"FreeFormContinuationWithoutAQuote", "01 R.\n 05 T PIC X(6) VALUE 'ABC'-\n DEF'.\n",
                    "line 3: a literal continued from the line before"},
        RefusedCase{"FreeFormContinuedAtTheEnd", "01 R.\n 05 T PIC X(6) VALUE 'ABC'-\n",
                    "line 2: the last line continues a literal on no line"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// "TYPE [test]: FIELD first-last ...", one a type.
std::string describe(const record_types::FileLayout& file) {
  std::string text;
  for (const record_types::RecordType& type : file.types) {
    text += type.name;
    for (const record_types::LineTest& test : type.tests) text += " [" + record_types::describe(test) + "]";
    text += ":";
    for (const record_types::FieldAttributes& f : type.fields) {
      text += " " + f.name + " " + std::to_string(f.start + 1) + "-" + std::to_string(f.start + f.length);
    }
    text += "; ";
  }
  return text;
}

struct TypesCase {
  const char* name;
  const char* text;
  const char* types;   // the types and their tests
  const char* untold;  // part of why the records are not told apart; empty when they are
};

void PrintTo(const TypesCase& c, std::ostream* os) { *os << c.name; }

class CopybookTypesTest : public ::testing::TestWithParam<TypesCase> {};

TEST_P(CopybookTypesTest, RecordsBecomeTypes) {
  std::vector<CopybookRecord> records;
  std::vector<std::string> notes;
  const Outcome read = readCopybookRecords(GetParam().text, &records, &notes);
  ASSERT_TRUE(read.ok()) << read.message();
  record_types::FileLayout file;
  std::string untold;
  const Outcome typed = copybookRecordTypes(records, &file, &untold);
  ASSERT_TRUE(typed.ok()) << typed.message();
  EXPECT_EQ(describe(file), GetParam().types);
  if (*GetParam().untold == '\0') {
    EXPECT_EQ(untold, "");
    std::string error;
    EXPECT_TRUE(record_types::finishFileLayout(&file, &error)) << error;
  } else {
    EXPECT_NE(untold.find(GetParam().untold), std::string::npos) << untold;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Copybooks, CopybookTypesTest,
    ::testing::Values(
        TypesCase{"HeaderDetailTrailer",
                  "       01  HEADER-REC.\n"
                  "           05  REC-TYPE     PIC X.\n"
                  "               88  IS-HEADER VALUE 'H'.\n"
                  "           05  BANK         PIC X(10).\n"
                  "       01  DETAIL-REC.\n"
                  "           05  REC-TYPE     PIC X.\n"
                  "               88  IS-DETAIL VALUES 'D' 'E'.\n"
                  "           05  AMOUNT       PIC S9(5)V99.\n"
                  "       01  TRAILER-REC REDEFINES DETAIL-REC.\n"
                  "           05  REC-TYPE     PIC X.\n"
                  "               88  IS-TRAILER VALUE 'T'.\n"
                  "           05  FILLER       PIC X(2).\n"
                  "           05  COUNT-OF     PIC 9(4).\n",
                  "HEADER-REC [byte 1 on is \"H\"]: REC-TYPE 1-1 BANK 2-11; "
                  "DETAIL-REC [byte 1 on is \"D\" or \"E\"]: REC-TYPE 1-1 AMOUNT 2-8; "
                  "TRAILER-REC [byte 1 on is \"T\"]: REC-TYPE 1-1 COUNT-OF 4-7; ",
                  ""},
        // A text code is padded with blanks, a number's with zeros, as
        // COBOL compares them; a field whose codes some record lacks is
        // passed over for the next.
        TypesCase{"CodesPaddedAndTheFirstFieldThatTellsThemApart",
                  "01 A.\n 05 FLAG PIC X. 88 ON-A VALUE 'Y'.\n 05 KIND PIC XX. 88 IS-A VALUE 'A'.\n"
                  " 05 N PIC 99. 88 N-A VALUE 1.\n"
                  "01 B.\n 05 FLAG PIC X.\n 05 KIND PIC XX. 88 IS-B VALUE 'B' SPACE.\n",
                  "A [byte 2 on is \"A \"]: FLAG 1-1 KIND 2-3 N 4-5; "
                  "B [byte 2 on is \"B \" or \"  \"]: FLAG 1-1 KIND 2-3; ",
                  ""},
        TypesCase{"NumberCodePaddedWithZeros",
                  "01 A.\n 05 T PIC 99. 88 T-A VALUE 1.\n 05 X PIC X.\n01 B.\n 05 T PIC 99. 88 T-B VALUE 12.\n",
                  "A [byte 1 on is \"01\"]: T 1-2 X 3-3; B [byte 1 on is \"12\"]: T 1-2; ", ""},
        TypesCase{"NoConditions", "01 A.\n 05 X PIC X.\n01 B.\n 05 Y PIC 9.\n", "A: X 1-1; B: Y 1-1; ",
                  "its 2 records are not told apart"},
        TypesCase{"ARecordWithout",
                  "01 A.\n 05 T PIC X. 88 T-A VALUE 'A'.\n01 B.\n 05 T PIC X. 88 T-B VALUE 'B'.\n01 C.\n 05 T PIC X.\n",
                  "A: T 1-1; B: T 1-1; C: T 1-1; ", "the record C has no level 88 condition on bytes 1 to 1, where A has"},
        TypesCase{"ACodeInTwoRecords",
                  "01 A.\n 05 T PIC X. 88 T-A VALUE 'A'.\n01 B.\n 05 T PIC X. 88 T-B VALUES 'B' 'A'.\n",
                  "A: T 1-1; B: T 1-1; ", "two records have the code 'A' on bytes 1 to 1"},
        TypesCase{"ARange",
                  "01 A.\n 05 T PIC 9. 88 T-A VALUE 1 THRU 4.\n01 B.\n 05 T PIC 9. 88 T-B VALUE 5.\n",
                  "A: T 1-1; B: T 1-1; ", "give a range (THRU)"},
        TypesCase{"NotAtTheSamePlace",
                  "01 A.\n 05 T PIC X. 88 T-A VALUE 'A'.\n01 B.\n 05 F PIC X.\n 05 T PIC X. 88 T-B VALUE 'B'.\n",
                  "A: T 1-1; B: F 1-1 T 2-2; ", "the record B has no level 88 condition on bytes 1 to 1"}),
    [](const ::testing::TestParamInfo<TypesCase>& info) { return std::string(info.param.name); });

TEST(CopybookTypes, RefusedInWords) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"01 A.\n 05 T PIC X.\n01 B REDEFINES Z.\n 05 U PIC X.\n", "line 3: B REDEFINES Z, which is no record before it"},
      {"05 X PIC X.\n01 A.\n 05 T PIC X.\n01 B.\n 05 U PIC X.\n", "line 1: X is outside every 01 record"},
      {"01 A.\n 05 T PIC X.\n01 B.\n 05 FILLER PIC X.\n", "line 3: the record B names no item with bytes"},
      {"01 A.\n 05 T PIC X. 88 T-A VALUE 'A'.\n01 B.\n 05 T PIC X. 88 T-B VALUE 'B'.\n 05 N PIC S9(5) COMP-3.\n",
       "line 5: N is packed decimal (COMP-3), whose bytes are kept whole only in records read by their length"},
  };
  for (const auto& c : cases) {
    record_types::FileLayout file;
    std::vector<std::string> notes;
    bool several = false;
    const Outcome read = readCopybookTypes("f.cpy", c.text, &file, &notes, &several);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_NE(read.message().find(c.message), std::string::npos) << read.message();
    EXPECT_EQ(read.message().rfind("f.cpy", 0), 0u) << read.message();
  }
}

TEST(CopybookTypes, OneRecordIsLeftToTheLayoutForms) {
  record_types::FileLayout file;
  std::vector<std::string> notes;
  bool several = true;
  ASSERT_TRUE(readCopybookTypes("f.cpy", "01 A.\n 05 T PIC X. 88 T-A VALUE 'A'.\n", &file, &notes, &several).ok());
  EXPECT_FALSE(several);
  EXPECT_TRUE(file.types.empty());
}

// Records the copybook does not tell apart are refused for a run, and kept
// without tests when the caller asks for them.
TEST(CopybookTypes, UntoldTypesRefusedOrKept) {
  const char* text = "01 A.\n 05 X PIC X.\n01 B.\n 05 Y PIC 9.\n";
  record_types::FileLayout file;
  std::vector<std::string> notes;
  bool several = false;
  const Outcome refused = readCopybookTypes("f.cpy", text, &file, &notes, &several);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("harvel-fld --layout-file-out FILE.toml f.cpy"), std::string::npos)
      << refused.message();
  std::string untold;
  ASSERT_TRUE(readCopybookTypes("f.cpy", text, &file, &notes, &several, &untold).ok());
  EXPECT_TRUE(several);
  EXPECT_NE(untold.find("not told apart"), std::string::npos) << untold;
  EXPECT_EQ(describe(file), "A: X 1-1; B: Y 1-1; ");
}

TEST(Copybook, FoundFromItsContent) {
  EXPECT_EQ(findLayoutForm("       01  REC.\n           05  A  PIC X(3).\n", "layout.txt"), LayoutForm::kCopybook);
  EXPECT_EQ(findLayoutForm("000100 01 REC.\n000200    05 A PIC 9.\n", ""), LayoutForm::kCopybook);
  EXPECT_EQ(findLayoutForm("01 REC.\n", "rec.cpy"), LayoutForm::kCopybook);
  // A SAS program that happens to hold a number and a word is not one.
  EXPECT_EQ(findLayoutForm("data d;\n input 01 a $ 1-2;\n", "d.sas"), LayoutForm::kSasInput);
  EXPECT_EQ(findLayoutForm("name,start,length\npic,1,2\n", "t.csv"), LayoutForm::kTable);
}

}  // namespace
}  // namespace harvel::layout

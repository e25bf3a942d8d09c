// The types the published layout forms give their columns, as --typed and
// --sqlite write them: what each form says plainly is carried over (its
// decimals too), and what it does not say stays text.
#include "layout_table/column_types.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "layout_table/layout_form.h"
#include "types/field_type.h"

namespace harvel::layout {
namespace {

// One layout form and the types expected of its columns. The pointers are not owned; the cases
// below give string literals, which outlive the tests.
struct FormCase {
  // Ends the test's name, so it must be unique among the cases and hold only letters, digits and
  // underscores.
  const char* name;
  const char* file;
  const char* text;
  const char* types;  // "NAME kind[.decimals][ format]; ..."
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormCase; without it a case is shown as raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// Flattens the columns, in layout order, into one string to compare. Each column ends in "; ", the
// last too, so an expected text needs that ending.
std::string describe(const Layout& layout) {
  std::string text;
  for (const Column& c : layout.columns) {
    text += c.name + " " + types::kindName(c.valueType.kind);
    // Zero decimals are left out: AGE in the SPSS case reads "decimal", not "decimal.0".
    if (c.valueType.decimals != 0) {
      text += '.';
      text += std::to_string(c.valueType.decimals);
    }
    if (!c.valueType.format.empty()) text += " " + c.valueType.format;
    if (c.valueType.sign == types::SignForm::kNone) text += " unsigned";
    text += "; ";
  }
  return text;
}

class ColumnTypesTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(ColumnTypesTest, CarriedFromTheForm) {
  Layout layout;
  std::vector<std::string> notes;
  // The text is handed over with the file name, so no case needs a file on disk.
  const Outcome read = readLayoutFile(GetParam().file, GetParam().text, PositionBase::kFound, &layout, &notes);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(describe(layout), GetParam().types);
}

// An integer type with decimals becomes a decimal: E, "int" with 1, gives "decimal.1". A column
// without a type differs by form: AGE is decimal in SPSS, age stays text in Stata.
INSTANTIATE_TEST_SUITE_P(
    Forms, ColumnTypesTest,
    ::testing::Values(
        FormCase{"SasColumnAndFormattedInput", "s.sas",
                 "input name $ 1-10 pay 11-16 .2 @20 rate 5.3 @25 born yymmdd8. @33 w comma8.2 @41 d julian5.;",
                 "name text; pay decimal.2; rate decimal.3; born date YYYYMMDD; w text; d date YYDDD; "},
        FormCase{"SpssFormats", "s.sps", "DATA LIST FIXED /1 ID 1-5 (N) NAME 6-15 (A) WAGE 16-22 (F,2) AGE 23-25.",
                 "ID integer unsigned; NAME text; WAGE decimal.2; AGE decimal; "},
        FormCase{"StataStorageTypes", "s.do", "infix long id 1-6 str name 7-16 double wage 17-24 age 25-27 using d",
                 "id integer; name text; wage decimal; age text; "},
        FormCase{"DdiNumericWithDecimals", "c.xml",
                 "<codeBook><dataDscr>"
                 "<var name=\"INC\" dcml=\"4\"><location StartPos=\"1\" EndPos=\"11\"/><varFormat type=\"numeric\"/></var>"
                 "<var name=\"ST\"><location StartPos=\"12\" EndPos=\"13\"/><varFormat type=\"character\"/></var>"
                 "</dataDscr></codeBook>",
                 "INC decimal.4; ST text; "},
        FormCase{"TableTypeColumn", "t.csv", "name,start,length,type,decimals\nA,1,5,integer,\nB,6,8,date,\nC,14,6,numeric,2\n"
                 "D,20,3,char,\nE,23,4,int,1\n",
                 "A integer; B date; C decimal.2; D text; E decimal.1; "}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harvel::layout

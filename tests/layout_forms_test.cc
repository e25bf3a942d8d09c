// The readers of the published layout forms, by tables of cases: each text
// read into its columns (line:first-last, counted from 1 as the forms
// count), each wrong text refused with words naming its line and fault,
// and the form of a file found from its content and its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_table/layout_form.h"
#include "layout_table/layout_forms.h"
#include "layout_table/layout_table.h"

namespace harvel::layout {
namespace {

// "name line:first-last, ..." with the record's lines at the end.
std::string describe(const Layout& layout) {
  std::string text;
  for (const Column& c : layout.columns) {
    // A column's start is kept from 0 and its line from 1, so just the start is raised by one. The
    // last byte is start + length with nothing added: a start of 4 and a length of 10 print as
    // 5-14.
    text += c.name + " " + std::to_string(c.line) + ":" + std::to_string(c.start + 1) + "-" +
            std::to_string(c.start + c.length) + ", ";
  }
  // The count of lines is printed apart from the columns because a record can be longer than the
  // last line that holds one. With no columns at all the text is just "lines N".
  return text + "lines " + std::to_string(layout.lines);
}

using Reader = Outcome (*)(std::string_view, Layout*);

// The expected text is compared whole with what describe gives, so a case also fixes the order of
// the columns and the number of lines.
struct Good {
  const char* text;
  const char* columns;
};

// The message is searched for this part, so a case that must fix the line number has to include
// the "line N:" words itself.
struct Bad {
  const char* text;
  const char* message;  // a part of the message
};

// Runs one reader over a table of texts. The checks are EXPECTs, so one wrong case does not hide
// those after it, and the text of the case is printed to tell which one failed.
void expectRead(Reader read, const std::vector<Good>& cases) {
  for (const Good& c : cases) {
    // A new layout for each case, so that columns left from one text cannot make the next one pass
    // or fail.
    Layout layout;
    const Outcome done = read(c.text, &layout);
    EXPECT_TRUE(done.ok()) << c.text << "\n" << done.message();
    // After a refused read the layout may be empty or half filled; comparing it would only add a
    // second, misleading failure.
    if (done.ok()) {
      EXPECT_EQ(describe(layout), c.columns) << c.text;
    }
  }
}

void expectRefused(Reader read, const std::vector<Bad>& cases) {
  for (const Bad& c : cases) {
    Layout layout;
    const Outcome done = read(c.text, &layout);
    // The streamed words are evaluated only when the check fails, so describe runs just for a text
    // that was wrongly accepted and shows what it was taken for.
    EXPECT_FALSE(done.ok()) << c.text << " was read as " << describe(layout);
    EXPECT_NE(done.message().find(c.message), std::string::npos) << c.text << "\n  said: " << done.message();
  }
}

TEST(SasInput, ColumnsPointersAndLines) {
  expectRead(readSasInput, {
      {"input name $ 1-10 sex $ 11 age 12-14 .1;", "name 1:1-10, sex 1:11-11, age 1:12-14, lines 1"},
      {"INPUT @1 id 4. @12 name $char10. +2 w comma8.2;", "id 1:1-4, name 1:12-21, w 1:24-31, lines 1"},
      {"input id 4. name $10. born yymmdd8.;", "id 1:1-4, name 1:5-14, born 1:15-22, lines 1"},
      {"input #1 a 1-2 #2 b 3-4 / c 1;", "a 1:1-2, b 2:3-4, c 3:1-1, lines 3"},
      {"input name $1-10 @;", "name 1:1-10, lines 1"},
      {"/* input x 1-2; */ data d;\n * input y 3-4;\n infile 'd.dat';\n input z 5-6;\nrun;", "z 1:5-6, lines 1"},
  });
}

// Decimals come from two places: a separate .2 after a column range, or the digits after the point
// of an informat, as in 5.3. The label of pay holds a comma, which must stay part of the quoted
// text.
TEST(SasInput, KeepsTypesDecimalsAndLabels) {
  Layout layout;
  ASSERT_TRUE(readSasInput("input name $ 1-10 pay 11-16 .2 @20 rate 5.3;\nlabel name = 'Full name' pay=\"Pay, monthly\";",
                           &layout).ok());
  // An ASSERT, because the lines below index the columns and must not run on a shorter list.
  ASSERT_EQ(layout.columns.size(), 3u);
  EXPECT_EQ(layout.columns[0].type, "$");
  EXPECT_EQ(layout.columns[0].label, "Full name");
  EXPECT_EQ(layout.columns[1].decimals, 2);
  EXPECT_EQ(layout.columns[1].label, "Pay, monthly");
  EXPECT_EQ(layout.columns[2].type, "5.3");
  EXPECT_EQ(layout.columns[2].decimals, 3);
}

TEST(SasInput, RefusesWhatHasNoFixedColumns) {
  expectRefused(readSasInput, {
      {"input name $ age;", "list input cannot be cut from fixed positions"},
      {"input (a b) (2.);", "grouped variable lists"},
      {"data x;\ninput a 1-2;\ninput b 3-4;", "line 3: a second INPUT statement"},
      {"input a 5-3;", "line 1: INPUT: a ends at column 3, before its first 5"},
      {"input a $char.;", "the informat $char. of a gives no width"},
      {"data x; set y; run;", "no INPUT statement"},
      {"input a 1-5\n b 3-6;", "line 2: columns a (bytes 1 to 5) and b (bytes 3 to 6) overlap"},
      {"input @0 a 2.;", "a starts at column 0"},
      {"input @(x+1) a 2.;", "pointers by expressions or variables are not read"},
      {"input a : $10.;", "modified list input"},
      {"input a 1-2 b 'x';", "b has no columns and no informat"},
      {"input a 1-2; label a = 'open;", "a quote is opened and never closed"},
      {"input #301 a 1-2;", "beyond the 300 lines a record can have"},
  });
}

// Names before one range share it evenly: a b c 1-9 gives three bytes each, and q1 TO q3 1-6 is
// first spelled out as three names of two bytes. With formats the position runs on: name ends at
// 14, 2X passes over 15 and 16, F3.1 takes 17-19, and T30 jumps to byte 30. RECORDS=4 sets the
// record's lines even though two are described. In the last case a blank line ends the command
// without a period, so the DATA after it is no variable.
TEST(SpssDataList, RangesRecordsAndFormats) {
  expectRead(readSpssDataList, {
      {"DATA LIST FIXED /name 1-10 (A) age 11-13.", "name 1:1-10, age 1:11-13, lines 1"},
      {"data list / a b c 1-9.", "a 1:1-3, b 1:4-6, c 1:7-9, lines 1"},
      {"DATA LIST FILE='x.dat' RECORDS=3\n /1 id 1-4\n /2 x 1-2 / y 5-6.", "id 1:1-4, x 2:1-2, y 3:5-6, lines 3"},
      {"DATA LIST RECORDS=4 / a 1-2 / b 1-2.", "a 1:1-2, b 2:1-2, lines 4"},
      {"DATA LIST / id (F4) name (A10) score (2X, F3.1) code (T30, A2).",
       "id 1:1-4, name 1:5-14, score 1:17-19, code 1:30-31, lines 1"},
      {"DATA LIST / q1 TO q3 1-6 (F,1).", "q1 1:1-2, q2 1:3-4, q3 1:5-6, lines 1"},
      {"DATA LIST FIXED NOTABLE name 1-10.", "name 1:1-10, lines 1"},
      {"* DATA LIST / x 1-2.\n/* a block */ DATA LIST / a 1-2\n   b 3-4.\nEXECUTE.", "a 1:1-2, b 1:3-4, lines 1"},
      {"DATA LIST / a 1-2\n\nDATA", "a 1:1-2, lines 1"},
  });
}

// The label 'Pay.' has a period inside its quotes and another after them; just the one outside may
// end the command. A bare (2) gives decimals and no type, while (COMMA,1) gives both.
TEST(SpssDataList, KeepsTypesDecimalsAndLabels) {
  Layout layout;
  ASSERT_TRUE(readSpssDataList("DATA LIST / name 1-10 (A) pay 11-16 (2) rate 17-20 (COMMA,1).\n"
                               "VARIABLE LABELS name 'Full name' / pay 'Pay.'.",
                               &layout).ok());
  ASSERT_EQ(layout.columns.size(), 3u);
  EXPECT_EQ(layout.columns[0].type, "A");
  EXPECT_EQ(layout.columns[0].label, "Full name");
  EXPECT_EQ(layout.columns[1].decimals, 2);
  EXPECT_EQ(layout.columns[1].label, "Pay.");
  EXPECT_EQ(layout.columns[2].type, "COMMA");
  EXPECT_EQ(layout.columns[2].decimals, 1);
}

// Ten columns for three variables leave a remainder, so the even split is refused rather than
// rounded. The counts of formats and variables must match too: (A2, A2) after the single name a
// leaves one format over.
TEST(SpssDataList, RefusesWhatHasNoFixedColumns) {
  expectRefused(readSpssDataList, {
      {"DATA LIST FREE / a b.", "not fixed columns"},
      {"DATA LIST / a b c 1-10.", "the 10 columns 1-10 do not split evenly among the 3 variables a to c"},
      {"DATA LIST / a.", "a has no columns"},
      {"DATA LIST / 1-4.", "the columns 1 follow no variable name"},
      {"DATA LIST / a 1-2.\nDATA LIST / b 1-2.", "line 2: a second DATA LIST command"},
      {"GET FILE='x.sav'.", "no DATA LIST command"},
      {"DATA LIST / a (A).", "the format A gives no width"},
      {"DATA LIST / a (A2, A2).", "is left with no variable to read"},
      {"DATA LIST / a 1-4\n  b 3-6.", "line 2: columns a (bytes 1 to 4) and b (bytes 3 to 6) overlap"},
      {"DATA LIST / q5 TO q1 1-5.", "q5 TO q1 is no range"},
      {"DATA LIST / a 4-2.", "ends before it starts"},
  });
}

// A line number may stand before the variables, as in 2: x 1-3, or before the range, as in x
// 2:5-6; without a count of lines the highest one used sets the record's length. A line end closes
// the command unless /// carries it on or #delimit ; is in force, where the semicolon closes it
// instead. A single number, as in flag 5, is a column of one byte.
TEST(StataInfix, ColumnsLinesAndContinuations) {
  expectRead(readStataInfix, {
      {"infix str name 1-10 age 11-13 using people.dat", "name 1:1-10, age 1:11-13, lines 1"},
      {"infix 2 lines 1: id 1-4 2: x 1-3 using f, clear", "id 1:1-4, x 2:1-3, lines 2"},
      {"infix id 1-4 x 2:5-6 using f", "id 1:1-4, x 2:5-6, lines 2"},
      {"infix 3 lines a 1-2 / b 1-2 using f", "a 1:1-2, b 2:1-2, lines 3"},
      {"* read it\ninfix a 1-2 /// the first\n  b 3-4 /// the end\n  using f // the file\nlist", "a 1:1-2, b 1:3-4, lines 1"},
      {"#delimit ;\ninfix\n a 1-2\n str8 b 3-10\nusing f;\n#delimit cr\nlist", "a 1:1-2, b 1:3-10, lines 1"},
      {"clear\ninfix flag 5 using f\nsummarize", "flag 1:5-5, lines 1"},
      {"infix a 1-2 using \"my data.raw\"", "a 1:1-2, lines 1"},
  });
}

// Unlike the SPSS form, several names before one range are not split evenly but refused. Where the
// columns stand in a separate dictionary, the message names that file, so that the user can give
// it instead.
TEST(StataInfix, RefusesWhatItCannotPlace) {
  expectRefused(readStataInfix, {
      {"infix using people.dct", "reads its columns from the dictionary people.dct"},
      {"infix a b 1-4 using f", "several names (a b) before one column range"},
      {"infix a using f", "a has no columns"},
      {"infix a 1-2 using f\ninfix b 1-2 using g", "line 2: a second infix command"},
      {"infix a 3-1 using f", "a ends at column 1, before its first 3"},
      {"use people", "no infix command"},
      {"infix a 1-2\nb 3-4 using f", "line 1: the infix command ends without using FILE"},  // b lacks its ///
      {"infix a 1-4 ///\n b 2-5 using f", "line 2: columns a (bytes 1 to 4) and b (bytes 2 to 5) overlap"},
  });
}

// In the infile form the position moves on by each format's width: _column(5) with %10s takes
// 5-14, so %3f after it takes 15-17. _skip(2) after a %2f passes over bytes 3 and 4, while _line
// and _newline start again at byte 1. A str5 without a format takes its width from the type, and
// :sexlbl takes no bytes. What follows the closing brace is data, not columns.
TEST(StataDictionary, InfixAndInfileForms) {
  expectRead(readStataDictionary, {
      {"infix dictionary using f {\n str name 1-10\n age 11-13\n}", "name 1:1-10, age 1:11-13, lines 1"},
      {"infix dictionary {\n 2 lines\n a 1-2\n 2: b 1-2\n}\n12\n34\n", "a 1:1-2, b 2:1-2, lines 2"},
      {"dictionary using f {\n_column(5) str10 name %10s \"Name\"\n int age %3f\n}", "name 1:5-14, age 1:15-17, lines 1"},
      {"dictionary {\n_lines(3)\n a %2f\n _skip(2) b %3s\n _line(2) c %1f\n _newline d %4.1f\n}",
       "a 1:1-2, b 1:5-7, c 2:1-1, d 3:1-4, lines 3"},
      {"infile dictionary {\n* a comment line\n str5 name\n byte sex :sexlbl %1f\n}", "name 1:1-5, sex 1:6-6, lines 1"},
  });
  // Checked apart because describe shows neither type, decimals nor label. The type is the
  // declared float, not the format; the format %8.2f gives the 2 decimals.
  Layout layout;
  ASSERT_TRUE(readStataDictionary("dictionary {\n float pay %8.2f \"Pay, monthly\"\n}", &layout).ok());
  EXPECT_EQ(layout.columns[0].type, "float");
  EXPECT_EQ(layout.columns[0].decimals, 2);
  EXPECT_EQ(layout.columns[0].label, "Pay, monthly");
}

TEST(StataDictionary, RefusesWhatItCannotPlace) {
  expectRefused(readStataDictionary, {
      {"dictionary {\n age\n}", "line 2: dictionary: age has no input format"},
      {"dictionary {\n age %10x\n}", "the input format %10x of age is not one of"},
      {"dictionary {\n _column(x) a %2f\n}", "_column(...) takes one whole number"},
      {"dictionary {\n a %2f\n", "the dictionary's \"{\" is never closed"},
      {"dictionary using f", "the dictionary has no \"{\""},
      {"dictionary {\n _foo(3) a %2f\n}", "_foo is no directive"},
      {"dictionary {\n}", "names no variables"},
      {"clear", "no dictionary"},
      {"dictionary {\n a %4f\n _column(3) b %2f\n}", "line 3: columns a (bytes 1 to 4) and b (bytes 3 to 4) overlap"},
  });
}

constexpr char kCodebook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ddi:codeBook xmlns:ddi=\"ddi:codebook:2_5\" version=\"2.5\">\n"
    " <ddi:dataDscr>\n"
    "  <ddi:var ID=\"V1\" name=\"YEAR\"><ddi:location StartPos=\"1\" EndPos=\"4\" width=\"4\" RecSegNo=\"1\"/>\n"
    "   <ddi:labl>Survey year</ddi:labl><ddi:varFormat type=\"numeric\"/></ddi:var>\n"
    "  <ddi:var name=\"PAY\" dcml=\"2\"><ddi:location EndPos=\"12\" width=\"8\"/></ddi:var>\n"
    "  <ddi:var name=\"CITY\"><ddi:location StartPos=\"1\" width=\"12\" RecSegNo=\"2\"/>\n"
    "   <ddi:catgry><ddi:labl>not the variable's</ddi:labl></ddi:catgry></ddi:var>\n"
    " </ddi:dataDscr>\n"
    "</ddi:codeBook>\n";

// Elements are matched whatever their prefix: the first codebook uses ddi: and the second a
// default namespace without one.
TEST(DdiCodebook, LocationsByAnyTwoAndAnyPrefix) {
  expectRead(readDdiCodebook, {
      {kCodebook, "YEAR 1:1-4, PAY 1:5-12, CITY 2:1-12, lines 2"},
      {"<codeBook xmlns=\"ddi:codebook:2_5\"><dataDscr><var name=\"a\"><location StartPos=\"3\" EndPos=\"5\"/>"
       "</var></dataDscr></codeBook>",
       "a 1:3-5, lines 1"},
  });
  Layout layout;
  ASSERT_TRUE(readDdiCodebook(kCodebook, &layout).ok());
  EXPECT_EQ(layout.columns[0].label, "Survey year");
  EXPECT_EQ(layout.columns[0].type, "numeric");
  EXPECT_EQ(layout.columns[1].decimals, 2);
  EXPECT_EQ(layout.columns[2].label, "");
}

// Categories as a DDI 2.5 codebook gives them: a catgry of a catValu and
// its labl (the first one when there are several languages), perhaps
// marked missing.
constexpr char kCategories[] =
    "<codeBook xmlns=\"ddi:codebook:2_5\" version=\"2.5\"><dataDscr>\n"
    " <var ID=\"V1\" name=\"SEX\" intrvl=\"discrete\"><location StartPos=\"1\" width=\"1\"/><labl>Sex</labl>\n"
    "  <catgry><catValu>1</catValu><labl>Male</labl></catgry>\n"
    "  <catgry missing=\"Y\"><catValu> 9 </catValu><labl level=\"category\">Not stated</labl></catgry>\n"
    "  <catgry><labl>a category without a value</labl></catgry>\n"
    "  <varFormat type=\"numeric\" schema=\"other\"/></var>\n"
    " <var name=\"PAY\" dcml=\"2\"><location StartPos=\"2\" width=\"5\"/>\n"
    "  <catgry><catValu>99999</catValu><labl xml:lang=\"en\">Top coded</labl><labl xml:lang=\"fr\">Plafond</labl>"
    "<catStat type=\"freq\">12</catStat></catgry></var>\n"
    " <var name=\"AREA\"><location StartPos=\"7\" width=\"2\"/><varFormat type=\"character\"/></var>\n"
    "</dataDscr></codeBook>\n";

// Joins the labels in the order the column holds them, so a comparison with its text also finds a
// label that is extra, lost or out of order.
std::string labelsOf(const Column& column) {
  std::string text;
  for (const types::ValueLabel& label : column.valueType.labels) text += label.code + "=" + label.label + "; ";
  return text;
}

TEST(DdiCodebook, CategoriesAreTheValuesLabels) {
  // Read by the form's reader and typed as harvel-batch types it: the
  // labels stay with the numbers' types.
  Layout layout;
  std::vector<std::string> notes;
  // Goes through readLayoutFile rather than readDdiCodebook, so that the form is found and the
  // types are settled as part of the read.
  const Outcome read = readLayoutFile("codebook.xml", kCategories, PositionBase::kFound, &layout, &notes);
  ASSERT_TRUE(read.ok()) << read.message();
  ASSERT_EQ(layout.columns.size(), 3u);
  // SEX has three categories but two labels: the one without a catValu has no code to hang a label
  // on. The blanks in " 9 " are trimmed, or the code would not match the value in the data.
  EXPECT_EQ(labelsOf(layout.columns[0]), "1=Male; 9=Not stated; ");
  // A category marked missing is a missing code too, its label kept.
  EXPECT_EQ(layout.columns[0].valueType.missing, std::vector<std::string>{"9"});
  // A label alone does not make a code missing: 99999 is labelled "Top coded" but not marked
  // missing, so it stays a value.
  EXPECT_EQ(layout.columns[1].valueType.missing, std::vector<std::string>{});
  EXPECT_EQ(layout.columns[0].label, "Sex");
  EXPECT_EQ(layout.columns[0].valueType.kind, types::ValueKind::kDecimal);
  EXPECT_EQ(labelsOf(layout.columns[1]), "99999=Top coded; ");
  EXPECT_EQ(layout.columns[1].valueType.kind, types::ValueKind::kDecimal);
  EXPECT_EQ(layout.columns[1].valueType.decimals, 2);
  // PAY has labl elements inside its category only, so the variable itself has no label.
  EXPECT_EQ(layout.columns[1].label, "");
  EXPECT_EQ(labelsOf(layout.columns[2]), "");
}

// No location anywhere and one variable without a location are told apart: the first refuses the
// codebook as a whole, the second names the variable and its line. Where start, end and width are
// all given they must agree: bytes 1 to 4 are four, not the two that the width says.
TEST(DdiCodebook, RefusesCodebooksWithoutPlaces) {
  expectRefused(readDdiCodebook, {
      {"<codeBook><var name=\"a\">", "the XML is not well formed"},
      {"<html><var name=\"a\"><location StartPos=\"1\" width=\"2\"/></var></html>", "its root element is html, not codeBook"},
      {"<codeBook><stdyDscr/></codeBook>", "describes no variables"},
      {"<codeBook><var name=\"a\"/><var name=\"b\"/></codeBook>", "gives no variable a location"},
      {"<codeBook>\n<var name=\"a\"><location StartPos=\"1\" width=\"2\"/></var>\n<var name=\"b\"/></codeBook>",
       "line 3: variable b has no location"},
      {"<codeBook><var name=\"a\"><location StartPos=\"1\" EndPos=\"4\" width=\"2\"/></var></codeBook>",
       "runs from 1 to 4, which is not its width 2"},
      {"<codeBook><var name=\"a\"><location StartPos=\"x\" width=\"2\"/></var></codeBook>", "StartPos=\"x\", not a whole number"},
      {"<codeBook><var name=\"a\"><location StartPos=\"1\"/></var></codeBook>", "gives no EndPos or width"},
      {"<!DOCTYPE codeBook [<!ENTITY a \"aaaa\">]><codeBook/>", "declares an entity"},
      {"<codeBook><var name=\"a\"><location StartPos=\"1\" width=\"4\"/></var>\n"
       "<var name=\"b\"><location StartPos=\"2\" width=\"1\"/></var></codeBook>",
       "line 2: columns a (bytes 1 to 4) and b (bytes 2 to 2) overlap"},
  });
}

// Widths are laid end to end from byte 1, so 10, 3 and 5 end at 10, 13 and 18. The columns get the
// names c1, c2 and so on by their order. A width of 0 is refused, since such a column would hold
// no byte.
TEST(WidthList, OneALineOrCommas) {
  expectRead(readWidthList, {
      {"10\n3\n5\n", "c1 1:1-10, c2 1:11-13, c3 1:14-18, lines 1"},
      {"10,3, 5", "c1 1:1-10, c2 1:11-13, c3 1:14-18, lines 1"},
  });
  expectRefused(readWidthList, {
      {"10\nx\n", "line 2: \"x\" is not a width"},
      {"4\n0\n", "line 2: c2 has a width of 0"},
      {"\n", "the list of widths is empty"},
  });
}

// Gives readLayout the two parameters of a Reader, so that tables run through the same case
// helpers as the other forms. The base is left to be found, and the notes are dropped; tests that
// check notes call readLayout themselves.
Outcome readTable(std::string_view text, Layout* layout) {
  std::vector<std::string> notes;
  return readLayout(text, PositionBase::kFound, layout, &notes);
}

// Any two of start, end and length place a column: for b, a length of 2 ending at 6 gives a start
// of 6 - 2 + 1 = 5. With widths alone the columns follow one another, and a row of nothing but
// commas is passed over. In the sixth table the first start is 0, so the whole table counts from 0
// and b's start of 3 becomes byte 4.
TEST(LayoutTable, HeadersAsPeopleWriteThem) {
  expectRead(readTable, {
      {"Variable,BEGIN,Width\na,1,3\nb,4,2\n", "a 1:1-3, b 1:4-5, lines 1"},
      {"Field Name,Start Pos,End\na,1,4\nb,5,5\n", "a 1:1-4, b 1:5-5, lines 1"},
      {"name,len,to\na,4,4\nb,2,6\n", "a 1:1-4, b 1:5-6, lines 1"},
      {"name,width\na,3\nb,2\n,,\n", "a 1:1-3, b 1:4-5, lines 1"},
      {"size\n3\n2\n", "c1 1:1-3, c2 1:4-5, lines 1"},
      {"column,start,length\na,0,3\nb,3,2\n", "a 1:1-3, b 1:4-5, lines 1"},
      {"name,from,size,record\na,1,2,1\nb,1,2,2\n", "a 1:1-2, b 2:1-2, lines 2"},
  });
}

// A one-based table whose first row is not at byte 1 must not be read as
// counting from 0: every column would move one byte.
TEST(LayoutTable, TheBaseIsFromOneUnlessAStartIsZero) {
  const char table[] = "column,start,length\nYEAR,5,4\nID,1,4\n";
  Layout layout;
  std::vector<std::string> notes;
  ASSERT_TRUE(readLayout(table, PositionBase::kFound, &layout, &notes).ok());
  // No start is 0, so YEAR's 5 stays byte 5, although a start of 1 appears only in the second row.
  // The base was assumed here rather than told by the table, hence the one note.
  EXPECT_EQ(describe(layout), "YEAR 1:5-8, ID 1:1-4, lines 1");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("count from 1"), std::string::npos);

  // Cleared so that the next check sees just the notes of the next read. The layout is not
  // cleared: the text expected below has two columns, so a read must replace the columns of the
  // one before, not add to them.
  notes.clear();
  ASSERT_TRUE(readLayout(table, PositionBase::kZero, &layout, &notes).ok());
  // The base asked for wins over the one that would be found: counted from 0, a start of 5 is byte
  // 6, and four bytes from there end at 9. Nothing was assumed, so no note is given.
  EXPECT_EQ(describe(layout), "YEAR 1:6-9, ID 1:2-5, lines 1");
  EXPECT_TRUE(notes.empty());

  notes.clear();
  ASSERT_TRUE(readLayout("column,start,length\na,0,4\n", PositionBase::kFound, &layout, &notes).ok());
  EXPECT_TRUE(notes.empty()) << "a start of 0 tells the base";
  // With the base fixed at 1, a start of 0 lies before the record, so the table is refused instead
  // of falling back to counting from 0.
  const Outcome forced = readLayout("column,start,length\na,0,4\n", PositionBase::kOne, &layout, &notes);
  EXPECT_FALSE(forced.ok());
  EXPECT_NE(forced.message().find("--one-based counts positions from 1"), std::string::npos) << forced.message();
}

// Header names are matched whatever their case, and a header that is not known, here notes, does
// not stop the read.
TEST(LayoutTable, KeepsTheColumnsBesideThePosition) {
  Layout layout;
  ASSERT_TRUE(readTable("name,start,length,Label,TYPE,decimals,description,notes\nx,1,3,Ex,num,2,the x,whatever\n",
                        &layout).ok());
  const Column& x = layout.columns.at(0);
  EXPECT_EQ(x.label, "Ex");
  EXPECT_EQ(x.type, "num");
  EXPECT_EQ(x.decimals, 2);
  EXPECT_EQ(x.description, "the x");
}

// A table that says the same thing twice must agree with itself: bytes 1 to 4 are four, not the
// length 3 given. Name and field both mean the name, so having both is refused even with no rows.
// Five bytes ending at 3 would start at -1. Swapped positions are an error and are not put right.
TEST(LayoutTable, RefusesTablesThatDoNotAddUp) {
  expectRefused(readTable, {
      {"name,start\na,1\n", "the header row lacks length"},
      {"name,start,end,length\na,1,4,3\n", "line 2: column a runs from 1 to 4, which is 4 bytes, not its length 3"},
      {"name,start,end\na,5,4\n", "column a ends at 4, before its start 5"},
      {"name,field,start,length\n", "names the name twice"},
      {"name,start,length\na,1,4\nb,3,2\n", "line 3: columns a (bytes 1 to 4) and b (bytes 3 to 4) overlap"},
      {"name,length,end\na,5,3\n", "column a is 5 bytes long but ends at 3"},
      {"name,start,length\na,1,x\n", "line 2: length \"x\" is not a whole number"},
  });
}

TEST(LayoutForm, FoundFromTheContentWithTheNameAsAHint) {
  struct Case {
    const char* name;
    const char* text;
    LayoutForm form;
  };
  const Case cases[] = {
      {"job.txt", "3,.dat,.xtr\r\n1,1,4,0,1,0,0\r\n", LayoutForm::kDefinitionFile},
      {"job.fld", "", LayoutForm::kDefinitionFile},
      {"w", "10\n3\n", LayoutForm::kWidths},
      {"w", "10\n3\nthree\n", LayoutForm::kWidths},  // so that its reader names the slip
      {"t", "\xEF\xBB\xBFName,Start,Length\n", LayoutForm::kTable},
      {"p", "data p; infile 'p.dat'; input a 1-2; run;", LayoutForm::kSasInput},
      {"p", "DATA LIST / a 1-2.", LayoutForm::kSpssDataList},
      {"p", "INPUT PROGRAM.\nDATA LIST / a 1-2.\nEND INPUT PROGRAM.", LayoutForm::kSpssDataList},
      {"p", "clear\ninfix a 1-2 using f", LayoutForm::kStataInfix},
      {"p", "dictionary {\n a %2f\n}", LayoutForm::kStataDictionary},
      {"p", "infix dictionary using f {\n a 1-2\n}", LayoutForm::kStataDictionary},
      {"p", "  <?xml version='1.0'?><codeBook/>", LayoutForm::kDdiCodebook},
      {"p", "hello world", LayoutForm::kUnknown},
      {"p.sas", "hello", LayoutForm::kSasInput},
      {"p.sas", "infix is not used here;\ndata p; input a 1-2; run;", LayoutForm::kSasInput},
      {"p", "infix is not used here;\ndata p; input a 1-2; run;", LayoutForm::kStataInfix},
      {"p.csv", "", LayoutForm::kTable},
  };
  for (const Case& c : cases) EXPECT_EQ(findLayoutForm(c.text, c.name), c.form) << c.name << ": " << c.text;
}

TEST(LayoutForm, ReadsEachFormAndRefusesOthersInWords) {
  Layout layout;
  std::vector<std::string> notes;
  // This form defines its columns as counted from 1, so asking for 0 is an error, not a setting to
  // be ignored: ignoring it would give the user other bytes than those asked for.
  Outcome read = readLayoutFile("p.sas", "input a 1-2;", PositionBase::kZero, &layout, &notes);
  EXPECT_NE(read.message().find("p.sas (a SAS INPUT statement) counts columns from 1 by definition"), std::string::npos)
      << read.message();
  read = readLayoutFile("p.txt", "hello", PositionBase::kFound, &layout, &notes);
  EXPECT_NE(read.message().find("p.txt is none of the layout forms read here: a layout table"), std::string::npos)
      << read.message();
  EXPECT_NE(read.message().find("DDI codebook"), std::string::npos);
  // A definition file is recognized but not read as a layout, so the message says what it is
  // instead of listing the forms that can be read.
  read = readLayoutFile("j.fld", "1,.dat,.xtr\r\n1,1,2,0,1,0,0\r\n", PositionBase::kFound, &layout, &notes);
  EXPECT_NE(read.message().find("j.fld is a field-definition file already"), std::string::npos) << read.message();
  // A byte order mark, as Windows editors write one, before a statement.
  read = readLayoutFile("p", "\xEF\xBB\xBF" "DATA LIST / a 1-2.", PositionBase::kFound, &layout, &notes);
  // The mark's three bytes must be passed over before the form is looked for, or the first word
  // would not be DATA.
  EXPECT_TRUE(read.ok()) << read.message();
  read = readLayoutFile("p.sps", "DATA LIST / a 1-2 b 2-3.", PositionBase::kFound, &layout, &notes);
  // The form's own message gets the file's name and form in front. Here a ends at byte 2, where b
  // starts, and sharing that one byte is enough for an overlap.
  EXPECT_NE(read.message().find("p.sps (an SPSS DATA LIST command) line 1: columns a"), std::string::npos)
      << read.message();
}

}  // namespace
}  // namespace harvel::layout

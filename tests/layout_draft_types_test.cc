// Record types in harvel-fld's draft: lines told apart by a code in their
// first bytes, each code with columns of its own, found from the lines
// alone; and lines whose first byte is only a value (a name, a category)
// that find none. Then the layout file the types make.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout/draft_types.h"
#include "record_types/layout_file_reader.h"
#include "record_types/layout_file_writer.h"

namespace harvel::layout {
namespace {

std::mt19937 random_(7);
std::string digits(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random_() % 10);
  return text;
}
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}
const char* const kNames[] = {"SMITH", "LEE", "JONES", "BROWN", "DIAZ", "WONG", "TAYLOR", "KING"};
std::string name() { return kNames[random_() % 8]; }

// A bank-style file: a header, then batches of a batch header, entries and
// a batch control, each with fields of its own, all of one length.
std::vector<std::string> bankFile(int batches, const std::string& code1 = "1", const std::string& code5 = "5",
                                  const std::string& code6 = "6", const std::string& code8 = "8") {
  std::vector<std::string> lines{padded(code1 + "01 091000019 " + digits(10) + "FIRST BANK", 60)};
  for (int b = 0; b < batches; ++b) {
    lines.push_back(padded(code5 + "200ACME PAYROLL        " + digits(10) + " PPD", 60));
    for (int e = 0; e < 3 + b % 3; ++e) {
      lines.push_back(padded(code6 + "22" + digits(9) + " " + padded(digits(4 + random_() % 8), 12) + digits(10) + " " +
                                 name(),
                             60));
    }
    lines.push_back(padded(code8 + "200" + digits(6) + "          " + digits(12) + "  " + digits(8), 60));
  }
  return lines;
}

// One-line records whose first byte is a value.
std::vector<std::string> namesFirst(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(padded(name(), 10) + digits(1 + random_() % 6) + " NY");
  return lines;
}
std::vector<std::string> categoryFirst(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(std::string(1, "MF"[random_() % 2]) + " " + digits(5) + " " + name());
  return lines;
}

struct TypesCase {
  const char* name;
  std::vector<std::string> lines;
  std::size_t codeLength;  // 0: no types
};

void PrintTo(const TypesCase& c, std::ostream* os) { *os << c.name; }

class RecordTypesTest : public ::testing::TestWithParam<TypesCase> {};

TEST_P(RecordTypesTest, Finds) {
  const TypeFinding found = findRecordTypes(GetParam().lines);
  EXPECT_EQ(found.codeLength, GetParam().codeLength);
  if (found.codeLength > 0) {
    EXPECT_GT(found.alikeWithin, found.alikeBetween);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RecordTypesTest,
    ::testing::Values(
        TypesCase{"BankFile", bankFile(4), 1},
        TypesCase{"BankFileWithABlankLine",
                  [] {
                    std::vector<std::string> lines = bankFile(4);
                    lines.insert(lines.begin() + 3, "");
                    return lines;
                  }(),
                  1},
        // Codes of two bytes that share their first.
        TypesCase{"TwoByteCodes", bankFile(4, "01", "05", "06", "08"), 2},
        // Labels that share their start are told apart where they differ.
        TypesCase{"LabelsSharingTheirStart", bankFile(4, "RECORD1", "RECORD5", "RECORD6", "RECORD8"), 7},
        TypesCase{"TooFewLinesForEachCode", bankFile(1), 0},
        // A line whose code byte is blank has no code.
        TypesCase{"ALineWithoutCode",
                  [] {
                    std::vector<std::string> lines = bankFile(4);
                    lines[4][0] = ' ';
                    return lines;
                  }(),
                  0},
        // Names take their length and blanks from their first letter, but the
        // columns after them are the same whatever the letter.
        TypesCase{"NamesFirst", namesFirst(80), 0},
        TypesCase{"NamesFirstFewLines", namesFirst(20), 0},
        TypesCase{"CategoryFirst", categoryFirst(80), 0},
        TypesCase{"OneCode", std::vector<std::string>(20, "6 12 ABC"), 0}),
    [](const ::testing::TestParamInfo<TypesCase>& info) { return std::string(info.param.name); });

// Records of several lines whose places each start with a code of their own
// keep their places; lines of types in no fixed order do not.
TEST(CodesKeepTheirPlacesTest, RecordsOfSeveralLinesAndTypes) {
  const std::vector<std::string> record{"H 1990 X", "D 12 ABC", "T 5"};
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) lines.insert(lines.end(), record.begin(), record.end());
  EXPECT_TRUE(codesKeepTheirPlaces(lines, 1, 3));
  EXPECT_FALSE(codesKeepTheirPlaces(lines, 1, 2));
  EXPECT_FALSE(codesKeepTheirPlaces(bankFile(4), 1, 8));
}

// The types of a bank file as a layout file: a type for each code, tested
// at byte 1, its fields past the code; a code whose lines hold nothing but
// the code, and blank lines, are lines to skip. It reads back the same.
TEST(TypesLayoutTest, ATypeForEachCodeThatReadsBack) {
  TypedLines typed(1);
  std::vector<std::string> lines{"1 HEADER 2020", "6 12 SMITH", "6 7  JONES", "9", "", "6 30 LEE", "9"};
  long number = 0;
  for (const std::string& line : lines) ASSERT_TRUE(typed.take("d.dat", ++number, line).ok());
  std::vector<std::vector<layout::Run>> runs;
  for (const TypeLines& type : typed.types()) runs.push_back(runsAfterCode(type, 1));
  record_types::FileLayout layout;
  const Outcome made = typesLayout(typed, runs, &layout);
  ASSERT_TRUE(made.ok()) << made.message();
  ASSERT_EQ(layout.types.size(), 2u);
  EXPECT_EQ(layout.types[0].name, "type_1");
  EXPECT_EQ(layout.types[1].name, "type_6");
  const record_types::RecordType& entry = layout.types[1];
  ASSERT_EQ(entry.tests.size(), 1u);
  EXPECT_EQ(entry.tests[0].start, 0);
  EXPECT_EQ(entry.tests[0].values, std::vector<std::string>{"6"});
  ASSERT_EQ(entry.fields.size(), 2u);
  EXPECT_EQ(entry.fields[0].start, 2);
  EXPECT_EQ(entry.fields[0].length, 2);
  EXPECT_EQ(entry.fields[1].start, 5);
  EXPECT_EQ(entry.fields[1].length, 5);
  ASSERT_EQ(layout.skips.size(), 2u);
  EXPECT_EQ(layout.skips[0].name, "type_9");
  EXPECT_EQ(layout.skips[1].when[0].kind, record_types::LineTest::Kind::kBlank);

  record_types::FileLayout again;
  std::string error;
  ASSERT_TRUE(record_types::readLayoutText(record_types::formatLayoutFile(layout, "drafted"), &again, &error)) << error;
  ASSERT_EQ(again.types.size(), 2u);
  EXPECT_EQ(again.types[1].fields[1].start, 5);
  EXPECT_EQ(again.skips.size(), 2u);
}

TEST(TypesLayoutTest, ALineWithoutItsCodeOrAnExtraCodeIsRefused) {
  TypedLines typed(2);
  EXPECT_TRUE(typed.take("d.dat", 1, "01 A").ok());
  const Outcome noCode = typed.take("d.dat", 2, "0 B");
  ASSERT_FALSE(noCode.ok());
  EXPECT_NE(noCode.message().find("line 2 of the data file d.dat has no code in bytes 1 to 2"), std::string::npos)
      << noCode.message();
  TypedLines many(1);
  for (std::size_t i = 0; i < kMaxTypes; ++i) {
    ASSERT_TRUE(many.take("d.dat", static_cast<long>(i + 1), std::string(1, static_cast<char>('A' + i)) + " x").ok());
  }
  EXPECT_FALSE(many.take("d.dat", 99, "Z x").ok());
}

}  // namespace
}  // namespace harvel::layout

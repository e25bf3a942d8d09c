// A typed column's writer against the full reading of its values: random
// texts of every kind and sign form, well made, blank, missing and spoilt,
// each written by the writer's three ways (into a string, from the field's
// bytes into the output, and over the field's own bytes) and by the inline
// copy of numbers the block path takes, must come out as readValue and
// appendValueText write them, and be counted as the full reading finds them;
// the numbers a database load reads by the copy must be readValue's, and
// the values the block path writes from a field of their width must be too.
// A text with missing codes, through both ways of writing rows.
#include "batch/typed_columns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "batch/row_output.h"
#include "support/fake_file_system.h"
#include "support/field_rows.h"
#include "textio/files/text_file.h"
#include "types/field_type.h"
#include "types/fixed_width_copy.h"
#include "types/number_copy.h"
#include "types/typed_value.h"

namespace harvel::batch {
namespace {

using types::FieldType;
using types::SignForm;
using types::ValueKind;
using types::ValueState;

struct ColumnCase {
  const char* name;
  FieldType type;
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

FieldType number(ValueKind kind, SignForm sign, int decimals = 0, int scale = 0) {
  FieldType type;
  type.kind = kind;
  type.sign = sign;
  type.decimals = decimals;
  type.scale = scale;
  return type;
}

FieldType withMissing(FieldType type) {
  type.missing = {"-9999", " 999 ", ""};
  return type;
}

FieldType calendar(ValueKind kind, const char* format) {
  FieldType type;
  type.kind = kind;
  type.format = format;
  return type;
}

FieldType boolean() {
  FieldType type;
  type.kind = ValueKind::kBoolean;
  type.trueCodes = {"Y", "1"};
  type.falseCodes = {"N", "0"};
  return type;
}

// Texts near the column's own: digits with a sign where some form puts it,
// blanks around, dates and times of the pattern's width, codes; then some
// of them spoilt by a byte.
class TextMaker {
 public:
  explicit TextMaker(unsigned seed) : random_(seed) {}

  std::string make(const FieldType& type) {
    std::string text;
    switch (pick(8)) {
      case 0:
        text = std::string(pick(4), ' ');
        break;
      case 1:
        text = type.missing.empty() ? "999" : type.missing[pick(type.missing.size())];
        break;
      default:
        text = type.kind == ValueKind::kDate || type.kind == ValueKind::kTime ? calendarText(type)
               : type.kind == ValueKind::kBoolean                             ? std::string(1, "YN01X"[pick(5)])
                                                                              : numberText();
    }
    if (pick(6) == 0 && !text.empty()) text[pick(text.size())] = kSpoilers[pick(sizeof kSpoilers - 1)];
    if (pick(4) == 0) text.insert(0, std::string(pick(3), ' '));
    if (pick(4) == 0) text.append(pick(3), ' ');
    return text;
  }

 private:
  static constexpr char kSpoilers[] = " -+.{}AJRS9x";

  std::size_t pick(std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_); }

  std::string numberText() {
    // Up to 36 digits: past the 18 a value holds, and past the bytes a
    // copy takes, leading zeros or not.
    std::string digits(pick(3) == 0 ? pick(37) : 1 + pick(12), '0');
    const std::size_t zeros = pick(digits.size() + 1);
    for (std::size_t i = zeros; i < digits.size(); ++i) digits[i] = static_cast<char>('0' + pick(10));
    if (digits.empty()) return pick(2) == 0 ? "-" : "";
    switch (pick(6)) {
      case 0:
        return (pick(2) == 0 ? "-" : "+") + digits;
      case 1:
        return digits + (pick(2) == 0 ? "-" : "+");
      case 2: {
        // A zoned sign over the last digit, or over the first.
        static constexpr char kPositive[] = "{ABCDEFGHI";
        static constexpr char kNegative[] = "}JKLMNOPQR";
        const std::size_t at = pick(2) == 0 ? digits.size() - 1 : 0;
        const int digit = digits[at] - '0';
        digits[at] = pick(2) == 0 ? kPositive[digit] : kNegative[digit];
        return digits;
      }
      case 3:
        digits.insert(pick(digits.size() + 1), 1, '.');
        return digits;
      default:
        return digits;
    }
  }

  std::string calendarText(const FieldType& type) {
    std::string text;
    for (char letter : type.format) {
      // Letters become digits, small enough to be a real date or time
      // often; the pattern's other bytes stay.
      text += letter >= 'A' && letter <= 'Z' ? static_cast<char>('0' + pick(pick(2) == 0 ? 3 : 10)) : letter;
    }
    if (pick(8) == 0) text.pop_back();
    return text;
  }

  std::mt19937 random_;
};

// What the full reading writes of `text` in CSV, and the value.
std::string fullyRead(const FieldType& type, const std::string& text, types::Value* value) {
  *value = types::readValue(type, text);
  std::string out;
  types::appendValueText(type.kind, *value, out);
  return out;
}

std::string between(const char* from, const char* to) { return std::string(from, static_cast<std::size_t>(to - from)); }

class TypedColumnTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(TypedColumnTest, WritesWhatTheFullReadingWrites) {
  FieldType type = GetParam().type;
  std::string error;
  ASSERT_TRUE(types::settleFieldType(&type, &error)) << error;
  const TypedColumns columns = makeTypedColumns({type}, false);
  ASSERT_EQ(columns.writers.size(), 1u);
  const TypedValueWriter& writer = *columns.writers[0];
  const types::NumberCopy copy = types::planNumberCopy(type);
  const std::vector<std::string> names = {"AMOUNT"};
  ValueTally tally;
  long missing = 0, invalid = 0, copied = 0, fixedCopied = 0;
  {
    TallyOnThisThread counting(&tally, 1, &names);
    unsigned seed = 2166136261u;
    for (const char* c = GetParam().name; *c != '\0'; ++c) seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
    TextMaker maker(seed);
    for (int i = 0; i < 20000; ++i) {
      const std::string text = maker.make(type);
      types::Value value;
      const std::string expected = fullyRead(type, text, &value);
      const ValueState state = value.state;
      missing += state == ValueState::kMissing;
      invalid += state == ValueState::kInvalid;

      // The three ways of the writer, each a value counted once.
      std::string written;
      writer.write(text, written);
      ASSERT_EQ(written, expected) << "write '" << text << "'";
      char field[types::kCopyRoom + 64] = {};
      char out[types::kCopyRoom + 64];
      text.copy(field, sizeof field);
      const char* end = writer.writeAt(field, text.size(), out);
      ASSERT_EQ(between(out, end), expected) << "writeAt '" << text << "'";
      end = writer.writeAt(field, text.size(), field);
      ASSERT_EQ(between(field, end), expected) << "writeAt over the text '" << text << "'";

      // The block path's inline copy, where it takes the text.
      text.copy(field, sizeof field);
      if (const char* copiedEnd = types::copyNumber(copy, field, text.size(), out)) {
        ++copied;
        ASSERT_EQ(state, ValueState::kValue) << "copied '" << text << "'";
        ASSERT_EQ(between(out, copiedEnd), expected) << "copied '" << text << "'";
      } else {
        ASSERT_EQ(std::memcmp(field, text.data(), text.size()), 0) << "a text left alone stays as it was";
      }
      // The block path's writer for a field of the text's width, in CSV
      // and in JSON (a date or a time in quotes).
      for (const bool json : {false, true}) {
        const types::FixedWidthCopy fixed = types::planFixedWidthCopy(type, text.size(), json);
        char room[types::kFixedCopyRoom];
        if (const char* fixedEnd = types::writeFixedWidth(fixed, field, room)) {
          fixedCopied += !json;
          ASSERT_EQ(state, ValueState::kValue) << "fixed width '" << text << "'";
          const bool quoted = json && (type.kind == ValueKind::kDate || type.kind == ValueKind::kTime);
          ASSERT_EQ(between(room, fixedEnd), quoted ? '"' + expected + '"' : expected) << "fixed width '" << text << "'";
        }
      }
      // The database load's reading of the numbers the copy takes.
      std::int64_t number = 0;
      if (types::readCopiedNumber(copy, text, &number)) {
        ASSERT_EQ(state, ValueState::kValue) << "read '" << text << "'";
        ASSERT_EQ(number, value.number) << "read '" << text << "'";
        ASSERT_EQ(copy.places, value.places) << "read '" << text << "'";
      }
    }
  }
  // Every value counted three times: written, missing, not of its type.
  EXPECT_EQ(tally.written[0], 3 * 20000);
  EXPECT_EQ(tally.missing[0], 3 * missing);
  EXPECT_EQ(tally.invalid[0], 3 * invalid);
  std::size_t lines = 0;
  for (char c : tally.rejects) lines += c == '\n';
  EXPECT_EQ(lines, static_cast<std::size_t>(3 * invalid));
  // Each kind is met well made, missing and spoilt; numbers are copied.
  EXPECT_GT(missing, 0);
  EXPECT_GT(invalid, 0);
  EXPECT_LT(missing + invalid, 20000);
  if (copy.usable) {
    EXPECT_GT(copied, 500);
  }
  // The fixed-width writer takes a fair share of the values its plan for a
  // field of a usual width takes at all.
  const std::size_t usual = type.pattern.width > 0 ? type.pattern.width : type.kind == ValueKind::kBoolean ? 1 : 8;
  if (types::planFixedWidthCopy(type, usual, false).form != types::FixedWidthForm::kNone) {
    EXPECT_GT(fixedCopied, 500);
  }
}

constexpr auto kInt = ValueKind::kInteger;
constexpr auto kDec = ValueKind::kDecimal;

INSTANTIATE_TEST_SUITE_P(
    EveryKindAndSign, TypedColumnTest,
    ::testing::Values(
        ColumnCase{"IntegerNoSign", number(kInt, SignForm::kNone)},
        ColumnCase{"IntegerLeading", number(kInt, SignForm::kLeading)},
        ColumnCase{"IntegerTrailing", number(kInt, SignForm::kTrailing)},
        ColumnCase{"IntegerLeadingSeparate", number(kInt, SignForm::kLeadingSeparate)},
        ColumnCase{"IntegerTrailingSeparate", number(kInt, SignForm::kTrailingSeparate)},
        ColumnCase{"IntegerLeadingZoned", number(kInt, SignForm::kLeadingZoned)},
        ColumnCase{"IntegerTrailingZoned", number(kInt, SignForm::kTrailingZoned)},
        ColumnCase{"IntegerScaledUp", number(kInt, SignForm::kLeading, 0, 2)},
        ColumnCase{"DecimalLeadingTwoPlaces", number(kDec, SignForm::kLeading, 2)},
        ColumnCase{"DecimalTrailingFourPlaces", number(kDec, SignForm::kTrailing, 4)},
        ColumnCase{"DecimalZonedThreePlaces", number(kDec, SignForm::kTrailingZoned, 3)},
        ColumnCase{"DecimalLeadingZonedOnePlace", number(kDec, SignForm::kLeadingZoned, 1)},
        ColumnCase{"DecimalSeparateSeventeenPlaces", number(kDec, SignForm::kTrailingSeparate, 17)},
        ColumnCase{"DecimalEighteenPlaces", number(kDec, SignForm::kLeading, 18)},
        ColumnCase{"DecimalScaledDown", number(kDec, SignForm::kLeading, 2, -3)},
        ColumnCase{"DecimalScaleUnderDecimals", number(kDec, SignForm::kTrailingZoned, 3, 1)},
        ColumnCase{"IntegerMissingCodes", withMissing(number(kInt, SignForm::kLeading))},
        ColumnCase{"DecimalZonedMissingCodes", withMissing(number(kDec, SignForm::kTrailingZoned, 2))},
        ColumnCase{"DateIso", calendar(ValueKind::kDate, "YYYYMMDD")},
        ColumnCase{"DateSlashes", withMissing(calendar(ValueKind::kDate, "MM/DD/YY"))},
        ColumnCase{"DateJulian", calendar(ValueKind::kDate, "YYDDD")},
        ColumnCase{"Time", calendar(ValueKind::kTime, "HH:MM:SS")},
        ColumnCase{"Boolean", boolean()}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// A text one of whose missing codes it is, blanks at its ends not counted,
// is missing as a number is: empty in CSV, null in JSON, counted; any other
// text keeps the form's rule (CSV's quotes, JSON's escapes), by blocks and
// record by record alike. A text column with no codes is no typed column.
TEST(TextMissingCodesTest, ATextOfACodeIsMissingAndAnyOtherKeepsTheFormsRule) {
  FieldType code;
  code.missing = {"N/A", " "};
  FieldType count = number(kInt, SignForm::kLeading);
  count.missing = {"-9"};
  const std::vector<FieldType> columnTypes = {code, count, FieldType()};
  FieldDefinitions definitions = ::harvel::testing::definitionsOf({{1, 1, 5, 3}, {1, 6, 3, 3}, {1, 9, 4, 1}});
  definitions.linesPerRecord = 1;
  definitions.firstUsedLine = 1;
  const std::string data = " N/A  12ab  \r\na,\"b  -9N/A \r\n       7    \r\nN/AX   1x,y \r\n";
  struct Case {
    RowFormat format;
    bool trim;
    const char* rows;
  };
  const Case cases[] = {
      {RowFormat::kCsv, false, "c1,c2,c3\r\n,12,ab  \r\n\"a,\"\"b \",,N/A \r\n,7,    \r\nN/AX ,1,\"x,y \"\r\n"},
      {RowFormat::kCsv, true, "c1,c2,c3\r\n,12,ab\r\n\"a,\"\"b\",,N/A\r\n,7,\r\nN/AX,1,\"x,y\"\r\n"},
      {RowFormat::kJsonLines, false,
       "{\"c1\":null,\"c2\":12,\"c3\":\"ab  \"}\n{\"c1\":\"a,\\\"b \",\"c2\":null,\"c3\":\"N/A \"}\n"
       "{\"c1\":null,\"c2\":7,\"c3\":\"    \"}\n{\"c1\":\"N/AX \",\"c2\":1,\"c3\":\"x,y \"}\n"},
  };
  for (const Case& c : cases) {
    const bool json = c.format == RowFormat::kJsonLines;
    const TypedColumns columns = makeTypedColumns(columnTypes, json);
    EXPECT_EQ(columns.byColumn[2], nullptr) << "a text of no codes is the form's";
    const RowOutput rows =
        planRowOutput(Edition::kAutoQuoted, definitions, c.format, {}, c.trim, true, columns.byColumn);
    for (bool byBlocks : {false, true}) {
      FakeFileSystem disk;
      disk.files["data"] = data;
      std::unique_ptr<TextInput> input;
      std::unique_ptr<TextOutput> output;
      ASSERT_TRUE(openInputFile(disk, "data", &input).ok());
      ASSERT_TRUE(openOutputFile(disk, "out", &output).ok());
      auto buffer = std::make_unique<RecordBuffer>();
      long records = 0;
      ValueTally tally;
      {
        TallyOnThisThread counting(&tally, 3, nullptr);
        ASSERT_TRUE(writeRows(*input, *output, definitions, rows, *buffer, &records, RowRoute{byBlocks}).ok());
      }
      ASSERT_TRUE(output->close().ok());
      const std::string way = std::string(json ? "JSON" : "CSV") + (c.trim ? " trimmed" : "") +
                              (byBlocks ? " by blocks" : " record by record");
      EXPECT_EQ(disk.files["out"], c.rows) << way;
      EXPECT_EQ(tally.missing, (std::vector<long>{2, 1, 0})) << way;
      EXPECT_EQ(tally.written[0], 4) << way;
      EXPECT_EQ(tally.invalidValues(), 0) << way;
    }
  }
}

}  // namespace
}  // namespace harvel::batch

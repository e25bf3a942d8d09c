// Reading a field's text as a value of its type, and writing the value: each
// kind and each sign form on a table of cases, the texts that are missing,
// and the texts that are not of their type, which must come out invalid
// rather than as some other value.
#include "types/typed_value.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "types/field_type.h"
#include "types/number_copy.h"

namespace harvel::types {
namespace {

// One row of the reading tables: a field's type, its bytes, and what must come of them. The name
// becomes part of the gtest test name, so it has to be unique within its table and hold only
// letters and digits.
struct ValueCase {
  const char* name;
  // Kept as the row wrote it: parameters are const, and written() settles its own copy, so no case
  // sees a type changed by another.
  FieldType type;  // settled by the test
  // A view made from a plain literal ends at the first NUL byte. The packed and binary rows
  // therefore use the sv suffix: without it "\x00\x12\x3D" would arrive as no bytes at all.
  std::string_view text;
  ValueState state;
  // Ignored for the other two states, where the test demands an empty text whatever stands here.
  std::string_view written;  // the value's text, for kValue
};

// gtest finds this through the argument's namespace, so it has to stay beside ValueCase. Without
// it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

// Decimals are places implied at the right of the digits, scale a power of ten applied as well.
// With decimals 2 and scale 1, "12345" is 123.45 times ten, written 1234.5.
FieldType number(ValueKind kind, SignForm sign = SignForm::kLeading, int decimals = 0, int scale = 0) {
  FieldType type;
  type.kind = kind;
  type.sign = sign;
  type.decimals = decimals;
  type.scale = scale;
  return type;
}

// The pivot is the first of the hundred years a two-digit year can mean: with 1950, "50" is 1950
// and "49" is 2049, while with 1920 "19" is 2019. An empty format leaves the kind's default
// pattern in force; for a time that reads "235959" as 23:59:59.
FieldType calendar(ValueKind kind, std::string format, int pivotYear = 1950) {
  FieldType type;
  type.kind = kind;
  type.format = std::move(format);
  type.pivotYear = pivotYear;
  return type;
}

// Replaces the whole list of codes rather than adding to it. The type is taken and returned by
// value, so the call can wrap number(), calendar() or text() inside a table row.
FieldType withMissing(FieldType type, std::vector<std::string> missing) {
  type.missing = std::move(missing);
  return type;
}

// Takes one case through settling, reading and writing, checks the state on the way, and returns
// the written text for the caller to compare. The checks here are EXPECTs because gtest's ASSERT
// macros need a function returning void, so a failed settling is reported and the steps after it
// still run.
std::string written(const ValueCase& c) {
  // settleFieldType works on the type through a pointer, so it gets a copy, and it must come
  // before readValue and planNumberCopy, which both take the settled type.
  FieldType type = c.type;
  std::string error;
  EXPECT_TRUE(settleFieldType(&type, &error)) << error;
  const Value value = readValue(type, c.text);
  // The problem text may be null when the value is not invalid, so the message falls back to an
  // empty string.
  EXPECT_EQ(value.state, c.state) << "'" << c.text << "'" << (value.problem ? value.problem : "");
  if (value.state == ValueState::kInvalid) {
    EXPECT_NE(value.problem, nullptr) << "an invalid value says why";
  }
  std::string out;
  // Called for missing and invalid values too. They must append nothing, since the caller expects
  // an empty string for both.
  appendValueText(type.kind, value, out);
  // The one-pass copy of a number writes the same, or leaves it alone.
  std::string copied;
  // Tried on every row, dates, codes and stored bytes included, so a new row in any table also
  // checks the copy. Declining is no failure here, even for a good number; taking a text that the
  // full reading finds missing or invalid is.
  if (copyNumber(planNumberCopy(type), c.text, copied)) {
    EXPECT_EQ(value.state, ValueState::kValue) << "copied '" << c.text << "'";
    EXPECT_EQ(copied, out) << "copied '" << c.text << "'";
  } else {
    EXPECT_TRUE(copied.empty()) << "a text left to the full reading appends nothing";
  }
  return out;
}

// Holds no state. It only ties the tests to ValueCase, so that each table below can be its own
// instantiation of the one test body.
class TypedValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TypedValueTest, ReadAndWritten) {
  const ValueCase& c = GetParam();
  // The state itself is checked inside written(); this line compares the text only.
  EXPECT_EQ(written(c), c.state == ValueState::kValue ? c.written : "");
}

// Short names that keep the rows below to a line or two; the settling cases and the name tests use
// the kinds as well.
constexpr auto kInt = ValueKind::kInteger;
constexpr auto kDec = ValueKind::kDecimal;
constexpr auto kOk = ValueState::kValue;
constexpr auto kMissing = ValueState::kMissing;
constexpr auto kBad = ValueState::kInvalid;

INSTANTIATE_TEST_SUITE_P(
    Numbers, TypedValueTest,
    ::testing::Values(
        ValueCase{"LeadingZerosGo", number(kInt), "000120", kOk, "120"},
        ValueCase{"BlanksAroundTheDigits", number(kInt), "  -42 ", kOk, "-42"},
        ValueCase{"PlusSign", number(kInt), "+7", kOk, "7"},
        ValueCase{"Zero", number(kInt), "0000", kOk, "0"},
        ValueCase{"MinusZeroIsZero", number(kDec, SignForm::kLeading, 2), "-000", kOk, "0.00"},
        ValueCase{"BlankIsMissingNotZero", number(kInt), "    ", kMissing, ""},
        ValueCase{"NoBytesAtAllIsMissing", number(kInt), std::string_view(), kMissing, ""},
        ValueCase{"BlankInsideIsNoNumber", number(kInt), "1 2", kBad, ""},
        ValueCase{"LettersAreNoNumber", number(kInt), "12A", kBad, ""},
        ValueCase{"IntegerRefusesAPoint", number(kInt), "1.5", kBad, ""},
        ValueCase{"TwoPoints", number(kDec), "1.2.3", kBad, ""},
        ValueCase{"OnlyASign", number(kInt), "-", kBad, ""},
        ValueCase{"EighteenDigitsFit", number(kInt), "999999999999999999", kOk, "999999999999999999"},
        ValueCase{"NineteenDigitsDoNot", number(kInt), "1000000000000000000", kBad, ""},
        ValueCase{"LeadingZerosDoNotCount", number(kInt), "0000000000000000000012", kOk, "12"},
        ValueCase{"ImpliedDecimals", number(kDec, SignForm::kLeading, 4), "00003082600", kOk, "308.2600"},
        ValueCase{"ImpliedDecimalsBelowOne", number(kDec, SignForm::kLeading, 2), "005", kOk, "0.05"},
        ValueCase{"AWrittenPointWins", number(kDec, SignForm::kLeading, 4), "308.26", kOk, "308.26"},
        ValueCase{"PointAtTheEnd", number(kDec), "12.", kOk, "12"},
        ValueCase{"PointFirst", number(kDec), "-.5", kOk, "-0.5"},
        ValueCase{"ScaleUp", number(kInt, SignForm::kLeading, 0, 2), "123", kOk, "12300"},
        ValueCase{"ScaleDown", number(kDec, SignForm::kLeading, 0, -3), "5", kOk, "0.005"},
        ValueCase{"ScaleAndDecimals", number(kDec, SignForm::kLeading, 2, 1), "12345", kOk, "1234.5"},
        ValueCase{"ScaledPastEighteenDigits", number(kInt, SignForm::kLeading, 0, 3), "999999999999999999", kBad, ""},
        ValueCase{"ScaledToEighteenDigits", number(kInt, SignForm::kLeading, 0, 1), "99999999999999999", kOk,
                  "999999999999999990"},
        ValueCase{"ScaledToNineteenDigits", number(kInt, SignForm::kLeading, 0, 1), "100000000000000000", kBad, ""},
        ValueCase{"UnsignedRefusesASign", number(kInt, SignForm::kNone), "-5", kBad, ""},
        ValueCase{"UnsignedDigits", number(kInt, SignForm::kNone), "05", kOk, "5"},
        ValueCase{"TrailingMinus", number(kDec, SignForm::kTrailing, 2), "12345-", kOk, "-123.45"},
        ValueCase{"TrailingSignAbsent", number(kInt, SignForm::kTrailing), "12", kOk, "12"},
        ValueCase{"TrailingFormRefusesALeadingSign", number(kInt, SignForm::kTrailing), "-12", kBad, ""},
        ValueCase{"LeadingSeparate", number(kInt, SignForm::kLeadingSeparate), "-0012", kOk, "-12"},
        ValueCase{"LeadingSeparateWantsItsSign", number(kInt, SignForm::kLeadingSeparate), "0012", kBad, ""},
        ValueCase{"TrailingSeparate", number(kInt, SignForm::kTrailingSeparate), "0012+", kOk, "12"},
        ValueCase{"TrailingSeparateWantsItsSign", number(kInt, SignForm::kTrailingSeparate), "0012", kBad, ""},
        ValueCase{"ZonedPositiveZero", number(kDec, SignForm::kTrailingZoned, 2), "1234{", kOk, "123.40"},
        ValueCase{"ZonedPositiveA", number(kInt, SignForm::kTrailingZoned), "123A", kOk, "1231"},
        ValueCase{"ZonedPositiveI", number(kInt, SignForm::kTrailingZoned), "123I", kOk, "1239"},
        ValueCase{"ZonedNegativeZero", number(kDec, SignForm::kTrailingZoned, 2), "1234}", kOk, "-123.40"},
        ValueCase{"ZonedNegativeJ", number(kInt, SignForm::kTrailingZoned), "000J", kOk, "-1"},
        ValueCase{"ZonedNegativeR", number(kInt, SignForm::kTrailingZoned), "12R", kOk, "-129"},
        ValueCase{"ZonedPlainDigitIsPositive", number(kInt, SignForm::kTrailingZoned), "125", kOk, "125"},
        ValueCase{"ZonedOtherLetter", number(kInt, SignForm::kTrailingZoned), "12S", kBad, ""},
        ValueCase{"ZonedLetterElsewhere", number(kInt, SignForm::kTrailingZoned), "1J2", kBad, ""},
        ValueCase{"LeadingZoned", number(kInt, SignForm::kLeadingZoned), "J23", kOk, "-123"},
        ValueCase{"LeadingZonedPositive", number(kInt, SignForm::kLeadingZoned), "B23", kOk, "223"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Pattern and text must agree in width and separators, and a blank inside is not taken for a zero.
// The parts must then name a real day: 1900 and 2023 have no 29 February. A day of the year is
// counted through the months, so "24060" is 31 days of January plus 29, the leap day, and day 366
// is refused for 2023.
INSTANTIATE_TEST_SUITE_P(
    DatesAndTimes, TypedValueTest,
    ::testing::Values(
        ValueCase{"Iso", calendar(ValueKind::kDate, "YYYYMMDD"), "20240229", kOk, "2024-02-29"},
        ValueCase{"NotALeapYear", calendar(ValueKind::kDate, "YYYYMMDD"), "20230229", kBad, ""},
        ValueCase{"CenturyNotALeapYear", calendar(ValueKind::kDate, ""), "19000229", kBad, ""},
        ValueCase{"Month13", calendar(ValueKind::kDate, "YYYYMMDD"), "20241301", kBad, ""},
        ValueCase{"DayZero", calendar(ValueKind::kDate, "YYYYMMDD"), "20240100", kBad, ""},
        ValueCase{"YearZero", calendar(ValueKind::kDate, "YYYYMMDD"), "00000101", kBad, ""},
        ValueCase{"TooShort", calendar(ValueKind::kDate, "YYYYMMDD"), "2024011", kBad, ""},
        ValueCase{"ZerosAreNoDate", calendar(ValueKind::kDate, "YYYYMMDD"), "00000000", kBad, ""},
        ValueCase{"PivotBelow", calendar(ValueKind::kDate, "YYMMDD", 1950), "491231", kOk, "2049-12-31"},
        ValueCase{"PivotItself", calendar(ValueKind::kDate, "YYMMDD", 1950), "500101", kOk, "1950-01-01"},
        ValueCase{"PivotOtherCentury", calendar(ValueKind::kDate, "YYMMDD", 1920), "191231", kOk, "2019-12-31"},
        ValueCase{"Slashes", calendar(ValueKind::kDate, "MM/DD/YY", 1950), "07/04/76", kOk, "1976-07-04"},
        ValueCase{"SlashesWanted", calendar(ValueKind::kDate, "MM/DD/YY"), "07-04-76", kBad, ""},
        ValueCase{"BlanksInsideAreNoDigits", calendar(ValueKind::kDate, "MM/DD/YY"), " 7/ 4/76", kBad, ""},
        ValueCase{"JulianFirstDay", calendar(ValueKind::kDate, "YYDDD", 1950), "24001", kOk, "2024-01-01"},
        ValueCase{"JulianLeapDay", calendar(ValueKind::kDate, "YYDDD", 1950), "24060", kOk, "2024-02-29"},
        ValueCase{"JulianLastDay", calendar(ValueKind::kDate, "YYYYDDD"), "2023365", kOk, "2023-12-31"},
        ValueCase{"JulianPastTheYear", calendar(ValueKind::kDate, "YYYYDDD"), "2023366", kBad, ""},
        ValueCase{"JulianDayZero", calendar(ValueKind::kDate, "YYDDD"), "24000", kBad, ""},
        ValueCase{"BlankDateIsMissing", calendar(ValueKind::kDate, "YYYYMMDD"), "        ", kMissing, ""},
        ValueCase{"Time", calendar(ValueKind::kTime, ""), "235959", kOk, "23:59:59"},
        ValueCase{"TimeWithoutSeconds", calendar(ValueKind::kTime, "HH:MM"), "07:05", kOk, "07:05:00"},
        ValueCase{"Hour24", calendar(ValueKind::kTime, "HHMM"), "2400", kBad, ""},
        ValueCase{"Minute60", calendar(ValueKind::kTime, "HHMMSS"), "126000", kBad, ""},
        ValueCase{"Second60", calendar(ValueKind::kTime, "HHMMSS"), "120060", kBad, ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Empty lists leave the default codes in force, under which "N" reads as false. Codes given
// replace them: with J and X, a "Y" is invalid.
FieldType boolean(std::vector<std::string> yes, std::vector<std::string> no) {
  FieldType type;
  type.kind = ValueKind::kBoolean;
  type.trueCodes = std::move(yes);
  type.falseCodes = std::move(no);
  return type;
}

// Relies on a default FieldType being text without missing codes, which is read back with its
// blanks intact.
FieldType text() { return FieldType(); }

// Missing codes are looked for before the type is applied, so "-9999" is missing although it is a
// good integer. They are compared as text with the end blanks dropped, not as numbers: "  999"
// matches the code 999, but "0999" does not and is read as 999. Blank text is a value unless an
// empty code is listed, whereas a blank number or date is missing without any code.
INSTANTIATE_TEST_SUITE_P(
    CodesAndText, TypedValueTest,
    ::testing::Values(
        ValueCase{"TrueCode", boolean({"J"}, {"X"}), " J", kOk, "true"},
        ValueCase{"FalseCode", boolean({"J"}, {"X"}), "X", kOk, "false"},
        ValueCase{"NeitherCode", boolean({"J"}, {"X"}), "Y", kBad, ""},
        ValueCase{"DefaultCodes", boolean({}, {}), "N", kOk, "false"},
        ValueCase{"TextIsAsItIs", text(), "  a b  ", kOk, "  a b  "},
        ValueCase{"BlankTextIsAValue", text(), "   ", kOk, "   "},
        ValueCase{"BlankTextMissingWhenListed", withMissing(text(), {""}), "   ", kMissing, ""},
        ValueCase{"TextMissingCode", withMissing(text(), {"N/A"}), " N/A", kMissing, ""},
        ValueCase{"MissingCodeBeforeTheType", withMissing(number(kInt), {"-9999", "999"}), "-9999", kMissing, ""},
        ValueCase{"MissingCodeWithBlanks", withMissing(number(kInt), {"999"}), "  999", kMissing, ""},
        ValueCase{"NearlyAMissingCode", withMissing(number(kInt), {"999"}), "0999", kOk, "999"},
        ValueCase{"MissingCodeNotANumber", withMissing(number(kInt), {"NA"}), "NA", kMissing, ""},
        ValueCase{"MissingCodeOfADate", withMissing(calendar(ValueKind::kDate, ""), {"99999999"}), "99999999",
                  kMissing, ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The sign comes from the bytes, not from the sign form. In packed rows the last half byte holds
// it: 12 34 5C with two decimals is 123.45, and 7B is -7. Binary rows are big-endian, and isSigned
// decides what a set top bit means: FF FF is -1 when signed and 65535 when not.
FieldType stored(Storage storage, ValueKind kind, int decimals = 0, bool isSigned = true) {
  FieldType type = number(kind, SignForm::kLeading, decimals);
  type.storage = storage;
  type.binarySigned = isSigned;
  return type;
}

using namespace std::string_view_literals;

// Packed and binary bytes as a record read by length keeps them: every
// byte counts, blanks (0x20) and codes included.
INSTANTIATE_TEST_SUITE_P(
    StoredBytes, TypedValueTest,
    ::testing::Values(
        ValueCase{"PackedPositive", stored(Storage::kPacked, kDec, 2), "\x12\x34\x5C"sv, kOk, "123.45"},
        ValueCase{"PackedNegative", stored(Storage::kPacked, kInt), "\x00\x12\x3D"sv, kOk, "-123"},
        ValueCase{"PackedUnsignedF", stored(Storage::kPacked, kInt), "\x99\x9F"sv, kOk, "999"},
        ValueCase{"PackedOneByte", stored(Storage::kPacked, kInt), "\x7B"sv, kOk, "-7"},
        ValueCase{"PackedSameHalves", stored(Storage::kPacked, kInt), "\x01\xCC"sv, kBad, ""},
        ValueCase{"PackedNoSign", stored(Storage::kPacked, kInt), "\x12\x34"sv, kBad, ""},
        ValueCase{"PackedBlanksAreNoDigits", stored(Storage::kPacked, kInt), "   "sv, kBad, ""},
        ValueCase{"BinaryHalfword", stored(Storage::kBinary, kInt), "\x01\x00"sv, kOk, "256"},
        ValueCase{"BinaryMinusOne", stored(Storage::kBinary, kInt), "\xFF\xFF"sv, kOk, "-1"},
        ValueCase{"BinaryUnsigned", stored(Storage::kBinary, kInt, 0, false), "\xFF\xFF"sv, kOk, "65535"},
        ValueCase{"BinaryFullwordDecimals", stored(Storage::kBinary, kDec, 2), "\xFF\xFF\xFF\x85"sv, kOk,
                  "-1.23"},
        ValueCase{"BinaryDoublewordZero", stored(Storage::kBinary, kInt), "\0\0\0\0\0\0\0\0"sv, kOk, "0"},
        ValueCase{"BinaryPastEighteenDigits", stored(Storage::kBinary, kInt), "\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv,
                  kBad, ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The comparisons are exact on purpose, since each literal is itself the double nearest to the
// decimal. The last value has 18 digits, past the 2^53 up to which a double holds every integer,
// and doubles of the result's size lie 0.25 apart.
TEST(DecimalAsDouble, NearestDouble) {
  FieldType type = number(kDec, SignForm::kLeading, 2);
  std::string error;
  // Stops the test here, because the readings below mean nothing with a type that was refused.
  ASSERT_TRUE(settleFieldType(&type, &error));
  EXPECT_EQ(decimalAsDouble(readValue(type, "-30826")), -308.26);
  EXPECT_EQ(decimalAsDouble(readValue(type, "1")), 0.01);
  EXPECT_EQ(decimalAsDouble(readValue(type, "123456789012345678")), 1234567890123456.78);
}

// One row of the settling table: a type as a user might describe it, and whether it is accepted.
struct SettleCase {
  const char* name;
  FieldType type;
  // Matched as a substring of the message, so rewording a message in settleFieldType can break
  // rows here.
  std::string_view refusal;  // a piece of the message; empty when accepted
};

void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

// Leaves the kind alone, unlike boolean(), so that a number can be given codes it must be refused
// for.
FieldType withCodes(FieldType type, std::vector<std::string> yes) {
  type.trueCodes = std::move(yes);
  return type;
}

// Sets the storage without making the type a number, which stored() would do; the row for packed
// text needs that.
FieldType withStorage(FieldType type, Storage storage) {
  type.storage = storage;
  return type;
}

// Puts a pattern on a type of another kind, where calendar() would build a date or a time.
FieldType withFormat(FieldType type, std::string format) {
  type.format = std::move(format);
  return type;
}

// A fixture of its own because its parameter is a SettleCase; a fixture has a single parameter
// type.
class SettleFieldTypeTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleFieldTypeTest, RefusedInWords) {
  const SettleCase& c = GetParam();
  FieldType type = c.type;
  std::string error;
  const bool settled = settleFieldType(&type, &error);
  // Acceptance and an empty refusal must go together, so a row fails both when a bad type is let
  // through and when a good one is refused.
  EXPECT_EQ(settled, c.refusal.empty()) << error;
  // An empty piece is found in any string, so for accepted rows this holds whatever the error
  // contains.
  EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
}

// The places a value needs are its decimals less its scale, and may not pass 18: 4 and -2 make 6
// and are accepted, 10 and -10 make 20 and are refused. Patterns are judged by runs of one letter,
// which is why "YYYYMMDX" is refused for the lone 'D' before the X, and "YYYYYMMDD" for its five
// Ys. A date needs a year with either month and day or a day of the year, not a mixture.
INSTANTIATE_TEST_SUITE_P(
    Attributes, SettleFieldTypeTest,
    ::testing::Values(
        SettleCase{"DecimalWithEverything", number(kDec, SignForm::kTrailingZoned, 4, -2), ""},
        SettleCase{"DecimalsOnText", number(ValueKind::kText, SignForm::kLeading, 2), "make it a decimal"},
        SettleCase{"SignOnADate", number(ValueKind::kDate, SignForm::kTrailing), "belong to numbers"},
        SettleCase{"DecimalsOnAnInteger", number(kInt, SignForm::kLeading, 2), "make it a decimal"},
        SettleCase{"NegativeScaleOnAnInteger", number(kInt, SignForm::kLeading, 0, -1), "negative scale"},
        SettleCase{"TooManyDecimals", number(kDec, SignForm::kLeading, 19), "from 0 to 18"},
        SettleCase{"TooManyPlacesTogether", number(kDec, SignForm::kLeading, 10, -10), "more than 18"},
        SettleCase{"FormatOnANumber", withFormat(number(kInt), "YYYY"), "belongs to a date"},
        SettleCase{"UnknownLetters", calendar(ValueKind::kDate, "YYYYMMDX"), "'D', which is none of"},
        SettleCase{"FiveYs", calendar(ValueKind::kDate, "YYYYYMMDD"), "'YYYYY'"},
        SettleCase{"NoDay", calendar(ValueKind::kDate, "YYYYMM"), "wants a year"},
        SettleCase{"DayOfYearAndMonth", calendar(ValueKind::kDate, "YYMMDDD"), "wants a year"},
        SettleCase{"TwoYears", calendar(ValueKind::kDate, "YYYYMMDDYY"), "wants a year"},
        SettleCase{"TwoMonths", calendar(ValueKind::kDate, "YYYYMMDDMM"), "same field twice"},
        SettleCase{"TimeWithoutMinutes", calendar(ValueKind::kTime, "HH"), "wants an hour"},
        SettleCase{"DayInATime", calendar(ValueKind::kTime, "HHMMDD"), "none of HH, MM, SS"},
        SettleCase{"PackedText", withStorage(text(), Storage::kPacked), "hold numbers"},
        SettleCase{"CodeBothWays", boolean({"1", "Y"}, {"Y"}), "'Y' is both"},
        SettleCase{"CodesOnANumber", withCodes(number(kInt), {"1"}), "belong to a boolean"}),
    [](const ::testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

// Each kind's name must lead back to the same kind. The list is written by hand, so a new kind is
// tested only once it is added here.
TEST(FieldTypeNames, ReadBackAndAnyCase) {
  for (ValueKind kind : {ValueKind::kText, kInt, kDec, ValueKind::kDate, ValueKind::kTime, ValueKind::kBoolean}) {
    ValueKind read;
    // The variable is not initialised, so a failed lookup has to end the test before it is
    // compared.
    ASSERT_TRUE(kindFromName(kindName(kind), &read));
    EXPECT_EQ(read, kind);
  }
  SignForm sign;
  ASSERT_TRUE(signFromName("Trailing Separate", &sign));
  EXPECT_EQ(sign, SignForm::kTrailingSeparate);
  // The bare word "zoned" means the trailing form, in capitals as well.
  ASSERT_TRUE(signFromName("ZONED", &sign));
  EXPECT_EQ(sign, SignForm::kTrailingZoned);
  EXPECT_FALSE(signFromName("overpunch", &sign));
  ValueKind kind;
  EXPECT_FALSE(kindFromName("float", &kind));
}

}  // namespace
}  // namespace harvel::types

// Typed rows by blocks against the same rows record by record, where every
// value goes through the column's full reading: random, seeded layouts of
// typed columns (numbers in every sign form, with implied decimals, scales
// and missing codes; dates and times of several patterns; booleans; texts)
// over records whose fields mostly hold values of their types, fitted to
// the field's width, and now and then a blank, a missing code, a spoilt
// byte, a byte the form marks or a short line. The output, the values
// counted, missing and not of their type, and the rejects must be the same
// both ways, in CSV and JSON Lines, on both kernel paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "batch/row_output.h"
#include "batch/typed_columns.h"
#include "support/field_rows.h"
#include "support/written_rows.h"
#include "types/field_type.h"

namespace harvel::batch {
namespace {

using ::harvel::testing::FieldSpec;
using types::FieldType;
using types::SignForm;
using types::ValueKind;

const char* const kDatePatterns[] = {"YYYYMMDD", "YYMMDD", "MM/DD/YY", "DD.MM.YYYY", "YYDDD", "YYYY-MM-DD"};
const char* const kTimePatterns[] = {"HHMMSS", "HH:MM", "HH:MM:SS", "HHMM"};

class Maker {
 public:
  explicit Maker(unsigned seed) : random_(seed) {}

  std::size_t pick(std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_); }

  // A settled type and a width its values fit, or a text.
  FieldType type(std::size_t* width) {
    FieldType type;
    type.kind = static_cast<ValueKind>(pick(6));
    *width = 1 + pick(24);
    switch (type.kind) {
      case ValueKind::kText:
        break;
      case ValueKind::kInteger:
      case ValueKind::kDecimal:
        type.sign = static_cast<SignForm>(pick(7));
        if (type.kind == ValueKind::kDecimal) type.decimals = static_cast<int>(pick(6));
        if (pick(6) == 0) type.scale = static_cast<int>(pick(5)) - 2;
        *width = 1 + pick(pick(4) == 0 ? 24 : 12);
        break;
      case ValueKind::kDate:
        type.format = kDatePatterns[pick(6)];
        type.pivotYear = 1930 + static_cast<int>(pick(60));
        *width = type.format.size() + (pick(6) == 0 ? 1 : 0);
        break;
      case ValueKind::kTime:
        type.format = kTimePatterns[pick(4)];
        *width = type.format.size() + (pick(6) == 0 ? 1 : 0);
        break;
      case ValueKind::kBoolean:
        if (pick(2) == 0) {
          type.trueCodes = {"Y", "J"};
          type.falseCodes = {"N"};
        }
        *width = pick(5) == 0 ? 3 : 1;
        break;
    }
    switch (pick(4)) {
      case 0:
        type.missing = {"-9999", " 999 ", ""};
        break;
      case 1:
        // A code as long as the field, which a value of digits can be.
        type.missing = {std::string(*width, '9'), "X"};
        break;
      default:
        break;
    }
    std::string error;
    if (!types::settleFieldType(&type, &error)) return FieldType();
    return type;
  }

  // A text of `width` bytes for a field of `type`.
  std::string value(const FieldType& type, std::size_t width) {
    std::string text;
    switch (pick(12)) {
      case 0:
        text = "";
        break;
      case 1:
        text = type.missing.empty() ? "999" : type.missing[pick(type.missing.size())];
        break;
      default:
        text = type.kind == ValueKind::kDate || type.kind == ValueKind::kTime ? calendar(type)
               : type.kind == ValueKind::kBoolean                             ? std::string(1, "YNJ01TFX"[pick(8)])
               : type.kind == ValueKind::kText                                ? std::string(width, "ab c1"[pick(5)])
                                                                              : number(type.sign, width);
    }
    if (pick(10) == 0 && !text.empty()) text[pick(text.size())] = " -+.{}AJR9x"[pick(11)];
    if (text.size() > width) text.resize(width);
    // Blanks to the field's width, before or after.
    const std::size_t blanks = width - text.size();
    return pick(2) == 0 ? std::string(blanks, ' ') + text : text + std::string(blanks, ' ');
  }

 private:
  std::string number(SignForm sign, std::size_t width) {
    const bool signByte = sign == SignForm::kLeading || sign == SignForm::kTrailing ||
                          sign == SignForm::kLeadingSeparate || sign == SignForm::kTrailingSeparate;
    const std::size_t room = signByte && width > 1 ? width - 1 : width;
    std::string digits(pick(3) == 0 ? 1 + pick(room) : room, '0');
    for (std::size_t i = pick(digits.size() + 1); i < digits.size(); ++i) digits[i] = static_cast<char>('0' + pick(10));
    const char signed_ = pick(2) == 0 ? '-' : '+';
    switch (sign) {
      case SignForm::kNone:
        return digits;
      case SignForm::kLeading:
      case SignForm::kLeadingSeparate:
        return pick(5) == 0 ? digits : signed_ + digits;
      case SignForm::kTrailing:
      case SignForm::kTrailingSeparate:
        return pick(5) == 0 ? digits : digits + signed_;
      case SignForm::kLeadingZoned:
      case SignForm::kTrailingZoned: {
        const std::size_t at = sign == SignForm::kLeadingZoned ? 0 : digits.size() - 1;
        const int digit = digits[at] - '0';
        if (pick(5) != 0) digits[at] = (pick(2) == 0 ? "{ABCDEFGHI" : "}JKLMNOPQR")[digit];
        return digits;
      }
    }
    return digits;
  }

  std::string calendar(const FieldType& type) {
    std::string text;
    for (std::size_t i = 0; i < type.format.size(); ++i) {
      const char letter = type.format[i];
      const bool first = i == 0 || type.format[i - 1] != letter;
      // Mostly fields a calendar has; now and then one past them.
      if (letter >= 'A' && letter <= 'Z') {
        text += static_cast<char>('0' + (first && letter != 'Y' ? pick(pick(8) == 0 ? 10 : 3) : pick(10)));
      } else {
        text += letter;
      }
    }
    return text;
  }

  std::mt19937 random_;
};

struct Layout {
  std::vector<FieldSpec> fields;
  std::vector<FieldType> types;  // by column
  std::vector<std::size_t> widths;
  int lines = 1;
};

Layout randomLayout(Maker& maker) {
  Layout layout;
  layout.lines = 1 + static_cast<int>(maker.pick(3));
  const std::size_t columns = 1 + maker.pick(10);
  for (std::size_t i = 0; i < columns; ++i) {
    std::size_t width = 0;
    layout.types.push_back(maker.type(&width));
    layout.widths.push_back(width);
    FieldSpec field{};
    field.lineNo = static_cast<float>(1 + maker.pick(static_cast<std::size_t>(layout.lines)));
    field.startCol = static_cast<float>(1 + maker.pick(50));
    field.width = static_cast<float>(width);
    field.sepCode = i + 1 == columns ? 1 : 3;
    layout.fields.push_back(field);
  }
  // Now and then two fields make one value.
  if (columns > 1 && maker.pick(8) == 0) layout.fields[maker.pick(columns - 1)].sepCode = 2;
  return layout;
}

std::string randomData(Maker& maker, const Layout& layout) {
  std::string data;
  const std::size_t records = 1 + maker.pick(300);
  for (std::size_t r = 0; r < records; ++r) {
    std::vector<std::string> lines(static_cast<std::size_t>(layout.lines), std::string(70 + maker.pick(10), ' '));
    for (std::string& line : lines) {
      for (char& c : line) c = "0123456789 ab"[maker.pick(13)];
    }
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      const FieldSpec& field = layout.fields[i];
      std::string& line = lines[static_cast<std::size_t>(field.lineNo) - 1];
      line.replace(static_cast<std::size_t>(field.startCol) - 1, layout.widths[i],
                   maker.value(layout.types[i], layout.widths[i]));
    }
    for (std::string& line : lines) {
      // What leaves the fixed layout: a marked byte, a byte to clean, a
      // line shorter than its fields.
      switch (maker.pick(40)) {
        case 0:
          line[maker.pick(line.size())] = maker.pick(2) == 0 ? ',' : '"';
          break;
        case 1:
          line[maker.pick(line.size())] = '\t';
          break;
        case 2:
          line.resize(maker.pick(line.size()));
          break;
        default:
          break;
      }
      data += line + "\r\n";
    }
  }
  return data;
}

struct TypedRun {
  testing::WrittenRows rows;
  ValueTally tally;
};

TypedRun runOf(const FieldDefinitions& definitions, const RowOutput& rows, const std::string& data, RowRoute route) {
  TypedRun run;
  TallyOnThisThread counting(&run.tally, rows.names.size(), &rows.names);
  run.rows = testing::writtenRows(definitions, rows, data, route);
  return run;
}

class TypedRowsDifferentialTest : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!runsKernelPath(GetParam())) GTEST_SKIP() << "this processor has no AVX2";
  }
};

TEST_P(TypedRowsDifferentialTest, ByBlocksAsEveryValueReadInFull) {
  Maker maker(20261221);
  int typedFixed = 0;
  constexpr int kJobs = 300;
  for (int job = 0; job < kJobs; ++job) {
    const Layout layout = randomLayout(maker);
    const std::string data = randomData(maker, layout);
    FieldDefinitions definitions = ::harvel::testing::definitionsOf(layout.fields);
    definitions.linesPerRecord = static_cast<std::int16_t>(layout.lines);
    for (const FieldSpec& field : layout.fields) {
      definitions.firstUsedLine = std::min(definitions.firstUsedLine, static_cast<std::int16_t>(field.lineNo));
    }
    const bool json = job % 3 == 0;
    const bool trim = job % 5 == 4;
    const Edition edition = job % 2 == 0 ? Edition::kFlagQuoted : Edition::kAutoQuoted;
    const TypedColumns typed = makeTypedColumns(layout.types, json);
    const RowOutput rows = planRowOutput(edition, definitions, json ? RowFormat::kJsonLines : RowFormat::kCsv, {},
                                         trim, true, typed.byColumn);
    ASSERT_TRUE(rows.blocks.usable) << "job " << job;
    typedFixed += rows.blocks.fixedUsable && !rows.blocks.fixedSteps.empty();
    SCOPED_TRACE("job " + std::to_string(job) + ", " + std::to_string(layout.fields.size()) + " fields" +
                 (json ? ", JSON Lines" : ", CSV") + (trim ? ", trimmed" : ""));
    const TypedRun general = runOf(definitions, rows, data, RowRoute{false, GetParam()});
    const TypedRun blocks = runOf(definitions, rows, data, RowRoute{true, GetParam()});
    EXPECT_EQ(blocks.rows.status.code(), general.rows.status.code());
    EXPECT_EQ(blocks.rows.records, general.rows.records);
    ASSERT_TRUE(blocks.rows.output == general.rows.output)
        << "first difference at "
        << std::mismatch(blocks.rows.output.begin(), blocks.rows.output.end(), general.rows.output.begin(),
                         general.rows.output.end())
                   .first -
               blocks.rows.output.begin()
        << "\nby blocks:\n"
        << blocks.rows.output.substr(0, 600) << "\nrecord by record:\n"
        << general.rows.output.substr(0, 600);
    EXPECT_EQ(blocks.tally.written, general.tally.written);
    EXPECT_EQ(blocks.tally.missing, general.tally.missing);
    EXPECT_EQ(blocks.tally.invalid, general.tally.invalid);
    EXPECT_EQ(blocks.tally.rejects, general.tally.rejects);
  }
  // Typed layouts took the fixed layout in a fair share of the jobs.
  EXPECT_GT(typedFixed, kJobs / 4);
}

INSTANTIATE_TEST_SUITE_P(Paths, TypedRowsDifferentialTest,
                         ::testing::Values(KernelPath::kPortable, KernelPath::kVector),
                         [](const ::testing::TestParamInfo<KernelPath>& info) {
                           return std::string(info.param == KernelPath::kVector ? "Vector" : "Portable");
                         });

}  // namespace
}  // namespace harvel::batch

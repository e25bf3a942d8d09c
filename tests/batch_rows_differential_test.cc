// harvel-batch's rows by blocks against the same rows record by record:
// random, seeded layouts and data, in both forms and editions, with and
// without --trim, on both kernel paths. The data leans toward what makes the
// block path leave its fixed layout (commas, double quotes, backslashes,
// runs of blanks, bytes to clean, lines shorter than the fields) and toward
// the edges of the reading (CR and LF in every mix, lines over 255 bytes,
// short last records, records across the input block's end). Any
// difference fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "batch/row_output.h"
#include "support/field_rows.h"
#include "support/written_rows.h"

namespace harvel::batch {
namespace {

using ::harvel::testing::FieldSpec;
using ::harvel::testing::writtenRows;
using ::harvel::testing::WrittenRows;

std::vector<FieldSpec> randomLayout(std::mt19937& random) {
  auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  const int lines = 1 + pick(4);
  const int count = 1 + pick(12);
  static const float kCodes[] = {0, 0, 1, 2, 2, 3, 3, 3, 5, 6, 7, 8, 2.5f};
  std::vector<FieldSpec> fields;
  for (int i = 0; i < count; ++i) {
    FieldSpec field{};
    field.lineNo = static_cast<float>(pick(10) == 0 ? pick(lines + 2) : 1 + pick(lines));
    field.startCol = static_cast<float>(pick(8) == 0 ? 1 + pick(260) : 1 + pick(60));
    field.width = static_cast<float>(pick(8) == 0 ? pick(256) : pick(12) == 0 ? 0 : 1 + pick(40));
    field.sepCode = kCodes[pick(sizeof kCodes / sizeof kCodes[0])];
    fields.push_back(field);
  }
  // Mostly rows that every record ends, the layouts the block path takes;
  // now and then a field that cannot be cut.
  const int last = pick(10);
  if (last < 5) fields.back().sepCode = 1;
  if (last == 5) fields.back() = FieldSpec{static_cast<float>(lines), 1, 0, 4};
  if (pick(25) == 0) fields[static_cast<std::size_t>(pick(count))].startCol = 0;
  return fields;
}

std::string randomData(std::mt19937& random) {
  auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  static const char kBytes[] = "abcdefghijklmnopqrstuvwxyz0123456789       ,\"\\./:";
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\r\n\n", "\n\r", ""};
  const int lines = pick(6) == 0 ? 3000 : pick(400);
  std::string data;
  for (int i = 0; i < lines; ++i) {
    const int length = pick(10) == 0 ? 240 + pick(40) : pick(120);
    const bool plain = pick(3) != 0;  // lines of letters and blanks only
    for (int j = 0; j < length; ++j) {
      const int kind = pick(100);
      if (kind == 0 && !plain) {
        data += static_cast<char>(pick(2) == 0 ? '\t' : '\xc8');
      } else {
        data += kBytes[plain ? pick(36) : pick(sizeof kBytes - 1)];
      }
    }
    data += kEnds[pick(10) == 0 ? pick(9) : 0];
  }
  return data;
}

class RowsDifferentialTest : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!runsKernelPath(GetParam())) GTEST_SKIP() << "this processor has no AVX2";
  }
};

TEST_P(RowsDifferentialTest, ByBlocksAsRecordByRecord) {
  std::mt19937 random(20261220);
  int byBlocks = 0;
  int fixed = 0;
  constexpr int kJobs = 400;
  for (int job = 0; job < kJobs; ++job) {
    const std::vector<FieldSpec> fields = randomLayout(random);
    const std::string data = randomData(random);
    FieldDefinitions definitions = ::harvel::testing::definitionsOf(fields);
    // The record's lines as the loader counts them: up to the last line a
    // code 4 marks, else up to the last line a field names.
    int marked = 0, used = 0;
    for (const FieldSpec& field : fields) {
      if (field.sepCode == 4) marked = std::max(marked, static_cast<int>(field.lineNo));
      used = std::max(used, static_cast<int>(field.lineNo));
      definitions.firstUsedLine = std::min(definitions.firstUsedLine, static_cast<std::int16_t>(field.lineNo));
    }
    definitions.linesPerRecord = static_cast<std::int16_t>(marked != 0 ? marked : used);
    const Edition edition = job % 2 == 0 ? Edition::kAutoQuoted : Edition::kFlagQuoted;
    const RowFormat format = job % 3 == 0 ? RowFormat::kJsonLines : RowFormat::kCsv;
    const bool trim = job % 4 >= 2;
    const RowOutput rows = planRowOutput(edition, definitions, format, {}, trim, true);
    byBlocks += rows.blocks.usable;
    fixed += rows.blocks.usable && rows.blocks.fixedUsable;
    SCOPED_TRACE("job " + std::to_string(job) + ", " + std::to_string(fields.size()) + " fields, " +
                 std::to_string(data.size()) + " bytes" + (format == RowFormat::kJsonLines ? ", JSON Lines" : ", CSV") +
                 (trim ? ", trimmed" : ""));
    const WrittenRows general = writtenRows(definitions, rows, data, RowRoute{false, GetParam()});
    const WrittenRows blocks = writtenRows(definitions, rows, data, RowRoute{true, GetParam()});
    EXPECT_EQ(blocks.status.code(), general.status.code());
    EXPECT_EQ(blocks.records, general.records);
    ASSERT_TRUE(blocks.output == general.output)
        << "by blocks " << blocks.output.size() << " bytes, record by record " << general.output.size()
        << "; first difference at "
        << std::mismatch(blocks.output.begin(), blocks.output.end(), general.output.begin(), general.output.end())
                   .first -
               blocks.output.begin();
  }
  // The block path, and its fixed layout, took a fair share of the jobs.
  EXPECT_GT(byBlocks, kJobs / 3);
  EXPECT_GT(fixed, kJobs / 5);
}

INSTANTIATE_TEST_SUITE_P(Paths, RowsDifferentialTest, ::testing::Values(KernelPath::kPortable, KernelPath::kVector),
                         [](const ::testing::TestParamInfo<KernelPath>& info) {
                           return std::string(info.param == KernelPath::kVector ? "Vector" : "Portable");
                         });

}  // namespace
}  // namespace harvel::batch

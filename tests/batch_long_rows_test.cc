// The long form's plan of a repeated group, written by the block path on
// both kernel paths and record by record: the same bytes, and those of a
// model that reshapes each line by hand. Lines short enough to leave fields
// empty, and records that cross the input block's end.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/long_rows.h"
#include "batch/row_output.h"
#include "support/fake_file_system.h"
#include "support/field_rows.h"
#include "textio/files/text_file.h"

namespace harvel::batch {
namespace {

using ::harvel::testing::FieldSpec;

std::string rowsOf(const FieldDefinitions& definitions, const RowOutput& rows, const std::string& data,
                   RowRoute route) {
  FakeFileSystem disk;
  disk.files["data"] = data;
  std::unique_ptr<TextInput> input;
  std::unique_ptr<TextOutput> output;
  EXPECT_TRUE(openInputFile(disk, "data", &input).ok());
  EXPECT_TRUE(openOutputFile(disk, "out", &output).ok());
  if (!input || !output) return {};
  auto buffer = std::make_unique<RecordBuffer>();
  long records = 0;
  EXPECT_TRUE(writeRows(*input, *output, definitions, rows, *buffer, &records, route).ok());
  EXPECT_TRUE(output->close().ok());
  return disk.files["out"];
}

// An id in bytes 1-3, three occurrences of a 2-byte value and a flag at a
// stride of 4 from byte 4, and a note in bytes 16-17: values separated by
// commas, the row ended by the last.
std::vector<FieldSpec> wideFields() {
  std::vector<FieldSpec> fields = {{1, 1, 3, 3}};
  for (int k = 0; k < 3; ++k) {
    fields.push_back({1, static_cast<float>(4 + 4 * k), 2, 3});
    fields.push_back({1, static_cast<float>(6 + 4 * k), 1, 3});
  }
  fields.push_back({1, 16, 2, 1});
  return fields;
}

record_types::RepeatedGroup readings() {
  // Three occurrences of two columns from column 1, at a stride of 4.
  return record_types::RepeatedGroup{std::string(1, 'n'), 3, 4, 1, 2, {"v", "f"}, 0};
}

std::string cut(const std::string& line, std::size_t start, std::size_t width) {
  return start < line.size() ? line.substr(start, width) : std::string();
}

TEST(LongRows, BlocksAndRecordByRecordWriteTheReshapedLines) {
  FieldDefinitions definitions = ::harvel::testing::definitionsOf(wideFields());
  definitions.linesPerRecord = 1;
  definitions.firstUsedLine = 1;
  const CsvPlan wide = planCsv(Edition::kFlagQuoted, definitions);
  LongRows long_;
  std::string error;
  ASSERT_TRUE(planLongRows(wide, readings(), {"id", "v_1", "f_1", "v_2", "f_2", "v_3", "f_3", "note"}, {}, &long_,
                           &error))
      << error;
  EXPECT_EQ(long_.names, (std::vector<std::string>{"id", "n", "v", "f", "note"}));
  EXPECT_EQ(long_.types[1].kind, types::ValueKind::kInteger);
  const RowOutput rows = planRowOutput(long_.values, 1, RowFormat::kCsv, long_.names, false, true);
  ASSERT_TRUE(rows.blocks.usable);
  EXPECT_TRUE(rows.blocks.fixedUsable);

  std::mt19937 random(28);
  std::string data, expected = "id,n,v,f,note\r\n";
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = random() % 10 == 0 ? 200 + random() % 50 : random() % 20;
    std::string line;
    for (std::size_t j = 0; j < length; ++j) line += "abc 12"[random() % 6];
    data += line + (i % 3 == 0 ? "\r" : "\r\n");
    for (int k = 0; k < 3; ++k) {
      // In pieces: GCC 12 takes "," + a string for an overlapping copy.
      for (const std::string& value : {cut(line, 0, 3), std::to_string(k + 1), cut(line, 3 + 4 * k, 2),
                                       cut(line, 5 + 4 * k, 1)}) {
        expected += value;
        expected += ',';
      }
      expected += cut(line, 15, 2);
      expected += "\r\n";
    }
  }
  for (KernelPath path : {KernelPath::kPortable, KernelPath::kVector}) {
    if (!runsKernelPath(path)) continue;
    EXPECT_EQ(rowsOf(definitions, rows, data, RowRoute{true, path}), expected);
  }
  EXPECT_EQ(rowsOf(definitions, rows, data, RowRoute{false, KernelPath::kPortable}), expected);
}

TEST(LongRows, RefusesAGroupNotAmongTheColumnsOfOneRowARecord) {
  FieldDefinitions definitions = ::harvel::testing::definitionsOf(wideFields());
  definitions.linesPerRecord = 1;
  const std::vector<std::string> names = {"id", "v_1", "f_1", "v_2", "f_2", "v_3", "f_3", "note"};
  LongRows long_;
  std::string error;
  record_types::RepeatedGroup past = readings();
  past.first = 3;  // its last occurrence would end past the row
  EXPECT_FALSE(planLongRows(planCsv(Edition::kFlagQuoted, definitions), past, names, {}, &long_, &error));
  EXPECT_EQ(error, "the group n does not lie among the columns of a row a record");
  record_types::RepeatedGroup clash = readings();
  clash.name = "note";
  EXPECT_FALSE(planLongRows(planCsv(Edition::kFlagQuoted, definitions), clash, names, {}, &long_, &error));
  EXPECT_NE(error.find("two columns named note"), std::string::npos) << error;
}

}  // namespace
}  // namespace harvel::batch

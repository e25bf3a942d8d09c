// The long form's plan of a repeated group, written by the block path on
// both kernel paths, record by record and in pieces on several threads:
// the bytes of a model that reshapes each line by hand. Lines short enough
// to leave fields empty, and records that cross the input block's end.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/chunked_job.h"
#include "batch/job_plan.h"
#include "batch/long_rows.h"
#include "batch/row_output.h"
#include "batch/scheduler.h"
#include "support/fake_file_system.h"
#include "support/field_rows.h"
#include "support/job_files.h"
#include "support/standard_error.h"
#include "textio/files/text_file.h"

namespace harvel::batch {
namespace {

using ::harvel::testing::FieldSpec;
using ::harvel::testing::ScratchFolder;
using ::harvel::testing::standardErrorOf;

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

// Lines of random lengths, some ended by CR alone, and their long rows.
struct Reshaped {
  std::string data;
  std::string rows = "id,n,v,f,note\r\n";
};

Reshaped reshapedLines() {
  std::mt19937 random(28);
  Reshaped made;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = random() % 10 == 0 ? 200 + random() % 50 : random() % 20;
    std::string line;
    for (std::size_t j = 0; j < length; ++j) line += "abc 12"[random() % 6];
    made.data += line + (i % 3 == 0 ? "\r" : "\r\n");
    for (int k = 0; k < 3; ++k) {
      // In pieces: GCC 12 takes "," + a string for an overlapping copy.
      for (const std::string& value : {cut(line, 0, 3), std::to_string(k + 1), cut(line, 3 + 4 * k, 2),
                                       cut(line, 5 + 4 * k, 1)}) {
        made.rows += value;
        made.rows += ',';
      }
      made.rows += cut(line, 15, 2);
      made.rows += "\r\n";
    }
  }
  return made;
}

class LongRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    definitions_ = std::make_unique<FieldDefinitions>(::harvel::testing::definitionsOf(wideFields()));
    definitions_->linesPerRecord = 1;
    definitions_->firstUsedLine = 1;
    std::string error;
    ASSERT_TRUE(planLongRows(planCsv(Edition::kFlagQuoted, *definitions_), readings(),
                             {"id", "v_1", "f_1", "v_2", "f_2", "v_3", "f_3", "note"}, {}, &long_, &error))
        << error;
    rows_ = planRowOutput(long_.values, 1, RowFormat::kCsv, long_.names, false, true);
  }

  std::unique_ptr<FieldDefinitions> definitions_;
  LongRows long_;
  RowOutput rows_;
  const Reshaped lines_ = reshapedLines();
};

TEST_F(LongRowsTest, BlocksAndRecordByRecordWriteTheReshapedLines) {
  EXPECT_EQ(long_.names, (std::vector<std::string>{"id", "n", "v", "f", "note"}));
  EXPECT_EQ(long_.types[1].kind, types::ValueKind::kInteger);
  ASSERT_TRUE(rows_.blocks.usable);
  EXPECT_TRUE(rows_.blocks.fixedUsable);
  for (KernelPath path : {KernelPath::kPortable, KernelPath::kVector}) {
    if (!runsKernelPath(path)) continue;
    EXPECT_EQ(rowsOf(*definitions_, rows_, lines_.data, RowRoute{true, path}), lines_.rows);
  }
  EXPECT_EQ(rowsOf(*definitions_, rows_, lines_.data, RowRoute{false, KernelPath::kPortable}), lines_.rows);
}

TEST_F(LongRowsTest, PiecesOfABigFileOnSeveralThreadsWriteTheReshapedLines) {
  ScratchFolder folder;
  folder.write("d.dat", lines_.data);
  BatchSettings settings;
  settings.definitions = definitions_.get();
  const RecordLoopPlan loopPlan = planRecordLoop(Edition::kFlagQuoted, *definitions_);
  settings.loopPlan = &loopPlan;
  settings.rows = &rows_;
  settings.pieceBytes = 700;
  settings.leastBytesInPieces = 0;
  settings.loneLineFeedsEndLines = false;
  settings.encoding.reading = encoding::Reading::kAscii;
  ASSERT_TRUE(goesInPieces(settings, lines_.data.size()));
  const std::vector<Job> jobs = planJobs({folder.file("d.dat")}, folder.path(), ".csv", folder.file("none"));
  const std::string said = standardErrorOf(folder, [&] { EXPECT_EQ(runJobs(settings, jobs, 4), 0); });
  EXPECT_NE(said.find("3000 records"), std::string::npos) << said;
  EXPECT_EQ(folder.read("d.csv"), lines_.rows);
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

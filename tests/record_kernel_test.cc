// The record loop's fast path as the rest of the run relies on it: every
// record it makes is counted at once, so an end signal in the middle of a
// pass writes out whole records only.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>
#include <string>

#include "extractor/field_definitions.h"
#include "extractor/field_output.h"
#include "extractor/record_kernel.h"
#include "support/definition_file.h"
#include "support/job_files.h"
#include "textio/files/text_file.h"

namespace harvel {
namespace {

using testing::ScratchFolder;

// Each case runs on the portable path and on the vector path; on a
// processor without AVX2 the vector path's cases are skipped, and say so.
class RecordKernelTest : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!runsKernelPath(GetParam())) GTEST_SKIP() << "this processor has no AVX2";
  }
};

TEST_P(RecordKernelTest, RecordsCountAsMadeBeforeTheirPassIsCommitted) {
  const KernelPath path = GetParam();
  ScratchFolder folder;
  // Two fields of a one-line record: "abc" and "de" of each line.
  folder.write("JOB.fld", testing::crlf({"2,.dat,.xtr", "1,1,3,0,3,0,0", "1,4,2,0,1,0,0"}));
  JobNames names{".dat", ".xtr", ".fld", folder.file("JOB")};
  auto definitions = std::make_unique<FieldDefinitions>();
  ASSERT_TRUE(testing::loadDefinitionFile(systemFileSystem(), names, definitions.get()).ok());
  const std::string lines = testing::crlf({"abcdeXX", "fghijYY", "klmnoZZ"});
  const OutputPlan plan = planOutput(Edition::kFlagQuoted, *definitions);
  const FixedLayout fixed = layOutFixed(plan, definitions->linesPerRecord);
  std::string data = lines + "pq";  // a last line still to come
  data.append(kInputReadRoom, '\0');
  std::unique_ptr<TextOutput> output;
  ASSERT_TRUE(openOutputFile(systemFileSystem(), folder.file("JOB.xtr"), &output).ok());
  ASSERT_TRUE(output->write("before:").ok());
  OutputRoom room;
  ASSERT_TRUE(output->takeRoom(&room).ok());
  BlockBytes bytes;
  bytes.at = data.data();
  bytes.size = lines.size() + 2;
  auto buffer = std::make_unique<RecordBuffer>();
  const BlockPass pass =
      writeRecordsInBlock(path, plan, fixed, definitions->linesPerRecord, bytes, room, *buffer);
  EXPECT_EQ(pass.records, 3);
  EXPECT_EQ(pass.bytesTaken, lines.size());
  // Not committed: what a handler of an end signal would write out now.
  writeOutAllFilesFromSignal();
  EXPECT_EQ(folder.read("JOB.xtr"), "before:abc,de\r\nfgh,ij\r\nklm,no\r\n");
  EXPECT_TRUE(output->close().ok());
}

TEST_P(RecordKernelTest, APassStopsAtTheFirstRecordPastTheRoomsEnough) {
  ScratchFolder folder;
  folder.write("JOB.fld", testing::crlf({"2,.dat,.xtr", "1,1,3,0,3,0,0", "1,4,2,0,1,0,0"}));
  JobNames names{".dat", ".xtr", ".fld", folder.file("JOB")};
  auto definitions = std::make_unique<FieldDefinitions>();
  ASSERT_TRUE(testing::loadDefinitionFile(systemFileSystem(), names, definitions.get()).ok());
  const OutputPlan plan = planOutput(Edition::kFlagQuoted, *definitions);
  const FixedLayout fixed = layOutFixed(plan, definitions->linesPerRecord);
  // Each record writes 8 bytes: "abc,de" and CR LF.
  const std::string lines = testing::crlf({"abcdeXX", "fghijYY", "klmnoZZ", "pqrstWW"});
  std::string data = lines;
  data.append(kInputReadRoom, '\0');
  BlockBytes bytes;
  bytes.at = data.data();
  bytes.size = lines.size();
  bytes.toDataEnd = true;
  struct Case {
    std::size_t enough;
    long records;
    bool atRecordOutsideBytes;  // else the mark stopped the pass
  };
  for (const Case c : {Case{1, 1, false}, Case{8, 1, false}, Case{9, 2, false}, Case{24, 3, false},
                       Case{25, 4, false}, Case{SIZE_MAX, 4, true}}) {
    std::vector<char> out(kLeastOutputRoom);
    std::atomic<std::size_t> made{0};
    const OutputRoom room{out.data(), out.size(), &made, 0, c.enough};
    auto buffer = std::make_unique<RecordBuffer>();
    const BlockPass pass =
        writeRecordsInBlock(GetParam(), plan, fixed, definitions->linesPerRecord, bytes, room, *buffer);
    EXPECT_EQ(pass.records, c.records) << "enough " << c.enough;
    EXPECT_EQ(pass.bytesWritten, static_cast<std::size_t>(8 * c.records)) << "enough " << c.enough;
    EXPECT_EQ(pass.atRecordOutsideBytes, c.atRecordOutsideBytes) << "enough " << c.enough;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RecordKernelTest, ::testing::Values(KernelPath::kPortable, KernelPath::kVector),
                         [](const ::testing::TestParamInfo<KernelPath>& info) {
                           return std::string(info.param == KernelPath::kVector ? "Vector" : "Portable");
                         });

}  // namespace
}  // namespace harvel

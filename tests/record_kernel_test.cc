// The record loop's fast path as the rest of the run relies on it: every
// record it makes is counted at once, so an end signal in the middle of a
// pass writes out whole records only.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "extractor/field_definitions.h"
#include "extractor/field_output.h"
#include "extractor/file_numbers.h"
#include "extractor/record_kernel.h"
#include "support/job_files.h"
#include "textio/files/text_file.h"

namespace harvel {
namespace {

using testing::ScratchFolder;

TEST(RecordKernelTest, RecordsCountAsMadeBeforeTheirPassIsCommitted) {
  ScratchFolder folder;
  // Two fields of a one-line record: "abc" and "de" of each line.
  folder.write("JOB.fld", testing::crlf({"2,.dat,.xtr", "1,1,3,0,3,0,0", "1,4,2,0,1,0,0"}));
  JobNames names{".dat", ".xtr", ".fld", folder.file("JOB")};
  auto definitions = std::make_unique<FieldDefinitions>();
  ASSERT_TRUE(loadFieldDefinitions(names, definitions.get()).ok());
  const std::string lines = testing::crlf({"abcdeXX", "fghijYY", "klmnoZZ"});
  const OutputPlan plan = planOutput(Edition::kFlagQuoted, *definitions);
  const FixedLayout fixed = layOutFixed(plan, definitions->linesPerRecord);
  for (KernelPath path : {KernelPath::kPortable, KernelPath::kVector}) {
    if (!runsKernelPath(path)) continue;
    std::string data = lines + "pq";  // a last line still to come
    data.append(kInputReadRoom, '\0');
    ASSERT_TRUE(openTextFile(kOutputFileNumber, folder.file("JOB.xtr"), FileMode::kOutput).ok());
    ASSERT_TRUE(writeText(kOutputFileNumber, "before:").ok());
    OutputRoom room;
    ASSERT_TRUE(takeOutputRoom(kOutputFileNumber, &room).ok());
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
    EXPECT_TRUE(closeTextFile(kOutputFileNumber).ok());
  }
}

}  // namespace
}  // namespace harvel

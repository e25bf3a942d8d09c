// harvel-batch's accounting of its jobs: each job counted once as finished,
// not opened or failed, the summary and the names of the files that did not
// finish, and the exit status the worst of the jobs', however many run at
// once. A failed job leaves the earlier output as it was and its partial
// output beside it, a finished one puts a stale partial output away; no
// temporary file is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch/job_plan.h"
#include "batch/scheduler.h"
#include "extractor/field_definitions.h"
#include "support/definition_file.h"
#include "support/job_files.h"
#include "support/standard_error.h"

namespace harvel::batch {
namespace {

using testing::ScratchFolder;
using testing::standardErrorOf;

enum class Data { kTwoRecords, kEmpty, kMissing, kFolder, kRefused };
// A layout of two fields of a one-line record; a field starting at column 0
// fails the job (Error 5) at its first record.
enum class Layout { kGood, kSecondFieldFails, kFirstFieldFails };

struct AccountingCase {
  const char* name;
  Layout layout;
  std::vector<Data> data;
  int status;
  const char* summary;  // the summary's first line after "harvel-batch: "
  std::vector<std::string> notFinished;  // the data files named after "not finished:"
};

void PrintTo(const AccountingCase& c, std::ostream* os) { *os << c.name; }

class BatchAccountingTest : public ::testing::TestWithParam<std::tuple<AccountingCase, int>> {};

TEST_P(BatchAccountingTest, CountsEachJobOnce) {
  const auto& [c, jobsAtOnce] = GetParam();
  ScratchFolder folder;
  std::filesystem::create_directory(folder.file("out"));
  folder.write("LAYOUT.fld", ::harvel::testing::crlf(
                                 {"2,.dat,.xtr", c.layout == Layout::kFirstFieldFails ? "1,0,3,0,3,0,0" : "1,1,3,0,3,0,0",
                                  c.layout == Layout::kSecondFieldFails ? "1,0,2,0,1,0,0" : "1,4,2,0,1,0,0"}));
  JobNames names{".dat", ".xtr", ".fld", folder.file("LAYOUT")};
  auto definitions = std::make_unique<FieldDefinitions>();
  ASSERT_TRUE(::harvel::testing::loadDefinitionFile(systemFileSystem(), names, definitions.get()).ok());
  BatchSettings settings;
  settings.definitions = definitions.get();
  const RecordLoopPlan loopPlan = planRecordLoop(settings.edition, *definitions);
  settings.loopPlan = &loopPlan;

  std::vector<std::string> data;
  for (std::size_t i = 0; i < c.data.size(); ++i) {
    const std::string name = "d" + std::to_string(i);
    switch (c.data[i]) {
      case Data::kTwoRecords:
      case Data::kRefused:
        folder.write(name + ".dat", ::harvel::testing::crlf({"abcdeXX", "fghijYY"}));
        break;
      case Data::kEmpty:
        folder.write(name + ".dat", "");
        break;
      case Data::kMissing:
        break;
      case Data::kFolder:
        std::filesystem::create_directory(folder.file(name + ".dat"));
        break;
    }
    data.push_back(folder.file(name + ".dat"));
    // The output of an earlier run, which only a finished job replaces, and
    // the partial output of a run before that, which a job that ran
    // replaces or removes.
    folder.write("out/" + name + ".xtr", "earlier");
    folder.write("out/" + name + ".xtr.partial", "stale");
  }
  std::vector<Job> jobs = planJobs(data, folder.file("out"), ".xtr", folder.file("LAYOUT.fld"));
  for (std::size_t i = 0; i < c.data.size(); ++i) {
    if (c.data[i] == Data::kRefused) jobs[i].refusal = "refused for the test";
  }

  int status = -1;
  const std::string said = standardErrorOf(folder, [&] { status = runJobs(settings, jobs, jobsAtOnce); });
  EXPECT_EQ(status, c.status) << said;
  const std::string summary = std::string("\nharvel-batch: ") + c.summary + "\n";
  EXPECT_NE(said.find(summary), std::string::npos) << said;

  // The files that did not finish are named in the order their jobs ended,
  // which with several at once need not be the order of the jobs.
  std::vector<std::string> expectedNames;
  for (const std::string& name : c.notFinished) expectedNames.push_back(folder.file(name + ".dat"));
  const std::size_t line = said.find("harvel-batch: not finished:");
  if (expectedNames.empty()) {
    EXPECT_EQ(line, std::string::npos) << said;
  } else {
    ASSERT_NE(line, std::string::npos) << said;
    const std::string named = said.substr(line, said.find('\n', line) - line);
    for (const std::string& name : expectedNames) EXPECT_NE(named.find(" " + name), std::string::npos) << named;
    EXPECT_EQ(std::count(named.begin(), named.end(), ' '), static_cast<long>(expectedNames.size() + 2)) << named;
  }

  // One line for each job, plus the summary (and the names).
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'),
            static_cast<long>(c.data.size() + 1 + (expectedNames.empty() ? 0 : 1)))
      << said;
  for (std::size_t i = 0; i < c.data.size(); ++i) {
    const std::string output = "out/d" + std::to_string(i) + ".xtr";
    const std::string lineStart = "\n" + data[i] + ": ";
    EXPECT_NE(("\n" + said).find(lineStart), std::string::npos) << said;
    const bool finished = c.data[i] == Data::kEmpty || (c.layout == Layout::kGood && c.data[i] == Data::kTwoRecords);
    const std::string expected = !finished                         ? "earlier"
                                 : c.data[i] == Data::kTwoRecords ? "abc,de\r\nfgh,ij\r\n"
                                                                  : "";
    EXPECT_EQ(folder.read(output), expected) << output;
    // Only a failed job that wrote something keeps it.
    const bool keptPartial = c.layout == Layout::kSecondFieldFails && c.data[i] == Data::kTwoRecords;
    if (finished) {
      EXPECT_FALSE(folder.exists(output + ".partial")) << output;
    } else {
      EXPECT_EQ(folder.read(output + ".partial"), keptPartial ? "abc," : "stale") << output;
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.file("out"))) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchAccountingTest,
    ::testing::Combine(
        ::testing::Values(
            AccountingCase{"AllFinished", Layout::kGood, {Data::kTwoRecords, Data::kEmpty, Data::kTwoRecords}, 0,
                           "3 files: 3 finished; 4 records, 32 bytes written", {}},
            AccountingCase{"FilesThatCannotBeOpened", Layout::kGood, {Data::kMissing, Data::kTwoRecords, Data::kFolder}, 1,
                           "3 files: 1 finished, 2 not opened; 2 records, 16 bytes written", {"d0", "d2"}},
            AccountingCase{"RefusedJobCountsAsNotOpened", Layout::kGood, {Data::kTwoRecords, Data::kRefused}, 1,
                           "2 files: 1 finished, 1 not opened; 2 records, 16 bytes written", {"d1"}},
            // A failure outweighs a file that cannot be opened, whichever
            // comes first; an empty file finishes even with this layout.
            AccountingCase{"FailedJobGivesTheWorstStatus", Layout::kSecondFieldFails,
                           {Data::kMissing, Data::kTwoRecords, Data::kEmpty}, 2,
                           "3 files: 1 finished, 1 not opened, 1 failed; 1 record, 4 bytes written", {"d0", "d1"}},
            AccountingCase{"EveryJobFailed", Layout::kSecondFieldFails, {Data::kTwoRecords, Data::kTwoRecords}, 2,
                           "2 files: 0 finished, 2 failed; 2 records, 8 bytes written", {"d0", "d1"}},
            AccountingCase{"FailedBeforeWritingAnything", Layout::kFirstFieldFails, {Data::kTwoRecords}, 2,
                           "1 file: 0 finished, 1 failed; 1 record, 0 bytes written", {"d0"}}),
        ::testing::Values(1, 4)),
    [](const ::testing::TestParamInfo<std::tuple<AccountingCase, int>>& info) {
      return std::string(std::get<0>(info.param).name) + "_j" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace harvel::batch

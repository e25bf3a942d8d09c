// A big data file run in pieces on several threads gives the output of the
// one-thread run byte for byte, and the same job line: random data files
// (CR, CR LF and runs of LF line ends, LFs inside lines and CRs after them,
// lines longer than 255 bytes, bytes to clean, a byte 26) under random
// layouts of one or more lines a record, in every output form, read with
// lone LFs ending lines or only CRs, with pieces made small enough that
// every rule meets a piece's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/chunked_job.h"
#include "batch/row_output.h"
#include "batch/job_plan.h"
#include "batch/scheduler.h"
#include "encoding/data_encoding.h"
#include "extractor/field_definitions.h"
#include "support/definition_file.h"
#include "support/job_files.h"
#include "support/standard_error.h"

namespace harvel::batch {
namespace {

using testing::ScratchFolder;
using testing::standardErrorOf;

std::string randomData(std::mt19937& random) {
  const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Some files end their lines by LF alone, where only the 255-byte cut
  // makes lines.
  const bool lineFeedsOnly = below(8) == 0;
  const int size = 200 + below(6000);
  std::string data;
  while (static_cast<int>(data.size()) < size) {
    const int pick = below(100);
    if (pick < 45) {
      // Mostly short lines, now and then one past the 255-byte cut.
      const int length = below(10) == 0 ? below(700) : below(40);
      for (int i = 0; i < length; ++i) data += static_cast<char>('A' + below(26));
    } else if (pick < 70) {
      data += lineFeedsOnly ? "\n" : "\r\n";
    } else if (pick < 78) {
      data += lineFeedsOnly ? "\n" : "\r";
    } else if (pick < 84) {
      data += lineFeedsOnly ? "\n\n" : "\r\n\n\n";
    } else if (pick < 90) {
      data += lineFeedsOnly ? "\n" : "\n\r";  // a CR after an LF of the line is the line's
    } else if (pick < 96) {
      data += "\t\xc8\x01 ";
    } else if (pick < 99) {
      data += '\n';
    } else if (below(6) == 0) {
      data += '\x1a';  // ends the data
    }
  }
  return data;
}

// A layout of a few fields on records of `lines` lines; with `rowEnds` the
// last field ends the row (code 1), otherwise any code may come last.
std::string randomLayout(std::mt19937& random, int lines, bool rowEnds) {
  const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const int kCodes[] = {0, 1, 2, 3, 4, 6, 8};
  const int fields = 1 + below(6);
  std::string text = std::to_string(fields) + ",.dat,.xtr\r\n";
  for (int i = 1; i <= fields; ++i) {
    const bool last = i == fields;
    int code = kCodes[below(7)];
    if (last && rowEnds) code = 1;
    // The record's last line is always some field's, so its lines are
    // `lines` whatever the codes.
    const int line = last ? lines : 1 + below(lines);
    text += std::to_string(line) + "," + std::to_string(1 + below(280)) + "," + std::to_string(below(30)) +
            ",0," + std::to_string(code) + ",0," + std::to_string(below(2)) + "\r\n";
  }
  return text;
}

enum class Form { kEdition, kCsv, kCsvTrim, kCsvNoHeader, kJsonLines };

struct BatchRun {
  std::string output;
  std::string said;  // the job's line and the summary
};

class PiecesTest : public ::testing::Test {
 protected:
  BatchRun runBatch(const std::string& layout, const std::string& data, Edition edition, Form form,
                    bool loneLineFeedsEndLines, std::uint64_t pieceBytes, int jobsAtOnce,
                    encoding::Reading reading = encoding::Reading::kAscii) {
    folder_.write("LAYOUT.fld", layout);
    folder_.write("d.dat", data);
    std::filesystem::remove_all(folder_.file("out"));
    std::filesystem::create_directory(folder_.file("out"));
    JobNames names{".dat", ".xtr", ".fld", folder_.file("LAYOUT")};
    auto definitions = std::make_unique<FieldDefinitions>();
    EXPECT_TRUE(::harvel::testing::loadDefinitionFile(systemFileSystem(), names, definitions.get()).ok());
    BatchSettings settings;
    settings.edition = edition;
    settings.definitions = definitions.get();
    const RecordLoopPlan loopPlan = planRecordLoop(edition, *definitions);
    settings.loopPlan = &loopPlan;
    const RowOutput rows =
        planRowOutput(edition, *definitions, form == Form::kJsonLines ? RowFormat::kJsonLines : RowFormat::kCsv, {},
                      form == Form::kCsvTrim, form != Form::kCsvNoHeader);
    if (form != Form::kEdition) settings.rows = &rows;
    settings.pieceBytes = pieceBytes;
    settings.leastBytesInPieces = 0;
    settings.loneLineFeedsEndLines = loneLineFeedsEndLines;
    // Bytes above 127 read as the run reads them, not by characters, unless
    // the bytes are to tell.
    settings.encoding.reading = reading;
    if (jobsAtOnce > 1 && goesInPieces(settings, data.size())) ++inPieces_;

    const std::vector<Job> jobs = planJobs({folder_.file("d.dat")}, folder_.file("out"), ".xtr",
                                           folder_.file("LAYOUT.fld"));
    BatchRun run;
    run.said = standardErrorOf(folder_, [&] { EXPECT_EQ(runJobs(settings, jobs, jobsAtOnce), 0); });
    run.output = folder_.read("out/d.xtr");
    return run;
  }

  ScratchFolder folder_;
  int inPieces_ = 0;  // runs on several threads whose layout and form go in pieces
};

TEST_F(PiecesTest, GiveTheOneThreadOutputForRandomFilesAndLayouts) {
  std::mt19937 random(20261220);
  static const std::uint64_t kPieceBytes[] = {1, 13, 64, 255, 256, 700, 4096};
  constexpr int kCases = 400;
  for (int i = 0; i < kCases; ++i) {
    const int lines = std::vector<int>{1, 1, 2, 3, 7}[random() % 5];
    const Form form = static_cast<Form>(random() % 5);
    // Now and then a layout whose rows run from one record into the next,
    // which a piece could not start fresh.
    const bool rowEnds = form == Form::kEdition || random() % 5 != 0;
    const std::string layout = randomLayout(random, lines, rowEnds);
    const std::string data = randomData(random);
    const Edition edition = random() % 2 == 0 ? Edition::kFlagQuoted : Edition::kAutoQuoted;
    const std::uint64_t pieceBytes = kPieceBytes[random() % 7];
    const bool loneLineFeedsEndLines = random() % 2 == 0;
    SCOPED_TRACE("case " + std::to_string(i) + ", " + std::to_string(lines) + " lines a record, pieces of " +
                 std::to_string(pieceBytes) + ", form " + std::to_string(static_cast<int>(form)) +
                 (loneLineFeedsEndLines ? ", lone LFs end lines" : ", CRs end lines") + "\n" + layout);

    const BatchRun alone = runBatch(layout, data, edition, form, loneLineFeedsEndLines, pieceBytes, 1);
    const BatchRun inPieces = runBatch(layout, data, edition, form, loneLineFeedsEndLines, pieceBytes, 4);
    ASSERT_EQ(inPieces.output, alone.output);
    ASSERT_EQ(inPieces.said, alone.said);
    ASSERT_NE(alone.said.find(", finished -> "), std::string::npos) << alone.said;
  }
  // Most runs went in pieces: the comparison is not of one thread with itself.
  EXPECT_GT(inPieces_, kCases / 2);
}

// With --encoding auto the pieces take the data for ASCII and look for
// bytes above 127 as they read; where one comes, the job starts again from
// a scan of the whole file, and says and writes what one thread does.
TEST_F(PiecesTest, FindBytesAbove127AsTheyReadAndThenStartAgain) {
  std::string ascii;
  for (int i = 0; i < 400; ++i) ascii += "RECORD " + std::to_string(1000 + i) + " OF THE FILE\r\n";
  const std::string layout = "2,.dat,.xtr\r\n1,1,6,0,3,0,0\r\n1,8,4,0,1,0,0\r\n";
  const auto with = [&ascii](std::size_t at, const std::string& bytes) {
    return ascii.substr(0, at) + bytes + ascii.substr(at);
  };
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"ASCII throughout", ascii},
      {"a Latin-1 letter in the first piece", with(3, "\xe9")},
      {"a Latin-1 letter in the last piece", with(ascii.size() - 9, "\xe9")},
      {"UTF-8 letters in the middle", with(ascii.size() / 2, "\xc3\xa9\xc3\xa9")},
      {"a letter after a byte 26 only", with(ascii.size() / 2, "\x1a\xe9")},
      {"a letter just before a byte 26", with(ascii.size() / 2, "\xe9\x1a")},
  };
  for (const Case& c : cases) {
    for (const Form form : {Form::kEdition, Form::kCsv}) {
      SCOPED_TRACE(std::string(c.what) + (form == Form::kCsv ? ", CSV" : ", the edition's output"));
      const auto run = [&](int jobsAtOnce) {
        return runBatch(layout, c.data, Edition::kAutoQuoted, form, true, 700, jobsAtOnce, encoding::Reading::kAuto);
      };
      const BatchRun alone = run(1);
      const BatchRun inPieces = run(4);
      EXPECT_EQ(inPieces.output, alone.output);
      EXPECT_EQ(inPieces.said, alone.said);
      EXPECT_NE(alone.said.find(", finished -> "), std::string::npos) << alone.said;
    }
  }
}

}  // namespace
}  // namespace harvel::batch

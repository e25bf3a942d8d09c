// Where a big data file is cut into pieces: the sure line starts, the lines
// the reading makes of a piece, and the first record of each piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/chunk_plan.h"
#include "support/fake_file_system.h"

namespace harvel::batch {
namespace {

struct SureStartCase {
  const char* name;
  std::string bytes;
  std::uint64_t from;
  std::uint64_t limit;
  std::uint64_t start;
  LineEnds ends = LineEnds::kAtCr;
};

void PrintTo(const SureStartCase& c, std::ostream* os) { *os << c.name; }

class SureLineStartTest : public ::testing::TestWithParam<SureStartCase> {};

TEST_P(SureLineStartTest, FollowsTheLineRules) {
  const SureStartCase& c = GetParam();
  FakeFileSystem files;
  files.files["data"] = c.bytes;
  int handle = -1;
  std::uint64_t length = 0;
  ASSERT_TRUE(files.openForReading("data", &handle, &length).ok());
  std::string scratch;
  std::uint64_t start = 0;
  ASSERT_TRUE(findSureLineStart(files, handle, length, c.ends, c.from, c.limit, &scratch, &start).ok());
  EXPECT_EQ(start, c.start);
}

const std::string kLongLine(70000, 'x');  // longer than a block of the search

INSTANTIATE_TEST_SUITE_P(
    Cases, SureLineStartTest,
    ::testing::Values(SureStartCase{"AfterCrLf", "ab\r\ncd", 0, 100, 4},
                      SureStartCase{"AtTheFileStart", "\r\nab", 0, 100, 2},
                      // A CR right after an LF may belong to its line.
                      SureStartCase{"NotAfterAnLf", "ab\n\rcd\r\nef", 0, 100, 8},
                      SureStartCase{"TheByteBeforeFromCounts", "a\n\rb\r\nc", 2, 100, 6},
                      SureStartCase{"LineFeedsToTheEnd", "ab\r\n\n\n", 0, 100, 6},
                      SureStartCase{"LineFeedsPastTheLimit", "ab\r\n\n\ncd", 0, 3, 6},
                      SureStartCase{"NoCrBeforeTheLimit", "ab\r\ncd\r\n", 0, 2, kNowhere},
                      SureStartCase{"NoCrAfterFrom", "abc\r\n\n\nxyz", 4, 100, kNowhere},
                      SureStartCase{"LineFeedsOnly", "ab\ncd\nef\n", 0, 100, kNowhere},
                      SureStartCase{"FarIntoTheFile", kLongLine + "\n\r" + kLongLine + "\r\n\nz", 0, 1 << 20,
                                    2 * kLongLine.size() + 5},
                      SureStartCase{"LongRunOfLineFeeds", "a\r" + std::string(70000, '\n') + "b", 0, 10, 70002},
                      // When a lone LF ends a line too: after any LF, or a CR no LF follows.
                      SureStartCase{"AnyAfterAnLf", "ab\ncd", 0, 100, 3, LineEnds::kAlsoAtLoneLf},
                      SureStartCase{"AnyAfterCrLf", "ab\r\ncd", 0, 100, 4, LineEnds::kAlsoAtLoneLf},
                      SureStartCase{"AnyAfterACrAlone", "ab\rcd", 0, 100, 3, LineEnds::kAlsoAtLoneLf},
                      SureStartCase{"AnyBetweenLineFeeds", "ab\n\n\ncd", 3, 100, 4, LineEnds::kAlsoAtLoneLf},
                      // Whether an LF follows a CR at the limit is looked at past it.
                      SureStartCase{"AnyCrAloneAtTheLimit", "ab\rcd", 0, 3, 3, LineEnds::kAlsoAtLoneLf},
                      SureStartCase{"AnyCrLfAcrossTheLimit", "ab\r\ncd", 0, 3, kNowhere, LineEnds::kAlsoAtLoneLf},
                      SureStartCase{"AnyCrAtTheEnd", "ab\r", 0, 100, 3, LineEnds::kAlsoAtLoneLf},
                      SureStartCase{"AnyNoLineEnd", "abcdef", 0, 100, kNowhere, LineEnds::kAlsoAtLoneLf},
                      SureStartCase{"AnyFarIntoTheFile", kLongLine + "\n", 0, 1 << 20, kLongLine.size() + 1,
                                    LineEnds::kAlsoAtLoneLf}),
    [](const ::testing::TestParamInfo<SureStartCase>& info) { return std::string(info.param.name); });

struct LinesCase {
  const char* name;
  std::string bytes;
  std::uint64_t lines;
  std::vector<std::uint64_t> starts;  // the first three, at offset 100
  bool dataEnds;
  LineEnds ends = LineEnds::kAtCr;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class CountLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(CountLinesTest, CountsAsTheReadingReads) {
  const LinesCase& c = GetParam();
  PieceLines lines;
  countLines(c.bytes, 100, c.ends, 3, &lines);
  EXPECT_EQ(lines.lines, c.lines);
  EXPECT_EQ(lines.starts, c.starts);
  EXPECT_EQ(lines.dataEnds, c.dataEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountLinesTest,
    ::testing::Values(LinesCase{"CrAndCrLf", "A\rB\r\nC", 3, {100, 102, 105}, false},
                      LinesCase{"EmptyLines", "\r\r\n\n\r", 3, {100, 101, 104}, false},
                      LinesCase{"CutAfter255Bytes", std::string(300, 'x') + "\r\n", 2, {100, 355}, false},
                      // The 255 bytes are a line; the CR then starts one.
                      LinesCase{"CrRightAfterTheCut", std::string(255, 'x') + "\r\n", 2, {100, 355}, false},
                      LinesCase{"CrAfterAnLfOfTheLine", "ab\n\rcd\r\nef", 2, {100, 108}, false},
                      // The LF was the line before's: the CR ends an empty line.
                      LinesCase{"LfBeforeTheCutIsNotTheLines", std::string(254, 'x') + "\n\rz\r", 3,
                                {100, 355, 356}, false},
                      LinesCase{"Byte26EndsTheData", "ab\r\n\x1a" "cd\r\n", 1, {100}, true},
                      LinesCase{"LastLineWithoutCr", "ab\r\ncd", 2, {100, 104}, false},
                      LinesCase{"Nothing", "", 0, {}, false},
                      LinesCase{"MoreStartsThanAsked", "a\rb\rc\rd\r", 4, {100, 102, 104}, false},
                      // When a lone LF ends a line too, a CR takes one LF; each
                      // LF after it is an empty line.
                      LinesCase{"AnyLineEnds", "a\nb\r\nc\rd", 4, {100, 102, 105}, false, LineEnds::kAlsoAtLoneLf},
                      LinesCase{"AnyRunOfLineFeeds", "a\r\n\n\nb", 4, {100, 103, 104}, false,
                                LineEnds::kAlsoAtLoneLf},
                      LinesCase{"AnyCrAfterAnLf", "ab\n\rcd", 3, {100, 103, 104}, false, LineEnds::kAlsoAtLoneLf},
                      LinesCase{"AnyLfRightAfterTheCut", std::string(255, 'x') + "\nz", 3, {100, 355, 356}, false,
                                LineEnds::kAlsoAtLoneLf}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

PieceLines piece(std::uint64_t lines, std::vector<std::uint64_t> starts, bool dataEnds = false) {
  PieceLines counted;
  counted.lines = lines;
  counted.starts = std::move(starts);
  counted.dataEnds = dataEnds;
  return counted;
}

TEST(PieceStartsTest, OneLineRecordsStartAtEverySureLineStart) {
  EXPECT_EQ(pieceStarts(1, {0, 40, 90}, {}), (std::vector<std::uint64_t>{0, 40, 90}));
}

TEST(PieceStartsTest, StartAtTheFirstLineThatStartsARecord) {
  // Three lines a record: 4 lines before the second piece put its record
  // start two lines in; 9 before the third, at its first line.
  const std::vector<PieceLines> counts = {piece(4, {0, 5, 9}), piece(5, {40, 45, 50}), piece(6, {90, 95, 99})};
  EXPECT_EQ(pieceStarts(3, {0, 40, 90}, counts), (std::vector<std::uint64_t>{0, 50, 90}));
}

TEST(PieceStartsTest, APieceWithoutARecordStartJoinsTheOneBefore) {
  const std::vector<PieceLines> counts = {piece(1, {0}), piece(1, {40}), piece(6, {90, 95, 99})};
  EXPECT_EQ(pieceStarts(3, {0, 40, 90}, counts), (std::vector<std::uint64_t>{0, 95}));
}

TEST(PieceStartsTest, ALastPieceWithoutAWholeRecordJoinsTheOneBefore) {
  // Its short record shows the lines of the record before.
  const std::vector<PieceLines> counts = {piece(3, {0, 5, 9}), piece(3, {40, 45, 50}), piece(2, {90, 95})};
  EXPECT_EQ(pieceStarts(3, {0, 40, 90}, counts), (std::vector<std::uint64_t>{0, 40}));
}

TEST(PieceStartsTest, NoPieceAfterAByte26) {
  const std::vector<PieceLines> counts = {piece(3, {0, 5, 9}), piece(3, {40, 45, 50}, true),
                                          piece(3, {90, 95, 99})};
  EXPECT_EQ(pieceStarts(3, {0, 40, 90}, counts), (std::vector<std::uint64_t>{0, 40}));
}

}  // namespace
}  // namespace harvel::batch

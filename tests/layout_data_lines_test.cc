// The draft's physical lines are the run's: the lines the run's readLine
// gives, cleaned and put back together after each piece of 255 bytes,
// with the same counts, over random data of every kind of byte, lines that
// lie across the reading's blocks and lone LFs read as line ends or not.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "extractor/record_reader.h"
#include "layout/data_lines.h"
#include "support/job_files.h"
#include "textio/files/failure_codes.h"
#include "textio/files/file_system.h"
#include "textio/files/input_file.h"
#include "textio/files/item_reader.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_input.h"
#include "textio/files/text_length.h"

namespace harvel::layout {
namespace {

struct Line {
  std::string text;
  long length;
  bool operator==(const Line&) const = default;
};

// What the pieces the run reads hold, as the draft counts it.
struct Counts {
  std::uint64_t pieces = 0, zeros = 0, lineFeeds = 0, unprintable = 0, loneLineFeeds = 0;
};

std::vector<Line> readByTheRun(const std::string& file, bool loneLineFeedsEndLines, Counts* counts) {
  std::vector<Line> lines;
  LineFeedView view(systemFileSystem());
  FileSystem& reads = loneLineFeedsEndLines ? static_cast<FileSystem&>(view) : systemFileSystem();
  std::unique_ptr<TextInput> input;
  EXPECT_TRUE(openInputFile(reads, file, &input).ok());
  Line line{"", 0};
  bool open = false;
  for (;;) {
    std::string piece;
    const Status read = readLine(*input, &piece);
    if (read.is(code::kEndOfData)) break;
    EXPECT_TRUE(read.ok());
    if (!read.ok()) break;
    ++counts->pieces;
    for (const char c : piece) {
      const unsigned char byte = static_cast<unsigned char>(c);
      counts->zeros += byte == 0;
      counts->lineFeeds += byte == '\n';
      counts->unprintable += (byte < 32 || byte > 126) && byte != '\t' && byte != '\n';
    }
    RecordLine cleaned;
    storeCleanLine(piece, cleaned);
    line.text += std::string(cleaned.view());
    line.length += static_cast<long>(piece.size());
    open = true;
    if (piece.size() < kMaxTextLength) {
      lines.push_back(line);
      line = Line{"", 0};
      open = false;
    }
  }
  if (open) lines.push_back(line);
  counts->loneLineFeeds = view.loneLineFeeds();
  return lines;
}

std::string randomData(std::mt19937& random, std::size_t size) {
  std::string bytes;
  std::uniform_int_distribution<int> kind(0, 999), length(0, 120), printable(32, 126), any(0, 255);
  while (bytes.size() < size) {
    const int k = kind(random);
    // Lines longer than a read, some of just one or two reads.
    const int n = k < 5 ? 255 : k < 8 ? 510 : k < 20 ? 250 + length(random) * 3 : length(random);
    for (int i = 0; i < n; ++i) {
      const int b = kind(random);
      bytes.push_back(static_cast<char>(b < 990 ? printable(random) : b < 995 ? '"' : any(random)));
    }
    const int end = kind(random);
    bytes += end < 900 ? "\r\n" : end < 930 ? "\r" : end < 960 ? "\n" : end < 980 ? "\r\n\n" : "\n\r";
    if (kind(random) == 0) bytes.push_back('\x1a');
  }
  return bytes;
}

void expectTheRunsLines(const std::string& file, bool loneLineFeeds) {
  encoding::DataEncoding ascii;
  ascii.reading = encoding::Reading::kAscii;
  Counts counts;
  const std::vector<Line> run = readByTheRun(file, loneLineFeeds, &counts);
  DataLines data;
  ASSERT_TRUE(data.open(systemFileSystem(), file, loneLineFeeds, ascii).ok());
  std::vector<Line> drafted;
  PhysicalLine line;
  for (;;) {
    bool got = false;
    ASSERT_TRUE(data.next(&line, &got).ok());
    if (!got) break;
    ASSERT_EQ(line.number, static_cast<long>(drafted.size()) + 1);
    drafted.push_back(Line{std::string(line.text), line.length});
  }
  ASSERT_EQ(drafted.size(), run.size());
  for (std::size_t i = 0; i < run.size(); ++i) ASSERT_EQ(drafted[i], run[i]) << "line " << i + 1;
  const DataTally& tally = data.tally();
  EXPECT_EQ(tally.linesAsRead, counts.pieces);
  EXPECT_EQ(tally.zeroBytes, counts.zeros);
  EXPECT_EQ(tally.lineFeeds, counts.lineFeeds);
  EXPECT_EQ(tally.unprintable, counts.unprintable);
  EXPECT_EQ(tally.loneLineFeeds, counts.loneLineFeeds);
  EXPECT_EQ(tally.lines, static_cast<long>(run.size()));
  std::uint64_t bytes = 0;
  for (const Line& l : run) bytes += static_cast<std::uint64_t>(l.length);
  EXPECT_EQ(tally.bytes, bytes);
}

// A line's end at the edge of the reading's blocks, at each place about it:
// its CR, or the LFs after it, on either side.
TEST(DataLinesTest, LineEndsAtABlockEdgeAreTheRunsOwn) {
  testing::ScratchFolder folder;
  std::string lines;
  while (lines.size() + 100 < kInputBlockSize - 150) lines += std::string(98, 'x') + "\r\n";
  for (const std::string ending : {"\r\n", "\r\n\n\n", "\r", "\r\r\n", "\n"}) {
    for (int shift = -4; shift <= 4; ++shift) {
      SCOPED_TRACE(std::to_string(ending.size()) + "-byte ending, shifted " + std::to_string(shift));
      const std::size_t length = kInputBlockSize + shift - lines.size();
      const std::string file = folder.write("edge.dat", lines + std::string(length, 'y') + ending + "next\r\nlast\r\n");
      expectTheRunsLines(file, false);
      expectTheRunsLines(file, true);
    }
  }
}

TEST(DataLinesTest, LinesAreTheRunsOwnOverRandomData) {
  testing::ScratchFolder folder;
  std::mt19937 random(2526);
  for (int round = 0; round < 12; ++round) {
    const std::string file = folder.write("random.dat", randomData(random, 150000));
    for (const bool loneLineFeeds : {false, true}) {
      SCOPED_TRACE("round " + std::to_string(round) + (loneLineFeeds ? ", lone LFs end lines" : ""));
      expectTheRunsLines(file, loneLineFeeds);
    }
  }
}

}  // namespace
}  // namespace harvel::layout

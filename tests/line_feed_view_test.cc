// Lone LFs shown as CR LF: the showing itself at every split of its input
// and every size of its output, and the view of a file read by the file
// layer's own line reading and record loop, which must come out exactly as
// the same file written with CR LF line ends, across blocks and as a stream
// arrives in pieces.
#include "textio/files/line_feed_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "extractor/record_loop.h"
#include "support/fake_file_system.h"
#include "support/field_rows.h"
#include "textio/files/input_file.h"
#include "textio/files/item_reader.h"
#include "textio/files/lone_line_feeds.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel {
namespace {

struct Shown {
  std::string raw;
  std::string view;
  std::uint64_t lone;
};

// What each kind of line end becomes.
const std::vector<Shown>& cases() {
  static const std::vector<Shown> table = {
      {"", "", 0},
      {"ab\ncd\n", "ab\r\ncd\r\n", 2},
      {"ab\r\ncd\r\n", "ab\r\ncd\r\n", 0},
      {"ab\rcd\r", "ab\rcd\r", 0},
      {"\n\n", "\r\n\r\n", 2},                     // blank lines stay lines
      {"a\r\n\nb", "a\r\n\r\nb", 1},               // a CR takes one LF, the next is lone
      {"a\n\rb\r\r\n", "a\r\n\rb\r\r\n", 1},       // LF CR: a lone LF, then a lone CR
      {"x\ny\x1a\nz\n", "x\r\ny\x1a\nz\n", 1},     // nothing changes after a byte 26
      {"\x1a\n", "\x1a\n", 0},
      {"\r", "\r", 0},
      {"\n", "\r\n", 1},
  };
  return table;
}

// Shows `raw` split in two at `split`, into outputs of `room` bytes at a
// time, carrying the state from each call to the next.
std::string showInPieces(const std::string& raw, std::size_t split, std::size_t room, std::uint64_t* lone) {
  LoneLineFeedCarry carry;
  std::string view;
  std::vector<char> out(room);
  *lone = 0;
  for (std::string_view piece : {std::string_view(raw).substr(0, split), std::string_view(raw).substr(split)}) {
    for (int calls = 0; calls < 100; ++calls) {
      const LoneLineFeedStep step = showLoneLineFeeds(piece, out.data(), room, &carry);
      view.append(out.data(), step.given);
      *lone += step.loneLineFeeds;
      piece.remove_prefix(step.taken);
      if (step.given == 0) break;
    }
    EXPECT_TRUE(piece.empty());
  }
  return view;
}

TEST(LoneLineFeedsTest, EverySplitAndEveryRoomShowsTheSame) {
  for (const Shown& c : cases()) {
    for (std::size_t split = 0; split <= c.raw.size(); ++split) {
      for (std::size_t room = 1; room <= c.view.size() + 1; ++room) {
        SCOPED_TRACE(::testing::Message() << "raw " << ::testing::PrintToString(c.raw) << " split " << split
                                          << " room " << room);
        std::uint64_t lone = 0;
        EXPECT_EQ(showInPieces(c.raw, split, room, &lone), c.view);
        EXPECT_EQ(lone, c.lone);
      }
    }
  }
}

// The stop of the pass, one byte at a time.
std::size_t firstStopModel(std::string_view piece, bool afterCr, bool atDataEnd) {
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (atDataEnd && piece[i] == '\x1a') return i;
    if (piece[i] == '\n' && !(i == 0 ? afterCr : piece[i - 1] == '\r')) return i;
  }
  return piece.size();
}

TEST(LoneLineFeedsTest, ThePassStopsAtTheFirstLoneLineFeedOrDataEnd) {
  // CR LF lines of 7 bytes, so line ends fall on every place of a vector,
  // with one stop, or a CR LF that is none, put at each place in turn, in
  // pieces as long as several vectors and as short as one byte.
  std::string lines;
  while (lines.size() < 300) lines += "abcde\r\n";
  struct Put {
    const char* bytes;
    bool stops;
  };
  for (const Put put : {Put{"\n", true}, Put{"\x1a", true}, Put{"\r\n", false}, Put{"\r\r", false}}) {
    for (std::size_t size : {1, 2, 31, 32, 33, 63, 64, 65, 100, 129, 300}) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string piece = lines.substr(0, size);
        piece.replace(at, std::min(std::strlen(put.bytes), size - at), put.bytes, std::min(std::strlen(put.bytes), size - at));
        for (const bool afterCr : {false, true}) {
          SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(put.bytes) << " size " << size << " at " << at
                                            << " afterCr " << afterCr);
          const std::size_t stop = firstLoneLineFeedOrDataEnd(piece, afterCr);
          EXPECT_EQ(stop, firstStopModel(piece, afterCr, true));
          EXPECT_EQ(firstLoneLineFeed(piece, afterCr), firstStopModel(piece, afterCr, false));
          if (put.stops && !(put.bytes[0] == '\n' && (at > 0 ? piece[at - 1] == '\r' : afterCr))) {
            EXPECT_LE(stop, at);
          }
        }
      }
    }
  }
  // An LF first is lone unless the piece before it ended at CR.
  EXPECT_EQ(firstLoneLineFeedOrDataEnd("\nab", false), 0u);
  EXPECT_EQ(firstLoneLineFeedOrDataEnd("\nab", true), 3u);
}

// ----------------------------------------------------------- the view read

// Lines of every kind of end and length, some over 255 bytes and some of
// exactly 255, with blank lines; `ends` picks the line ends from "n" (LF),
// "r" (CR LF) and "c" (CR); with `crLf` every LF is a CR LF.
std::string someLines(unsigned seed, const std::string& ends, std::size_t lines, bool crLf) {
  std::mt19937 random(seed);
  std::string data;
  const std::size_t lengths[] = {0, 1, 12, 80, 254, 255, 256, 300, 511};
  bool afterCr = false;
  for (std::size_t line = 0; line < lines; ++line) {
    std::size_t length = lengths[random() % 9];
    // An empty line ended by LF right after a CR would be the LF of a CR LF.
    if (afterCr && length == 0) length = 1;
    for (std::size_t i = 0; i < length; ++i) data += static_cast<char>('a' + random() % 26);
    const char end = ends[random() % ends.size()];
    data += end == 'c' ? "\r" : end == 'r' || crLf ? "\r\n" : "\n";
    afterCr = end == 'c';
  }
  return data;
}

// A file system whose streams arrive a few bytes at a time, as a pipe fed
// in small writes does: each read of what has arrived finds `piece` bytes
// more (and a few besides now and then), and gives all that has arrived
// from its offset on.
class TrickleFileSystem : public FakeFileSystem {
 public:
  std::size_t piece = 1;
  bool arrivesOverTime(int) override { return true; }
  Status readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got,
                     bool* ended) override {
    arrived_ += piece + arrived_ % 3;
    const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(size, arrived_ - std::min(arrived_, offset)));
    HARVEL_RETURN_IF_FAILED(readAt(handle, offset, buffer, asked == 0 ? 1 : asked, got));
    *ended = *got < (asked == 0 ? 1 : asked);
    return Status();
  }

 private:
  std::uint64_t arrived_ = 0;
};

// Where two texts or lists part, shown briefly rather than whole.
template <typename Sequence>
std::string firstDifference(const Sequence& got, const Sequence& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  if (at == got.size() && at == expected.size()) return "";
  std::string parting = "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
                        ", parting at " + std::to_string(at);
  if constexpr (!std::is_same_v<Sequence, std::string>) {
    if (at < got.size() && at < expected.size()) {
      parting += ": " + ::testing::PrintToString(got[at].substr(0, 40)) + " against " +
                 ::testing::PrintToString(expected[at].substr(0, 40));
    }
  }
  return parting;
}

std::vector<std::string> linesOf(FileSystem& files, const std::string& name) {
  std::unique_ptr<TextInput> in;
  EXPECT_TRUE(openInputFile(files, name, &in).ok());
  std::vector<std::string> lines;
  std::string line;
  Status read;
  while ((read = readLine(*in, &line)).ok()) lines.push_back(line);
  EXPECT_TRUE(read.is(62)) << read.code();
  return lines;
}

// Counts the bytes its reads give.
class CountingFileSystem : public FakeFileSystem {
 public:
  std::uint64_t bytesRead = 0;
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) override {
    HARVEL_RETURN_IF_FAILED(FakeFileSystem::readAt(handle, offset, buffer, size, got));
    bytesRead += *got;
    return Status();
  }
};

TEST(LineFeedViewTest, LinesComeOutAsFromTheCrLfFile) {
  struct File {
    const char* ends;
    std::size_t lines;
  };
  // Files of several blocks, so line ends fall on the edges of reads.
  // Lone LFs everywhere, mixed, none (a CR LF file, with lone CRs too),
  // and few: runs of CR LF lines pass untouched between them.
  for (const File& file : {File{"n", 1200}, File{"nrc", 1200}, File{"r", 800}, File{"rrrrc", 1200},
                           File{"rrrrrrrrrrrrrrrrrrrrrrrrrrrrrn", 2400}, File{"n", 3}}) {
    SCOPED_TRACE(file.ends);
    CountingFileSystem disk;
    disk.files["lf"] = someLines(7, file.ends, file.lines, false);
    disk.files["crlf"] = someLines(7, file.ends, file.lines, true);
    const std::vector<std::string> expected = linesOf(disk, "crlf");
    LineFeedView view(disk);
    EXPECT_EQ(firstDifference(linesOf(view, "lf"), expected), "");
    EXPECT_EQ(view.loneLineFeeds(), disk.files["crlf"].size() - disk.files["lf"].size());
    // Each byte of the file is read once, though the view of a block is
    // longer than the block.
    EXPECT_EQ(disk.bytesRead, disk.files["crlf"].size() + disk.files["lf"].size());
  }
}

TEST(LineFeedViewTest, AStreamInPiecesComesOutAsFromTheCrLfFile) {
  for (const char* ends : {"nrc", "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrn"}) {
    const std::string lf = someLines(11, ends, 800, false);
    FakeFileSystem plain;
    plain.files["crlf"] = someLines(11, ends, 800, true);
    const std::vector<std::string> expected = linesOf(plain, "crlf");
    for (std::size_t piece : {1, 2, 7, 4096}) {
      SCOPED_TRACE(::testing::Message() << ends << " piece " << piece);
      TrickleFileSystem pipe;
      pipe.piece = piece;
      pipe.files["lf"] = lf;
      pipe.streams.insert("lf");
      LineFeedView view(pipe);
      EXPECT_EQ(firstDifference(linesOf(view, "lf"), expected), "");
      // Read again block by block as it arrived, each lone LF counted once.
      EXPECT_EQ(view.loneLineFeeds(), plain.files["crlf"].size() - lf.size());
    }
  }
}

TEST(LineFeedViewTest, TheRecordLoopWritesWhatItWritesForTheCrLfFile) {
  // Two lines a record, fields on both and past the end of short lines.
  const FieldDefinitions layout = [] {
    FieldDefinitions made = testing::definitionsOf({{1, 1, 5, 3}, {1, 250, 10, 3}, {2, 3, 4, 1}});
    made.linesPerRecord = 2;
    made.firstUsedLine = 1;
    return made;
  }();
  FakeFileSystem disk;
  disk.files["lf"] = someLines(3, "nr", 1201, false);
  disk.files["crlf"] = someLines(3, "nr", 1201, true);
  auto run = [&](FileSystem& files, const std::string& name) {
    std::unique_ptr<TextInput> in;
    std::unique_ptr<TextOutput> out;
    EXPECT_TRUE(openInputFile(files, name, &in).ok());
    EXPECT_TRUE(openOutputFile(disk, name + ".out", &out).ok());
    long records = 0;
    EXPECT_TRUE(writeAllRecords(*in, *out, layout, Edition::kAutoQuoted, &records).ok());
    EXPECT_TRUE(out->close().ok());
    return disk.files[name + ".out"];
  };
  const std::string expected = run(disk, "crlf");
  LineFeedView view(disk);
  const std::string shown = run(view, "lf");
  EXPECT_GT(disk.files["lf"].size(), 3 * kInputBlockSize);
  EXPECT_EQ(firstDifference(shown, expected), "");
}

TEST(LineFeedViewTest, WritesGoThroughAndTheBytesAreNotTheFiles) {
  FakeFileSystem disk;
  disk.files["in"] = "a\n";
  LineFeedView view(disk);
  std::unique_ptr<TextOutput> out;
  ASSERT_TRUE(openOutputFile(view, "out", &out).ok());
  ASSERT_TRUE(out->write("x\n").ok());
  ASSERT_TRUE(out->close().ok());
  EXPECT_EQ(disk.files["out"], "x\n");
  std::unique_ptr<TextInput> in;
  ASSERT_TRUE(openInputFile(view, "in", &in).ok());
  EXPECT_FALSE(view.bytesAsStored(0));
  EXPECT_TRUE(systemFileSystem().bytesAsStored(0));
}

TEST(LineFeedViewTest, AFileEndsAtItsLengthAtTheOpenAsWithoutTheView) {
  FakeFileSystem disk;
  // Past the first block, which the open reads.
  disk.files["in"] = std::string(kInputBlockSize, 'a') + "\nb\n";
  LineFeedView view(disk);
  std::unique_ptr<TextInput> in;
  ASSERT_TRUE(openInputFile(view, "in", &in).ok());
  disk.files["in"] += "grown\n";
  std::string line;
  std::string last;
  while (readLine(*in, &line).ok()) last = line;
  EXPECT_EQ(last, "b");
}

TEST(LineFeedViewTest, AFailedReadOfTheFileIsTheReadsFailure) {
  FakeFileSystem disk;
  disk.files["in"] = someLines(5, "n", 600, false);
  disk.readFailure = 72;
  disk.readFailureOffset = 70000;
  LineFeedView view(disk);
  std::unique_ptr<TextInput> in;
  ASSERT_TRUE(openInputFile(view, "in", &in).ok());
  std::string line;
  Status read;
  long lines = 0;
  while ((read = readLine(*in, &line)).ok()) ++lines;
  EXPECT_TRUE(read.is(72)) << read.code();
  EXPECT_GT(lines, 100);
}

}  // namespace
}  // namespace harvel

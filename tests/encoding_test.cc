// The pieces of reading data by characters: UTF-8 lines cut into pieces of
// 255 characters by the line reader, the decoders, the code page tables,
// what the bytes are found to be, records of a fixed length, and output in
// a code page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "encoding/byte_table.h"
#include "encoding/detection.h"
#include "encoding/fixed_records.h"
#include "encoding/output_encoding.h"
#include "encoding/utf8_decoder.h"
#include "support/fake_file_system.h"
#include "support/job_files.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_file.h"

namespace harvel::encoding {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Every line InputReader::readLine (or FixedRecords) gives, until the end.
class LineReading : public ::testing::Test {
 protected:
  void open(const std::string& bytes) {
    disk_.files["in"] = bytes;
    ASSERT_TRUE(openInputFile(disk_, "in", &in_).ok());
  }
  std::vector<std::string> linesByCharacters() {
    std::vector<std::string> lines;
    InputReader reader(*in_);
    std::string scratch;
    std::string_view line;
    while (lines.size() < 1000 && reader.readLine(&scratch, &line, LineUnit::kUtf8Character).ok()) {
      lines.emplace_back(line);
    }
    return lines;
  }
  std::vector<std::string> fixedRecords(std::size_t length, LineUnit unit, std::size_t* shortBytes) {
    std::vector<std::string> lines;
    FixedRecords records(*in_, length, unit);
    std::string_view line;
    while (lines.size() < 1000 && records.readLine(&line).ok()) lines.emplace_back(line);
    *shortBytes = records.shortRecordBytes();
    return lines;
  }

  FakeFileSystem disk_;
  std::unique_ptr<TextInput> in_;
};

TEST_F(LineReading, Utf8PiecesAreCountedInCharacters) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      // 300 characters: 255, then 45, as bytes would give 255 and 45.
      {repeated(e, 300) + "\r\nx\r\n", {repeated(e, 255), repeated(e, 45), "x"}},
      // Exactly 255 characters before the CR: the empty rest is a line.
      {repeated(e, 255) + "\r\n", {repeated(e, 255), ""}},
      {repeated(e, 254) + "\r\nz", {repeated(e, 254), "z"}},
      // A piece never ends inside a character; stray bytes count one each.
      {repeated("a", 1) + repeated("\xE2\x82\xAC", 255) + "b\r\n",
       {repeated("a", 1) + repeated("\xE2\x82\xAC", 254), "\xE2\x82\xAC" "b"}},
      {repeated("\x80", 256) + "\r\n", {repeated("\x80", 255), "\x80"}},
      // The line ends are the run's: LF is data, a CR after LF in the line too.
      {"\xC3\xA9\n\r\xC3\xA9\r\n\r\n", {"\xC3\xA9\n\r\xC3\xA9", ""}},
  };
  for (const Case& c : cases) {
    open(c.bytes);
    EXPECT_EQ(linesByCharacters(), c.lines) << c.bytes.size() << " bytes";
  }
}

TEST_F(LineReading, LongUtf8LinesAcrossBlocks) {
  // A line that runs over the read-ahead block is put together whole.
  const std::string line = repeated("x", kInputBlockSize - 3) + "\xE2\x82\xAC";
  open(line + "\r\n");
  const std::vector<std::string> lines = linesByCharacters();
  ASSERT_FALSE(lines.empty());
  std::string joined;
  for (const std::string& piece : lines) joined += piece;
  EXPECT_EQ(joined, line);
  EXPECT_EQ(lines.back(), repeated("x", (kInputBlockSize - 3) % 255) + "\xE2\x82\xAC");
}

TEST_F(LineReading, FixedRecordsAreLinesWithoutEnds) {
  struct Case {
    std::string bytes;
    std::size_t length;
    LineUnit unit;
    std::vector<std::string> lines;
    std::size_t shortBytes;
  } cases[] = {
      {"ab\r\ncd\nef", 5, LineUnit::kByte, {"ab\r\nc", "d\nef"}, 4},
      {"abcdef", 3, LineUnit::kByte, {"abc", "def"}, 0},
      // Longer than a line: pieces of 255, and an empty piece after a full one.
      {repeated("q", 300), 300, LineUnit::kByte, {repeated("q", 255), repeated("q", 45)}, 0},
      {repeated("q", 510), 255, LineUnit::kByte, {repeated("q", 255), "", repeated("q", 255), ""}, 0},
      {repeated("\xC3\xA9", 256), 512, LineUnit::kUtf8Character, {repeated("\xC3\xA9", 255), "\xC3\xA9"}, 0},
      {"", 80, LineUnit::kByte, {}, 0},
  };
  for (const Case& c : cases) {
    open(c.bytes);
    std::size_t shortBytes = 99;
    EXPECT_EQ(fixedRecords(c.length, c.unit, &shortBytes), c.lines) << c.bytes.size() << " bytes";
    EXPECT_EQ(shortBytes, c.shortBytes);
  }
}

struct Decoded {
  std::string text;
  int characters;
  std::vector<int> unknownAt;
  bool operator==(const Decoded&) const = default;
};

Decoded utf8(const std::string& bytes) {
  CharacterLine line;
  UnknownCharacters unknown;
  decodeUtf8(bytes, &line, &unknown);
  Decoded decoded{std::string(line.text, line.bytes()), line.characters, {}};
  for (int i = 0; i < unknown.count && i < UnknownCharacters::kShown; ++i) decoded.unknownAt.push_back(unknown.firstAt[i]);
  return decoded;
}

TEST(Utf8Decoder, KeepsCleansAndReplaces) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    Decoded decoded;
  } cases[] = {
      {"M\xC3\x9CLLER", {"M\xC3\x9CLLER", 6, {}}},
      {"\xF0\x9F\x98\x80!", {"\xF0\x9F\x98\x80!", 2, {}}},
      // Controls are blanks as the run makes them: C0, DEL, and C1 (NEL).
      {"a\tb\x7f" "c\xC2\x85" "d", {"a b c d", 7, {}}},
      // One U+FFFD for each character that is not well-formed.
      {"\xFF" "a", {fffd + "a", 2, {0}}},
      {"a\xC3", {"a" + fffd, 2, {1}}},
      {"\xE2\x82" "Z", {fffd + "Z", 2, {0}}},
      {"\xE0\x80\x80", {fffd, 1, {0}}},       // overlong
      {"\xED\xA0\x80", {fffd, 1, {0}}},       // a surrogate
      {"\xF4\x90\x80\x80", {fffd, 1, {0}}},   // past U+10FFFF
      {"\x80\x80\xC0\xAF", {fffd + fffd + fffd + fffd, 4, {0, 1, 2}}},
      {"", {"", 0, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(c.bytes), c.decoded) << c.bytes;
}

TEST(Utf8Decoder, PiecesAreCutByCharacters) {
  CharacterLine line;
  UnknownCharacters unknown;
  decodeUtf8("\xE7\x8E\x8B\xE5\xB0\x8F" "AB", &line, &unknown);
  EXPECT_EQ(line.piece(0, 2), "\xE7\x8E\x8B\xE5\xB0\x8F");
  EXPECT_EQ(line.piece(1, 2), "\xE5\xB0\x8F" "A");
  EXPECT_EQ(line.piece(3, 10), "B");
  EXPECT_EQ(line.piece(4, 1), "");
}

std::string throughTable(const ByteTable& table, const std::string& bytes, int* unknownCount) {
  CharacterLine line;
  UnknownCharacters unknown;
  decodeBytes(table, bytes, &line, &unknown);
  *unknownCount = unknown.count;
  return std::string(line.text, line.bytes());
}

TEST(ByteTable, CodePagesThroughIconv) {
  struct Case {
    const char* set;
    std::string bytes;
    std::string utf8;
    int unknown;
  } cases[] = {
      {"CP850", "M\x9ALLER, JOS\x90", "M\xC3\x9CLLER, JOS\xC3\x89", 0},
      {"WINDOWS-1252", "\x80 \xE9\x81", "\xE2\x82\xAC \xC3\xA9\xEF\xBF\xBD", 1},
      {"ISO-8859-15", "\xA4\xBC", "\xE2\x82\xAC\xC5\x92", 0},
      {"ISO-8859-1", "a\x85" "b\tc", "a b c", 0},  // C1 and C0 controls are blanks
      {"CP037", "\xC1\x40\xF1\x15", "A 1 ", 0},    // EBCDIC: NL is a control
  };
  for (const Case& c : cases) {
    ByteTable table;
    std::string error;
    ASSERT_TRUE(buildByteTable(c.set, &table, &error)) << c.set << ": " << error;
    int unknown = -1;
    EXPECT_EQ(throughTable(table, c.bytes, &unknown), c.utf8) << c.set;
    EXPECT_EQ(unknown, c.unknown) << c.set;
  }
  int unknown = -1;
  EXPECT_EQ(throughTable(cleaningTable(), "a\x85\xE9\t~\x7F", &unknown), "a   ~ ");
  EXPECT_EQ(unknown, 2);
}

TEST(ByteTable, RefusesWhatIsNotOneByteACharacter) {
  for (const char* set : {"UTF-16", "SHIFT_JIS", "GB18030", "NO-SUCH-SET"}) {
    ByteTable table;
    std::string error;
    EXPECT_FALSE(buildByteTable(set, &table, &error)) << set;
    EXPECT_NE(error.find(set), std::string::npos) << error;
  }
}

Found foundIn(const std::vector<std::string>& pieces) {
  EncodingScan scan;
  for (const std::string& piece : pieces) scan.add(piece);
  scan.finish();
  return scan.guess().found;
}

TEST(EncodingScan, TellsAsciiUtf8CodePagesAndEbcdic) {
  EXPECT_EQ(foundIn({"plain ASCII\r\n", repeated("text ", 100)}), Found::kAscii);
  // A character split between two pieces is still one character.
  EXPECT_EQ(foundIn({repeated("x", 13) + "M\xC3", "\x9CLLER"}), Found::kUtf8);
  EXPECT_EQ(foundIn({"M\xC3\x9CLLER \xFF"}), Found::kCodePage);
  EXPECT_EQ(foundIn({"ends open \xE2\x82"}), Found::kCodePage);
  // A byte 26 ends the data: what follows it says nothing, however far in.
  EXPECT_EQ(foundIn({"ab\x1A\xFF\xFE"}), Found::kAscii);
  EXPECT_EQ(foundIn({repeated("x", 1000) + "\x1A" + repeated("\xFF", 9)}), Found::kAscii);
  EXPECT_EQ(foundIn({repeated("x", 1000) + "\xC3\xA9\x1A\xFF"}), Found::kUtf8);
  EncodingScan windows, dos;
  windows.add("M\xDCLLER, JOS\xC9 \xE9t\xE9");
  dos.add("M\x9ALLER, JOS\x90 \x82t\x82");
  EXPECT_STREQ(windows.guess().option, "cp1252");
  EXPECT_STREQ(dos.guess().option, "cp850");
  EXPECT_EQ(windows.bytesAbove127(), 4u);
  EXPECT_EQ(foundIn({"\xE2\xD4\xC9\xE3\xC8\x6B\x40\xD1\xD6\xC8\xD5\x40\x40\xF1\xF2\x4B\xF5\xF0"}), Found::kEbcdic);
}

struct ScanCounts {
  std::uint64_t bytes, above127, multibyte, malformed;
  Found found;
  std::string option;
  bool operator==(const ScanCounts&) const = default;
};

ScanCounts countsOf(const EncodingScan& scan) {
  return {scan.bytes(), scan.bytesAbove127(), scan.multibyteCharacters(), scan.malformedCharacters(),
          scan.guess().found, scan.guess().option};
}

std::ostream& operator<<(std::ostream& out, const ScanCounts& counts) {
  return out << counts.bytes << " bytes, " << counts.above127 << " above 127, " << counts.multibyte
             << " multibyte, " << counts.malformed << " malformed, " << counts.option;
}

// Well-formed UTF-8 is counted 64 bytes at a time when it comes in pieces
// that long, byte by byte when it does not; a file is counted the fast way
// first and again byte by byte when it is not UTF-8 after all. All must
// count alike, whatever falls on a window's edge.
TEST(EncodingScan, WindowsCountAsBytesDo) {
  const std::string letters = "M\xC3\x9CLLER \xE2\x82\xAC \xF0\x9F\x98\x80 \xE0\xA4\x85 \xED\x9F\xBF \xF4\x8F\xBF\xBF ";
  const std::string accents = repeated("ab \xC3\xA9 cd ", 40);
  const std::vector<std::string> texts = {
      repeated(letters, 20),
      repeated("x", 63) + repeated(letters, 5),  // leads on the edges of windows
      accents,
      accents + "\xFF",  // not UTF-8 after all: the letters' bytes decide the code page
      repeated("x", 200) + "\xED\xA0\x80" + repeated("x", 100),  // a surrogate
      repeated("\xE9t\xE9 ", 50),                // a code page from the start
      accents + "\x1A" + "\xFF",  // the data ends before the stray byte
      repeated("x", 62) + "\xC3" + repeated("y", 70),  // a lead without its continuation byte
  };
  // Each character, well-formed or not, on and across the edges of the
  // window's halves.
  std::vector<std::string> edges = texts;
  for (const char* character : {"\xC3\xA9", "\xC2\x85", "\xE2\x82\xAC", "\xE0\xA0\x80", "\xED\x9F\xBF",
                                "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xC1\xBF", "\xE0\x9F\xBF",
                                "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                                "\xE2\x82", "\xC3\xA9\xA9", "\x80", "\xFE"}) {
    for (const int place : {0, 28, 29, 30, 31, 32, 60, 61, 62, 63, 64}) {
      edges.push_back(repeated("x", place) + character + repeated("y", 140 - place) + "\xC3\xA9");
    }
  }
  ::harvel::testing::ScratchFolder folder;
  for (const std::string& text : edges) {
    SCOPED_TRACE(text.substr(0, 40));
    EncodingScan whole, bytewise;
    whole.add(text);
    whole.finish();
    for (std::size_t at = 0; at < text.size(); at += 7) {
      if (!bytewise.add(std::string_view(text).substr(at, 7))) break;
    }
    bytewise.finish();
    EXPECT_EQ(countsOf(whole), countsOf(bytewise));
    const int descriptor = ::open(folder.write("data", text).c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    EncodingScan file;
    EXPECT_TRUE(scanDescriptor(descriptor, &file));
    ::close(descriptor);
    EXPECT_EQ(countsOf(file), countsOf(bytewise));
  }
  // Their leads are half the bytes above 127, where a Windows code page has
  // its letters.
  EncodingScan accentScan;
  accentScan.add(accents + "\xFF");
  EXPECT_STREQ(accentScan.guess().option, "cp1252");
}

TEST(OutputEncoder, WritesWhatTheSetHoldsAndNamesTheRest) {
  std::string error;
  std::unique_ptr<OutputEncoder> cp1252 = OutputEncoder::open("cp1252", &error);
  ASSERT_NE(cp1252, nullptr) << error;
  std::string out;
  std::size_t failedAt = 99;
  std::string refusal;
  EXPECT_TRUE(cp1252->append("M\xC3\x9CLLER \xE2\x82\xAC", &out, &failedAt, &refusal));
  EXPECT_EQ(out, "M\xDCLLER \x80");
  out.clear();
  EXPECT_FALSE(cp1252->append("ab\xC3\xA9\xD0\x96", &out, &failedAt, &refusal));
  EXPECT_EQ(failedAt, 3u);
  EXPECT_EQ(refusal, "'\xD0\x96' (U+0416) cannot be written in cp1252");
  EXPECT_EQ(OutputEncoder::open("cp037", &error), nullptr);
  EXPECT_NE(error.find("does not keep ASCII"), std::string::npos);
  EXPECT_EQ(OutputEncoder::open("UTF-16", &error), nullptr);
}

}  // namespace
}  // namespace harvel::encoding

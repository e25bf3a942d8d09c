// The census of a data file's bytes is the same however the bytes arrive:
// whole, or in pieces split anywhere (a CR LF, a UTF-8 letter or a line cut
// between two blocks of the reading); and its lines as read and bytes made
// blanks are those of the run's own reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "check/cleaned_bytes.h"
#include "check/data_scan.h"
#include "check/lines_as_read.h"
#include "extractor/record_reader.h"
#include "support/job_files.h"
#include "textio/files/failure_codes.h"
#include "textio/files/file_system.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_file.h"

namespace harvel::checker {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::uint64_t crLf, crAlone, lfAlone, lines;
  std::uint64_t utf8Characters, notUtf8, tabs;
  std::uint64_t dataEnd;
};

std::vector<Case> cases() {
  return {
      {"CrLf", "ab\r\ncd\r\n", 2, 0, 0, 2, 0, 0, 0, 8},
      {"LfAlone", "ab\ncd\n", 0, 0, 2, 2, 0, 0, 0, 6},
      {"CrAloneAndNoEndAtLast", "ab\rcd", 0, 1, 0, 2, 0, 0, 0, 5},
      {"CrLfLfIsAnEmptyLineHere", "a\r\n\nb\r\n", 2, 0, 1, 3, 0, 0, 0, 7},
      {"Utf8TwoAndThreeBytes", "Zo\xc3\xab \xe2\x82\xac\r\n", 1, 0, 0, 1, 2, 0, 0, 10},
      {"Latin1IsNoUtf8", "Zo\xeb\r\n", 1, 0, 0, 1, 0, 1, 0, 5},
      {"CutSequenceIsNoUtf8", "a\xc3" "b\r\n", 1, 0, 0, 1, 0, 1, 0, 5},
      {"Tabs", "a\tb\t\r\n", 1, 0, 0, 1, 0, 0, 2, 6},
      {"CtrlZEndsTheData", "ab\r\n\x1a" "cd\r\n", 1, 0, 0, 1, 0, 0, 0, 4},
  };
}

DataScan scanInPieces(const std::string& bytes, const std::vector<std::size_t>& cuts, const std::string& file,
                      int linesPerRecord = 0) {
  DataScan scan;
  DataScanner scanner(scan, linesPerRecord);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    scanner.take(bytes.data() + from, cut - from, from);
    from = cut;
  }
  scanner.take(bytes.data() + from, bytes.size() - from, from);
  EXPECT_TRUE(scanner.finish(systemFileSystem(), file).ok());
  return scan;
}

void expectCensus(const Case& c, const DataScan& scan, const std::string& how) {
  SCOPED_TRACE(std::string(c.name) + " " + how);
  EXPECT_EQ(scan.crLf, c.crLf);
  EXPECT_EQ(scan.crAlone, c.crAlone);
  EXPECT_EQ(scan.lfAlone, c.lfAlone);
  EXPECT_EQ(scan.lines, c.lines);
  EXPECT_EQ(scan.utf8Characters, c.utf8Characters);
  EXPECT_EQ(scan.notUtf8, c.notUtf8);
  EXPECT_EQ(scan.tabs.count, c.tabs);
  EXPECT_EQ(scan.dataEnd, c.dataEnd);
}

TEST(DataScanTest, TheCensusIsTheSameWholeAndSplitAnywhere) {
  testing::ScratchFolder folder;
  for (const Case& c : cases()) {
    const std::string file = folder.write(c.name, c.bytes);
    expectCensus(c, scanInPieces(c.bytes, {}, file), "whole");
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      expectCensus(c, scanInPieces(c.bytes, {cut}, file), "cut at " + std::to_string(cut));
      if (cut + 1 < c.bytes.size()) {
        expectCensus(c, scanInPieces(c.bytes, {cut, cut + 1}, file), "one byte alone at " + std::to_string(cut));
      }
    }
  }
}

TEST(DataScanTest, WhatThePassingBlocksLeaveIsReadFromTheFile) {
  testing::ScratchFolder folder;
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += std::string(400, 'x') + "\r\n";
  const std::string file = folder.write("long.dat", bytes);
  DataScan scan;
  DataScanner scanner(scan);
  // The first block passes by; a later one out of order is no part of it.
  scanner.take(bytes.data(), 1000, 0);
  scanner.take(bytes.data() + 5000, 1000, 5000);
  ASSERT_TRUE(scanner.finish(systemFileSystem(), file).ok());
  EXPECT_EQ(scan.lines, 3000u);
  EXPECT_EQ(scan.crLf, 3000u);
  EXPECT_EQ(scan.longest, 400u);
  EXPECT_EQ(scan.over255.count, 3000u);
  EXPECT_EQ(scan.length, bytes.size());
}


// Random data of every kind of byte, mostly printable lines ended by CR LF
// (the lines the scan counts in one step) among CRs and LFs alone, empty
// lines, lines longer than a read, bytes above 127, controls, quotes and a
// rare byte 26: taken whole, in random blocks and a byte at a time (where no
// CR LF lies in one block), the census is the same to the last count.
std::string randomData(std::mt19937& random) {
  std::string bytes;
  std::uniform_int_distribution<int> kind(0, 99), length(0, 120), any(0, 255), printable(32, 126);
  const int lines = std::uniform_int_distribution<int>(1, 60)(random);
  for (int l = 0; l < lines; ++l) {
    const int k = kind(random);
    const int n = k < 5 ? 250 + length(random) : length(random);
    for (int i = 0; i < n; ++i) {
      const int b = kind(random);
      bytes.push_back(static_cast<char>(b < 90 ? printable(random) : b < 93 ? '"' : any(random)));
    }
    const int end = kind(random);
    bytes += end < 70 ? "\r\n" : end < 80 ? "\r" : end < 88 ? "\n" : end < 94 ? "\r\n\n" : end < 98 ? "\n\r" : "";
    if (kind(random) == 0) bytes.push_back('\x1a');
  }
  return bytes;
}

void expectSameCensus(const ByteCensus& a, const ByteCensus& b, const char* what) {
  EXPECT_EQ(a.count, b.count) << what;
  EXPECT_EQ(a.lineCount, b.lineCount) << what;
  EXPECT_EQ(a.firstLines, b.firstLines) << what;
}

// (The head is the first block's bytes, which the feeding decides.)
void expectSameScan(const DataScan& a, const DataScan& b) {
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.dataEnd, b.dataEnd);
  EXPECT_EQ(a.ctrlZLine, b.ctrlZLine);
  EXPECT_EQ(a.crLf, b.crLf);
  EXPECT_EQ(a.crAlone, b.crAlone);
  EXPECT_EQ(a.lfAlone, b.lfAlone);
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(a.firstLineLength, b.firstLineLength);
  EXPECT_EQ(a.shortest, b.shortest);
  EXPECT_EQ(a.longest, b.longest);
  EXPECT_EQ(a.longestLine, b.longestLine);
  EXPECT_EQ(a.lengthCount, b.lengthCount);
  EXPECT_EQ(a.longerCount, b.longerCount);
  expectSameCensus(a.over255, b.over255, "over255");
  expectSameCensus(a.multipleOf255, b.multipleOf255, "multipleOf255");
  EXPECT_EQ(a.linesAsRead, b.linesAsRead);
  expectSameCensus(a.splitRecords, b.splitRecords, "splitRecords");
  expectSameCensus(a.tabs, b.tabs, "tabs");
  expectSameCensus(a.controls, b.controls, "controls");
  expectSameCensus(a.nuls, b.nuls, "nuls");
  expectSameCensus(a.high, b.high, "high");
  EXPECT_EQ(a.utf8Characters, b.utf8Characters);
  EXPECT_EQ(a.utf8ExtraBytes, b.utf8ExtraBytes);
  EXPECT_EQ(a.notUtf8, b.notUtf8);
  EXPECT_EQ(a.encoding.guess().found, b.encoding.guess().found);
}

TEST(DataScanTest, RandomDataGivesOneCensusHoweverItArrives) {
  testing::ScratchFolder folder;
  std::mt19937 random(2525);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string bytes = randomData(random);
    const std::string file = folder.write("random.dat", bytes);
    const int linesPerRecord = round % 4;
    std::vector<std::size_t> everyByte, someCuts;
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) everyByte.push_back(cut);
    for (std::size_t cut = 1; cut < bytes.size(); cut += std::uniform_int_distribution<std::size_t>(1, 300)(random)) {
      someCuts.push_back(cut);
    }
    const DataScan byByte = scanInPieces(bytes, everyByte, file, linesPerRecord);
    expectSameScan(scanInPieces(bytes, {}, file, linesPerRecord), byByte);
    expectSameScan(scanInPieces(bytes, someCuts, file, linesPerRecord), byByte);
  }
}

// The scan reads lines and bytes by the run's rules: the same bytes read
// by the file layer's readLine, and cleaned by the record reader, give the
// lines the scan finds, beginning where the scan says, and as many bytes
// turned into blanks as the scan counts.
struct LineAt {
  std::uint64_t start;
  std::string text;
  bool operator==(const LineAt&) const = default;
};

struct Reading {
  std::vector<LineAt> lines;
  std::uint64_t blanked = 0;  // bytes cleaned other than a CR or LF inside a line
};

// Where the next read of the open file begins: the file is small enough to
// be in memory whole.
std::uint64_t position(TextInput& file, std::uint64_t size) {
  InputReader reader(file);
  std::string_view rest;
  bool toDataEnd = false;
  EXPECT_TRUE(reader.peek(&rest, &toDataEnd).ok());
  EXPECT_TRUE(toDataEnd);
  return size - rest.size();
}

Reading readAsTheRunDoes(const std::string& file, std::uint64_t dataEnd) {
  Reading reading;
  std::unique_ptr<TextInput> input;
  EXPECT_TRUE(openInputFile(systemFileSystem(), file, &input).ok());
  if (!input) return reading;
  for (;;) {
    const std::uint64_t start = position(*input, dataEnd);
    std::string line;
    Status read = readLine(*input, &line);
    if (read.is(code::kEndOfData)) break;
    EXPECT_TRUE(read.ok());
    if (!read.ok()) break;
    RecordLine cleaned;
    storeCleanLine(line, cleaned);
    for (std::size_t i = 0; i < line.size(); ++i) {
      reading.blanked += cleaned.text[i] != line[i] && line[i] != '\r' && line[i] != '\n' ? 1 : 0;
    }
    reading.lines.push_back({start, line});
  }
  EXPECT_TRUE(input->close().ok());
  return reading;
}

// The scan's lines as read, with the bytes given in two pieces cut at `cut`.
std::vector<LineAt> linesAsScanned(const std::string& bytes, std::uint64_t dataEnd, std::size_t cut) {
  std::vector<LineAt> lines;
  LinesAsRead asRead([&](const LinesAsRead::Line& line) {
    lines.push_back({line.start, bytes.substr(static_cast<std::size_t>(line.start),
                                              static_cast<std::size_t>(line.length))});
  });
  const std::size_t end = static_cast<std::size_t>(dataEnd);
  asRead.take(bytes.data(), std::min(cut, end));
  if (cut < end) asRead.take(bytes.data() + cut, end - cut);
  asRead.end();
  return lines;
}

TEST(DataScanTest, LinesAndBlanksAreTheRunsOwn) {
  const std::string a255(255, 'a');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"CrLf", "ab\r\ncd\r\n"},
      {"LfIsAByteOfTheLine", "ab\ncd\n"},
      {"CrAfterLfIsAByteOfTheLine", "a\n\rb\r\n"},
      {"LfsAfterTheEndingCrGoWithIt", "a\r\n\n\nb\r\rc"},
      {"EmptyLines", "\r\r\n\r"},
      {"CutAt255ThenAnEmptyLine", a255 + "\r\nb"},
      {"CutTwiceAndTheRest", std::string(600, 'x') + "\r\n"},
      {"LfAsTheLast255thByte", std::string(254, 'a') + "\n\rx\r\n"},
      {"LfThenCrAcrossTheCut", a255 + a255 + "\n\r\n"},
      {"Byte26EndsTheData", "ab\r\n\x1a" "cd\r\n"},
      {"Byte26InALine", "ab\x1a\r\n"},
      {"BytesOutside32To126", std::string("a\tb\x01\x7f\xff\x80", 7) + std::string(1, '\0') + "c~ \r\n\x1f"},
      {"NoLineEndAtTheEnd", "abc"},
      {"Empty", ""},
  };
  testing::ScratchFolder folder;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string file = folder.write(name, bytes);
    const std::uint64_t dataEnd = std::min(bytes.find('\x1a'), bytes.size());
    const Reading run = readAsTheRunDoes(file, dataEnd);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      EXPECT_EQ(linesAsScanned(bytes, dataEnd, cut), run.lines) << "cut at " << cut;
      if (cut > 0 && cut < bytes.size()) {
        EXPECT_EQ(scanInPieces(bytes, {cut}, file).linesAsRead, run.lines.size()) << "cut at " << cut;
      }
    }
    const DataScan scan = scanInPieces(bytes, {}, file);
    EXPECT_EQ(scan.tabs.count + scan.controls.count + scan.nuls.count + scan.high.count, run.blanked);
    EXPECT_EQ(scan.linesAsRead, run.lines.size());
  }
}

// A record as read that ends with a line cut after 255 bytes ends inside a
// line an editor shows: with lines of 255 bytes, records of one line as read
// do, records of two (the line and the empty line after it) do not. Bytes
// the run blanks count as bytes of the line.
TEST(DataScanTest, RecordsEndingInsideALineAreFound) {
  testing::ScratchFolder folder;
  const std::string line = std::string(252, 'a') + "\t\xe9\x01";
  const std::string bytes = line + "\r\n" + line + "\r\n";
  const std::string file = folder.write("lines255", bytes);
  const struct {
    int linesPerRecord;
    std::uint64_t split;
  } cases[] = {{1, 2}, {2, 0}, {3, 1}, {4, 0}};
  for (const auto& c : cases) {
    const DataScan scan = scanInPieces(bytes, {100}, file, c.linesPerRecord);
    EXPECT_EQ(scan.splitRecords.count, c.split) << c.linesPerRecord << " lines a record";
    EXPECT_EQ(scan.linesAsRead, 4u);
  }
}

}  // namespace
// The searches for the first byte a run makes a blank, word by word and by
// vector, against the rule itself: every byte value at every place of a
// text longer than two vectors, with a second such byte after it, and the
// search ending short of it.
TEST(CleanedBytesTest, SearchesFindTheFirstByteTheRunMakesBlank) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool cleaned = cleanedByte(c) != c;
    for (std::size_t place = 0; place < 70; ++place) {
      std::string text(80, 'a');
      text[place] = c;
      text[place + 5] = '\r';
      const char* from = text.data();
      const char* end = text.data() + text.size();
      const std::size_t expected = cleaned ? place : place + 5;
      EXPECT_EQ(firstCleaned(from, end) - from, static_cast<long>(expected)) << value << " at " << place;
      EXPECT_EQ(firstCleanedInBlock(from, end) - from, static_cast<long>(expected)) << value << " at " << place;
      EXPECT_EQ(firstCleanedInBlock(from, from + place), from + place) << value << " before " << place;
      EXPECT_EQ(firstCleaned(from, from + place), from + place) << value << " before " << place;
    }
  }
}

}  // namespace harvel::checker

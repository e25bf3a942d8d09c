// The checker's pass over the records takes the records that lie whole in a
// block by the block walk and the others record by record. Whatever the
// data, its census must be the one the run's own record loop gives: seeded
// random files of CR LF, CR, LF and lines past 255 bytes, quotes, a byte 26
// and short last records, against readRecord record by record.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check/read_only_file_system.h"
#include "check/record_pass.h"
#include "check/record_tally.h"
#include "extractor/edition.h"
#include "extractor/field_output.h"
#include "extractor/record_loop.h"
#include "support/definition_file.h"
#include "support/job_files.h"
#include "textio/files/text_file.h"
#include "textio/files/text_length.h"

namespace harvel::checker {
namespace {

using testing::ScratchFolder;

// The census as the run's loop reads the records, each field's text looked
// at as the field output cuts it.
RecordCensus censusByTheRunsLoop(const FieldDefinitions& definitions, const std::string& data) {
  RecordCensus census;
  census.quotedTexts.assign(static_cast<std::size_t>(definitions.fieldCount), 0);
  census.firstQuotedRecord.assign(static_cast<std::size_t>(definitions.fieldCount), 0);
  std::unique_ptr<TextInput> file;
  EXPECT_TRUE(openInputFile(systemFileSystem(), data, &file).ok());
  long records = 0;
  std::int16_t lastLinesRead = 0;
  const int lines = definitions.linesPerRecord;
  auto look = [&](const RecordBuffer& buffer, std::int16_t linesRead) {
    census.records = records;
    census.linesRead += static_cast<std::uint64_t>(linesRead);
    if (linesRead < lines) {
      census.lastIsShort = true;
      census.shortLines = linesRead;
    }
    for (int i = 1; i <= definitions.fieldCount; ++i) {
      const FieldSource source = fieldSourceOf(definitions.table.row[i]);
      if (!source.failure.ok() || source.textLine <= 0 || source.textLine > kMaxRecordLines) continue;
      const std::string_view line = buffer.line[source.textLine].view();
      if (source.textStart >= line.size()) continue;
      if (line.substr(source.textStart, source.textWidth).find('"') == std::string_view::npos) continue;
      if (census.quotedTexts[i - 1]++ == 0) census.firstQuotedRecord[i - 1] = records;
    }
    return Status();
  };
  EXPECT_TRUE(forEachRecord(*file, definitions, &records, look, &lastLinesRead).ok());
  if (!census.lastIsShort && lastLinesRead > 0 && lastLinesRead < lines) {
    census.unwrittenLines = lastLinesRead;
    census.linesRead += static_cast<std::uint64_t>(lastLinesRead);
  }
  return census;
}

// Every count of two censuses but their previews.
void expectSameCensus(const RecordCensus& census, const RecordCensus& expected) {
  EXPECT_EQ(census.records, expected.records);
  EXPECT_EQ(census.linesRead, expected.linesRead);
  EXPECT_EQ(census.lastIsShort, expected.lastIsShort);
  EXPECT_EQ(census.shortLines, expected.shortLines);
  EXPECT_EQ(census.unwrittenLines, expected.unwrittenLines);
  EXPECT_EQ(census.quotedTexts, expected.quotedTexts);
  EXPECT_EQ(census.firstQuotedRecord, expected.firstQuotedRecord);
}

std::string randomData(std::mt19937& random, int lines) {
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\n\n", "\n\r"};
  std::string data;
  for (int i = 0; i < lines; ++i) {
    const int length = random() % 8 == 0 ? static_cast<int>(random() % 600) : static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) {
      const unsigned pick = random() % 40;
      data += pick == 0 ? '"' : pick == 1 ? '\t' : pick == 2 ? static_cast<char>(0xe9) : static_cast<char>('a' + pick % 26);
    }
    data += kEnds[random() % 7];
  }
  if (random() % 10 == 0) data.insert(random() % (data.size() + 1), 1, '\x1a');
  if (random() % 3 == 0) data.resize(random() % (data.size() + 1));
  return data;
}

// A definition file of `fields` fields spread over `lines` lines, line 1
// starting from `firstLine`.
std::string randomDefinitions(std::mt19937& random, int lines, int firstLine, int fields) {
  std::string text = std::to_string(fields) + ",.dat,.xtr\r\n";
  for (int f = 0; f < fields; ++f) {
    const int line = f == 0 ? lines : firstLine + static_cast<int>(random() % (lines - firstLine + 1));
    text += std::to_string(line) + "," + std::to_string(1 + random() % 60) + "," + std::to_string(random() % 30) +
            ",0,3,0,0\r\n";
  }
  return text;
}

TEST(CheckerRecordPassTest, CensusIsTheRunsLoopsOnRandomFiles) {
  std::mt19937 random(2026);
  for (int round = 0; round < 300; ++round) {
    ScratchFolder folder;
    const int lines = 1 + static_cast<int>(random() % 4);
    const int firstLine = 1 + static_cast<int>(random() % lines);
    folder.write("JOB.fld", randomDefinitions(random, lines, firstLine, 1 + static_cast<int>(random() % 5)));
    const std::string dataName = folder.write("JOB.dat", randomData(random, static_cast<int>(random() % 3000)));
    JobNames names{".dat", ".xtr", ".fld", folder.file("JOB")};
    FieldDefinitions definitions;
    ASSERT_TRUE(testing::loadDefinitionFile(systemFileSystem(), names, &definitions).ok());

    const RecordCensus expected = censusByTheRunsLoop(definitions, dataName);
    ReadOnlyFileSystem files(systemFileSystem());
    RecordCensus census;
    const int preview = static_cast<int>(random() % 4);
    ASSERT_TRUE(passRecords(definitions, Edition::kFlagQuoted, dataName, preview, files, &census).ok());
    SCOPED_TRACE("round " + std::to_string(round));
    expectSameCensus(census, expected);
    EXPECT_EQ(census.preview.size(), static_cast<std::size_t>(std::min<long>(preview, expected.records)));
  }
}

// The census a tally of the physical lines gives, taken while another
// reader reads them, is the one the pass over the records gives: records of
// several physical lines, some longer than 255 bytes (read as several
// lines, as many at each place of the record), quotes anywhere, fields
// anywhere on the lines as read, last records cut short after any line.
TEST(CheckerRecordPassTest, TallyOfThePhysicalLinesGivesTheSameCensus) {
  std::mt19937 random(77);
  for (int round = 0; round < 300; ++round) {
    ScratchFolder folder;
    const int physical = 1 + static_cast<int>(random() % 3);
    std::vector<int> reads;  // of each physical line of the record
    int linesAsReadOfRecord = 0;
    for (int j = 0; j < physical; ++j) {
      reads.push_back(1 + static_cast<int>(random() % 3));
      linesAsReadOfRecord += reads.back();
    }
    const long records = static_cast<long>(random() % 40);
    const long lines = records * physical + static_cast<long>(random() % physical);
    RecordTally tally(physical);
    std::string data;
    std::uint64_t linesAsRead = 0;
    const bool manyQuotes = round % 3 == 0;
    for (long n = 0; n < lines; ++n) {
      const int pieces = reads[static_cast<std::size_t>(n % physical)];
      // A line read as `pieces` lines: up to 254 bytes past its full pieces
      // of 255, or exactly that many full ones and the empty line after.
      const long full = (pieces - 1) * static_cast<long>(kMaxTextLength);
      const long length = random() % 5 == 0 && pieces > 1 ? full : full + static_cast<long>(random() % 255);
      std::string line;
      for (long k = 0; k < length; ++k) line += random() % (manyQuotes ? 4 : 60) == 0 ? '"' : static_cast<char>('a' + random() % 26);
      tally.addLine(line);
      linesAsRead += static_cast<std::uint64_t>(pieces);
      data += line + "\r\n";
    }
    std::string definitionText;
    const int fields = 1 + static_cast<int>(random() % 6);
    const int firstLine = 1 + static_cast<int>(random() % linesAsReadOfRecord);
    definitionText = std::to_string(fields) + ",.dat,.xtr\r\n";
    for (int f = 0; f < fields; ++f) {
      const int line = f == 0 ? linesAsReadOfRecord
                              : firstLine + static_cast<int>(random() % (linesAsReadOfRecord - firstLine + 1));
      definitionText += std::to_string(line) + "," + std::to_string(1 + random() % 260) + "," +
                        std::to_string(random() % 120) + ",0,3,0,0\r\n";
    }
    folder.write("JOB.fld", definitionText);
    const std::string dataName = folder.write("JOB.dat", data);
    JobNames names{".dat", ".xtr", ".fld", folder.file("JOB")};
    FieldDefinitions definitions;
    ASSERT_TRUE(testing::loadDefinitionFile(systemFileSystem(), names, &definitions).ok());

    ReadOnlyFileSystem files(systemFileSystem());
    RecordCensus expected;
    ASSERT_TRUE(passRecords(definitions, Edition::kFlagQuoted, dataName, 0, files, &expected).ok());
    RecordCensus census;
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(tally.census(definitions, reads, linesAsRead, &census));
    expectSameCensus(census, expected);
    // Lines that do not make the definitions' record are no census.
    std::vector<int> other = reads;
    other.back() += 1;
    EXPECT_FALSE(tally.census(definitions, other, linesAsRead, &census));
    EXPECT_FALSE(tally.census(definitions, reads, linesAsRead + 1, &census));
  }
}

}  // namespace
}  // namespace harvel::checker

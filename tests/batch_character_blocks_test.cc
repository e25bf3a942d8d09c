// Reading by characters through the block path against the same reading
// record by record: random, seeded layouts over random lines of mixed
// letters (ASCII, letters of two, three and four bytes in UTF-8, a code
// page's bytes above 127), with now and then what the block path leaves to
// the general reading (control bytes among letters, C1 controls, malformed
// characters, long lines, every mix of CR and LF, short last records,
// records across the input block's end). Outputs, record counts, failures
// and the findings of the report must be the same, in the edition's output
// and in rows, on both kernel paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/character_blocks.h"
#include "batch/character_records.h"
#include "batch/row_output.h"
#include "batch/typed_columns.h"
#include "encoding/byte_table.h"
#include "extractor/record_loop.h"
#include "support/fake_file_system.h"
#include "support/field_rows.h"
#include "textio/files/text_file.h"
#include "types/field_type.h"

namespace harvel::batch {
namespace {

using ::harvel::testing::FieldSpec;

struct Written {
  Status status;
  std::string output;
  long records = 0;
  CharacterFindings findings;
};

Written writtenByCharacters(const BatchSettings& settings, const CharacterReading& reading, const std::string& data) {
  FakeFileSystem disk;
  disk.files["data"] = data;
  std::unique_ptr<TextInput> input;
  std::unique_ptr<TextOutput> output;
  EXPECT_TRUE(openInputFile(disk, "data", &input).ok());
  EXPECT_TRUE(openOutputFile(disk, "out", &output).ok());
  Written written;
  if (!input || !output) return written;
  auto record = std::make_unique<CharacterRecord>();
  written.status =
      writeRecordsByCharacters(settings, reading, *input, *output, *record, &written.records, &written.findings);
  EXPECT_TRUE(output->close().ok());
  written.output = disk.files["out"];
  return written;
}

const encoding::ByteTable& cp1252() {
  static const encoding::ByteTable table = [] {
    encoding::ByteTable made;
    std::string error;
    EXPECT_TRUE(encoding::buildByteTable("CP1252", &made, &error)) << error;
    return made;
  }();
  return table;
}

const encoding::ByteTable& cleaning() {
  static const encoding::ByteTable table = encoding::cleaningTable();
  return table;
}

std::vector<FieldSpec> randomLayout(std::mt19937& random) {
  auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  const int lines = 1 + pick(4);
  const int count = 1 + pick(12);
  static const float kCodes[] = {0, 0, 1, 2, 2, 3, 3, 3, 5, 6, 7, 8};
  std::vector<FieldSpec> fields;
  for (int i = 0; i < count; ++i) {
    FieldSpec field{};
    field.lineNo = static_cast<float>(pick(10) == 0 ? pick(lines + 2) : 1 + pick(lines));
    field.startCol = static_cast<float>(pick(8) == 0 ? 1 + pick(260) : 1 + pick(60));
    field.width = static_cast<float>(pick(8) == 0 ? pick(256) : pick(12) == 0 ? 0 : 1 + pick(40));
    field.sepCode = kCodes[pick(sizeof kCodes / sizeof kCodes[0])];
    field.quoteFlag = static_cast<float>(pick(2));
    fields.push_back(field);
  }
  const int last = pick(10);
  if (last < 6) fields.back().sepCode = 1;
  if (last == 6) fields.back() = FieldSpec{static_cast<float>(lines), 1, 0, 4};
  // Now and then a field that cannot be cut, which keeps a layout off the
  // block path.
  if (pick(30) == 0) fields[static_cast<std::size_t>(pick(count))].startCol = 0;
  return fields;
}

// Lines of mixed letters: mostly printable ASCII, letters past it at a
// density of its own for each file, and the odd byte the block path leaves
// to the general reading.
std::string randomData(std::mt19937& random, bool codePage) {
  auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  static const char kAscii[] = "abcdefghijklmnopqrstuvwxyz0123456789       ,\"\\./:";
  static const char* const kLetters[] = {"\xc3\x89", "\xc3\x9f", "\xc3\xb1", "\xd0\x96", "\xce\xbb",
                                         "\xe2\x82\xac", "\xe6\x9d\xb1", "\xe4\xba\xac", "\xf0\x9f\x98\x80"};
  // A tab, DEL, a C1 control, a stray continuation byte, a lead cut short,
  // an overlong form, a surrogate, past U+10FFFF, a lead that never leads,
  // an LF inside a line.
  static const char* const kOdd[] = {"\t", "\x7f", "\xc2\x85", "\x80", "\xe2\x82", "\xe0\x80\x80",
                                     "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0", "\n"};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\r\n\n", "\n\r", ""};
  const int density = pick(4) == 0 ? 0 : 1 + pick(30);  // letters in a hundred characters
  const int oddity = pick(3) == 0 ? 0 : 1 + pick(3);    // odd bytes in a thousand
  const int lines = pick(6) == 0 ? 3000 : pick(300);
  std::string data;
  for (int i = 0; i < lines; ++i) {
    const int length = pick(12) == 0 ? 200 + pick(400) : pick(120);
    for (int j = 0; j < length; ++j) {
      if (pick(1000) < oddity) {
        data += kOdd[pick(sizeof kOdd / sizeof kOdd[0])];
      } else if (pick(100) < density) {
        if (codePage) {
          data += static_cast<char>(128 + pick(128));
        } else {
          data += kLetters[pick(sizeof kLetters / sizeof kLetters[0])];
        }
      } else {
        data += kAscii[pick(sizeof kAscii - 1)];
      }
    }
    data += kEnds[pick(10) == 0 ? pick(9) : 0];
  }
  if (pick(20) == 0) data.insert(data.size() / 2, 1, '\x1a');  // the data ends there
  return data;
}

void expectSame(const Written& blocks, const Written& general) {
  EXPECT_EQ(blocks.status.code(), general.status.code());
  EXPECT_EQ(blocks.records, general.records);
  EXPECT_EQ(blocks.findings.unknown, general.findings.unknown);
  EXPECT_EQ(blocks.findings.firstUnknownAt, general.findings.firstUnknownAt);
  if (blocks.output == general.output) return;
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(blocks.output.begin(), blocks.output.end(), general.output.begin(), general.output.end()).first -
      blocks.output.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  FAIL() << "by blocks " << blocks.output.size() << " bytes, record by record " << general.output.size()
         << "; first difference at " << at << ":\n  by blocks      "
         << ::testing::PrintToString(blocks.output.substr(from, 80)) << "\n  record by record "
         << ::testing::PrintToString(general.output.substr(from, 80));
}

class CharacterBlocksTest : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!runsKernelPath(GetParam())) GTEST_SKIP() << "this processor has no AVX2";
  }
};

TEST_P(CharacterBlocksTest, ByBlocksAsRecordByRecord) {
  std::mt19937 random(20261221);
  int byBlocks = 0;
  constexpr int kJobs = 360;
  for (int job = 0; job < kJobs; ++job) {
    const std::vector<FieldSpec> fields = randomLayout(random);
    // UTF-8, a code page, the run's cleaning.
    const int encoding = job % 3;
    const std::string data = randomData(random, encoding != 0);
    FieldDefinitions definitions = ::harvel::testing::definitionsOf(fields);
    int marked = 0, used = 0;
    for (const FieldSpec& field : fields) {
      if (field.sepCode == 4) marked = std::max(marked, static_cast<int>(field.lineNo));
      used = std::max(used, static_cast<int>(field.lineNo));
      definitions.firstUsedLine = std::min(definitions.firstUsedLine, static_cast<std::int16_t>(field.lineNo));
    }
    definitions.linesPerRecord = static_cast<std::int16_t>(marked != 0 ? marked : used);
    const Edition edition = job % 2 == 0 ? Edition::kAutoQuoted : Edition::kFlagQuoted;
    const RecordLoopPlan loop = planRecordLoop(edition, definitions);
    const int output = job % 4;  // the edition's, CSV, CSV trimmed, JSON Lines
    const RowOutput rows = planRowOutput(edition, definitions, output == 3 ? RowFormat::kJsonLines : RowFormat::kCsv,
                                         {}, output == 2, true);
    BatchSettings settings;
    settings.edition = edition;
    settings.definitions = &definitions;
    settings.loopPlan = &loop;
    settings.rows = output == 0 ? nullptr : &rows;
    CharacterReading reading;
    reading.table = encoding == 0 ? nullptr : encoding == 1 ? &cp1252() : &cleaning();
    reading.path = GetParam();
    byBlocks += planLetterBlocks(settings, reading).usable;
    SCOPED_TRACE("job " + std::to_string(job) + ", " + std::to_string(fields.size()) + " fields, " +
                 std::to_string(data.size()) + " bytes, encoding " + std::to_string(encoding) + ", output " +
                 std::to_string(output));
    CharacterReading general = reading;
    general.byBlocks = false;
    expectSame(writtenByCharacters(settings, reading, data), writtenByCharacters(settings, general, data));
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(byBlocks, kJobs / 2);
}

// A layout of one line in the FlagQuoted edition's output.
struct OneLineLayout {
  explicit OneLineLayout(const std::vector<FieldSpec>& fields) : definitions(::harvel::testing::definitionsOf(fields)) {
    definitions.linesPerRecord = 1;
    definitions.firstUsedLine = 1;
    loop = planRecordLoop(Edition::kFlagQuoted, definitions);
    settings.definitions = &definitions;
    settings.loopPlan = &loop;
  }
  OneLineLayout(const OneLineLayout&) = delete;

  FieldDefinitions definitions;
  RecordLoopPlan loop;
  BatchSettings settings;
};

// The block path takes clean lines of letters whole and leaves a record it
// cannot read as the general reading would to that reading.
TEST_P(CharacterBlocksTest, PassTakesCleanLettersAndStopsAtWhatItLeaves) {
  const OneLineLayout layout({{1, 2, 3, 3, 1}, {1, 5, 4, 1, 0}});
  const BatchSettings& settings = layout.settings;
  const RecordLoopPlan& loop = layout.loop;
  struct Case {
    const char* name;
    const encoding::ByteTable* table;
    std::string bytes;
    long records;       // the pass takes
    std::string output; // of those records
  };
  const Case cases[] = {
      {"UTF-8 letters", nullptr, "xMÜLJOSÉ\r\n€東京😀abcd\r\n", 2, "\"MÜL\",JOSÉ\r\n\"東京😀\",abcd\r\n"},
      {"a tab among ASCII is a blank", nullptr, "x\tabcdef\r\n", 1, "\" ab\",cdef\r\n"},
      {"a tab among letters", nullptr, "xÉbZcdef\r\nx\tÉZcdef\r\n", 1, "\"ÉbZ\",cdef\r\n"},
      {"a malformed character", nullptr, "xabZcdef\r\nx\xc3(Zcdef\r\n", 1, "\"abZ\",cdef\r\n"},
      {"a C1 control", nullptr, "x\xc2\x85Zcdef\r\n", 0, ""},
      {"a last line with no end", nullptr, "xabZcdef\r\nxabZcd", 1, "\"abZ\",cdef\r\n"},
      {"cp1252 letters", &cp1252(), "xM\xdcLJOS\xc9\r\n", 1, "\"MÜL\",JOSÉ\r\n"},
      {"a tab in cp1252", &cp1252(), "x\tM\xdcJOS\xc9\r\n", 1, "\" MÜ\",JOSÉ\r\n"},
      {"a byte cp1252 leaves undefined", &cp1252(), "xM\xdcLJOSE\r\nx\x81zZJOSE\r\n", 2,
       "\"MÜL\",JOSE\r\n\"\xef\xbf\xbdzZ\",JOSE\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterReading reading;
    reading.table = c.table;
    const LetterBlockPlan plan = planLetterBlocks(settings, reading);
    ASSERT_TRUE(plan.usable);
    std::string input = c.bytes + std::string(kInputReadRoom, '\0');
    const BlockBytes bytes{input.data(), c.bytes.size(), true};
    std::vector<char> out(kLeastOutputRoom);
    std::atomic<std::size_t> made{0};
    const OutputRoom room{out.data(), out.size(), &made, 0};
    auto record = std::make_unique<CharacterRecord>();
    CharacterFindings findings;
    const BlockPass pass =
        writeEditionLetters(GetParam(), plan, loop.output, 1, bytes, room, LetterPassState{4, &findings, record.get()});
    EXPECT_EQ(pass.records, c.records);
    EXPECT_EQ(std::string(out.data(), pass.bytesWritten), c.output);
    EXPECT_EQ(made.load(), pass.bytesWritten);
    // Placed by its record in the file: the 4 before the pass, then the second.
    const bool undefined = c.bytes.find('\x81') != std::string::npos;
    EXPECT_EQ(findings.firstUnknownAt,
              undefined ? std::vector<std::string>{"record 6 line 1 column 2"} : std::vector<std::string>{});
  }
}

// The UTF-8 of a code point.
std::string utf8Of(char32_t point) {
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

// The pass over a block of UTF-8 lines, with room for all their output.
BlockPass utf8Pass(KernelPath path, const OneLineLayout& layout, const std::string& lines) {
  const LetterBlockPlan plan = planLetterBlocks(layout.settings, CharacterReading());
  EXPECT_TRUE(plan.usable);
  std::string input = lines + std::string(kInputReadRoom, '\0');
  std::vector<char> out(8 * lines.size() + kLeastOutputRoom);
  const OutputRoom room{out.data(), out.size(), nullptr, 0};
  auto record = std::make_unique<CharacterRecord>();
  CharacterFindings findings;
  return writeEditionLetters(path, plan, layout.loop.output, 1, BlockBytes{input.data(), lines.size(), true}, room,
                             LetterPassState{0, &findings, record.get()});
}

// Every character past U+009F, at every place in a window, goes the block
// path; a malformed character or a C1 control, which the general reading
// changes, never does: every pair of a byte past ASCII and the byte after
// it, and the third and fourth bytes a lead calls for missing or one too
// many.
TEST_P(CharacterBlocksTest, TakesEveryWellFormedCharacterAndNoMalformedOne) {
  const OneLineLayout layout({{1, 1, 90, 3, 0}, {1, 91, 9, 1, 0}});
  std::string wellFormed;
  long lines = 0;
  std::vector<char32_t> points;
  for (char32_t point = 0xA0; point < 0x110000; point += point < 0x10000 ? 1 : 97) {
    if (point < 0xD800 || point > 0xDFFF) points.push_back(point);
  }
  points.push_back(0x10FFFF);
  for (const char32_t point : points) {
    wellFormed += std::string(lines % 70, 'a') + utf8Of(point) + "b\r\n";
    ++lines;
  }
  EXPECT_EQ(utf8Pass(GetParam(), layout, wellFormed).records, lines);

  // Every byte past ASCII and every byte after it, a lead's later bytes
  // made continuation bytes: which are one character, by its code point.
  const auto codePoint = [](const std::string& bytes) -> long {
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t size = byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : 2;
    if (byte(0) < 0xC0 || byte(0) >= 0xF8 || (byte(1) & 0xC0) != 0x80) return -1;
    long point = byte(0) & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) point = point << 6 | (byte(i) & 0x3F);
    const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    return point < least[size] ? -1 : point;
  };
  std::vector<std::string> malformed;
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int second = 0; second < 0x100; ++second) {
      if (second == '\r' || second == '\n') continue;
      std::string bytes{static_cast<char>(lead), static_cast<char>(second)};
      if (lead >= 0xE0) bytes += '\x80';
      if (lead >= 0xF0) bytes += '\x80';
      const long point = codePoint(bytes);
      if (point < 0xA0 || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) malformed.push_back(bytes);
    }
  }
  for (const char32_t point : {char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F600}}) {
    const std::string whole = utf8Of(point);
    malformed.push_back(whole + "\x80");
    for (std::size_t cut = 1; cut < whole.size(); ++cut) malformed.push_back(whole.substr(0, cut));
  }
  std::string all;
  for (std::size_t i = 0; i < malformed.size(); ++i) {
    const std::string line = std::string(i % 70, 'a') + malformed[i] + "b\r\n";
    ASSERT_EQ(utf8Pass(GetParam(), layout, line).records, 0) << "bytes " << ::testing::PrintToString(malformed[i]);
    all += line;
  }
  // What the general reading makes of them, and of the letters.
  CharacterReading reading;
  reading.path = GetParam();
  CharacterReading general = reading;
  general.byBlocks = false;
  const std::string mixed = all + wellFormed.substr(0, 200000);
  expectSame(writtenByCharacters(layout.settings, reading, mixed), writtenByCharacters(layout.settings, general, mixed));
}

// A typed column keeps rows of letters to the general writer on the block
// path: the same rows, and the same account of their values, as record by
// record.
TEST_P(CharacterBlocksTest, TypedRowsOfLettersAsRecordByRecord) {
  types::FieldType count;
  count.kind = types::ValueKind::kInteger;
  count.sign = types::SignForm::kLeading;
  FieldDefinitions definitions = ::harvel::testing::definitionsOf({{1, 1, 6, 3}, {1, 7, 4, 1}});
  definitions.linesPerRecord = 1;
  definitions.firstUsedLine = 1;
  const std::string data = "MÜLLER  12\r\nJOSÉ,\"  -7\r\n東京    x9\r\n";
  for (const RowFormat format : {RowFormat::kCsv, RowFormat::kJsonLines}) {
    const TypedColumns columns = makeTypedColumns({types::FieldType(), count}, format == RowFormat::kJsonLines);
    const RowOutput rows = planRowOutput(Edition::kFlagQuoted, definitions, format, {}, false, true, columns.byColumn);
    const RecordLoopPlan loop = planRecordLoop(Edition::kFlagQuoted, definitions);
    BatchSettings settings;
    settings.definitions = &definitions;
    settings.loopPlan = &loop;
    settings.rows = &rows;
    CharacterReading reading;
    reading.path = GetParam();
    const LetterBlockPlan plan = planLetterBlocks(settings, reading);
    EXPECT_TRUE(plan.usable && !plan.cutRows.usable);
    CharacterReading general = reading;
    general.byBlocks = false;
    ValueTally byBlocks, recordByRecord;
    Written blocks, each;
    {
      TallyOnThisThread counting(&byBlocks, 2, &rows.names);
      blocks = writtenByCharacters(settings, reading, data);
    }
    {
      TallyOnThisThread counting(&recordByRecord, 2, &rows.names);
      each = writtenByCharacters(settings, general, data);
    }
    expectSame(blocks, each);
    EXPECT_NE(blocks.output.find("MÜLLER"), std::string::npos) << blocks.output;
    EXPECT_EQ(byBlocks.written, recordByRecord.written);
    EXPECT_EQ(byBlocks.invalid, recordByRecord.invalid);
    EXPECT_EQ(byBlocks.rejects, recordByRecord.rejects);
    EXPECT_EQ(byBlocks.invalidValues(), 1) << "x9 is no number";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CharacterBlocksTest, ::testing::Values(KernelPath::kPortable, KernelPath::kVector),
                         [](const ::testing::TestParamInfo<KernelPath>& info) {
                           return std::string(info.param == KernelPath::kVector ? "Vector" : "Portable");
                         });

}  // namespace
}  // namespace harvel::batch

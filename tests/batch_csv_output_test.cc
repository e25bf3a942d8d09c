// harvel-batch's CSV output record by record: the header and its number of
// columns, the rows the layout's line ends make (also a row that runs over
// records because the layout never ends it), --trim, and a value too long
// to keep whole, which is written as it grows.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "support/fake_file_system.h"
#include "support/field_rows.h"
#include "textio/files/failure_codes.h"
#include "textio/files/text_file.h"

namespace harvel::batch {
namespace {

// lineNo, startCol, width, sepCode
using Field = ::harvel::testing::FieldSpec;
using ::harvel::testing::definitionsOf;

struct Written {
  Status status;
  std::size_t columns = 0;
  std::string output;
};

// The CSV of `records` (each the lines of one record) with the default
// column names, or `names` when given.
Written csvOf(Edition edition, const std::vector<Field>& fields, const std::vector<std::vector<std::string>>& records,
              bool trim, const std::vector<std::string>* names = nullptr) {
  FakeFileSystem disk;
  const FieldDefinitions definitions = definitionsOf(fields);
  const CsvPlan plan = planCsv(edition, definitions);
  Written written;
  written.columns = plan.columns;
  std::unique_ptr<TextOutput> output;
  EXPECT_TRUE(openOutputFile(disk, "out.csv", &output).ok());
  if (!output) return written;
  CsvWriter writer(*output, plan, trim);
  written.status = writer.writeHeader(names != nullptr ? *names : defaultColumnNames(plan));
  auto buffer = std::make_unique<RecordBuffer>();
  for (const std::vector<std::string>& lines : records) {
    if (!written.status.ok()) break;
    for (std::size_t j = 0; j < lines.size(); ++j) buffer->line[j + 1] = lines[j];
    written.status = writer.writeRecord(*buffer);
  }
  if (written.status.ok()) written.status = writer.finish();
  EXPECT_TRUE(output->close().ok());
  written.output = disk.files["out.csv"];
  return written;
}

struct RowCase {
  const char* name;
  Edition edition;
  std::vector<Field> fields;
  std::vector<std::vector<std::string>> records;
  bool trim;
  std::size_t columns;
  const char* csv;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class CsvRowsTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(CsvRowsTest, HeaderAndRows) {
  const RowCase& c = GetParam();
  const Written written = csvOf(c.edition, c.fields, c.records, c.trim);
  ASSERT_TRUE(written.status.ok()) << written.status.code();
  EXPECT_EQ(written.columns, c.columns);
  EXPECT_EQ(written.output, c.csv);
}

constexpr Edition kFlag = Edition::kFlagQuoted;
constexpr Edition kAuto = Edition::kAutoQuoted;

INSTANTIATE_TEST_SUITE_P(
    Layouts, CsvRowsTest,
    ::testing::Values(
        RowCase{"CommaAndLineEnd", kFlag, {{1, 1, 3, 3}, {1, 4, 3, 1}}, {{"abcdef"}, {"ghijkl"}}, false, 2,
                "c1,c2\r\nabc,def\r\nghi,jkl\r\n"},
        RowCase{"NoRecordsGiveTheHeaderAlone", kFlag, {{1, 1, 3, 3}, {1, 4, 3, 1}}, {}, false, 2, "c1,c2\r\n"},
        // Two rows a record; the header names as many columns as the widest.
        RowCase{"LineEndInsideTheRecord", kAuto, {{1, 1, 2, 1}, {2, 1, 2, 3}, {2, 3, 2, 1}},
                {{"ab", "cdef"}, {"gh", "ijkl"}}, false, 2, "c1,c2\r\nab\r\ncd,ef\r\ngh\r\nij,kl\r\n"},
        // What follows the last line end begins the next record's first row,
        // and the data's end ends the last one.
        RowCase{"FieldsAfterTheLastLineEndJoinTheNextRecord", kFlag, {{1, 1, 2, 1}, {2, 1, 2, 3}},
                {{"ab", "cd"}, {"ef", "gh"}}, false, 2, "c1,c2\r\nab\r\ncd,ef\r\ngh,\r\n"},
        RowCase{"NoLineEndAtAllIsOneRowEndedAtTheDataEnd", kFlag, {{1, 1, 2, 3}}, {{"ab"}, {"cd"}}, false, 2,
                "c1,c2\r\nab,cd,\r\n"},
        RowCase{"NoLineEndAndNoComma", kAuto, {{1, 1, 2, 5}}, {{"ab"}, {"cd"}}, false, 1, "c1\r\nabcd\r\n"},
        // Separators that write neither a comma nor a line end stay inside
        // the value: a date stays one value.
        RowCase{"DateAndTimeJoinedBySeparators", kFlag,
                {{1, 1, 2, 7}, {1, 3, 2, 7}, {1, 5, 4, 3}, {1, 9, 2, 8}, {1, 11, 2, 1}}, {{"010220261230"}}, false, 2,
                "c1,c2\r\n01/02/2026,12:30\r\n"},
        RowCase{"CodeZeroIsABlankInFlagQuoted", kFlag, {{1, 1, 2, 0}, {1, 3, 2, 1}}, {{"abcd"}}, false, 1,
                "c1\r\nab cd\r\n"},
        RowCase{"CodeZeroIsACommaInAutoQuoted", kAuto, {{1, 1, 2, 0}, {1, 3, 2, 1}}, {{"abcd"}}, false, 2,
                "c1,c2\r\nab,cd\r\n"},
        RowCase{"FieldPastAShortLineIsEmpty", kFlag, {{1, 1, 3, 3}, {1, 10, 3, 3}, {1, 2, 1, 1}}, {{"abc"}}, false,
                3, "c1,c2,c3\r\nabc,,b\r\n"},
        RowCase{"BlanksKeptWithoutTrim", kFlag, {{1, 1, 5, 3}, {1, 6, 5, 1}}, {{" ab   cd  "}}, false, 2,
                "c1,c2\r\n ab  , cd  \r\n"},
        RowCase{"TrimDropsBlanksAroundValues", kFlag, {{1, 1, 5, 3}, {1, 6, 5, 1}}, {{" ab   c d "}}, true, 2,
                "c1,c2\r\nab,c d\r\n"},
        // A row of one empty value would be a blank line, which readers skip.
        RowCase{"EmptyOnlyValueIsQuoted", kFlag, {{1, 1, 3, 1}}, {{""}, {"x"}}, false, 1, "c1\r\n\"\"\r\nx\r\n"},
        RowCase{"BlankOnlyValueIsQuotedWhenTrimmed", kFlag, {{1, 1, 3, 1}}, {{"   "}}, true, 1,
                "c1\r\n\"\"\r\n"},
        RowCase{"BlankOnlyValueStaysWithoutTrim", kFlag, {{1, 1, 3, 1}}, {{"   "}}, false, 1, "c1\r\n   \r\n"},
        RowCase{"EmptyValuesBesideOthersStayEmpty", kFlag, {{1, 1, 3, 3}, {1, 4, 3, 1}}, {{"   x"}}, true, 2,
                "c1,c2\r\n,x\r\n"},
        RowCase{"ValueWithACommaOrQuoteIsQuoted", kFlag, {{1, 1, 3, 3}, {1, 4, 3, 1}}, {{"a,b\"c\""}}, false, 2,
                "c1,c2\r\n\"a,b\",\"\"\"c\"\"\"\r\n"}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(CsvHeaderTest, NamesFromALayoutTableAreWrittenAsValues) {
  const std::vector<std::string> names{" name ", "city, state", "say \"hi\""};
  const std::vector<Field> fields{{1, 1, 1, 3}, {1, 2, 1, 3}, {1, 3, 1, 1}};
  EXPECT_EQ(csvOf(kFlag, fields, {{"abc"}}, false, &names).output,
            " name ,\"city, state\",\"say \"\"hi\"\"\"\r\na,b,c\r\n");
  EXPECT_EQ(csvOf(kFlag, fields, {{"abc"}}, true, &names).output,
            "name,\"city, state\",\"say \"\"hi\"\"\"\r\na,b,c\r\n");
}

// A field that cannot be cut (start column 0) fails the record; the values
// before it are written, as the edition's output keeps them.
TEST(CsvFailureTest, ValuesBeforeAFailingFieldAreWritten) {
  const Written written = csvOf(kFlag, {{1, 1, 3, 3}, {1, 0, 2, 1}}, {{"abcdef"}, {"ghijkl"}}, false);
  EXPECT_EQ(written.status.code(), code::kArgumentOutOfRange);
  EXPECT_EQ(written.output, "c1,c2\r\nabc");
}

// A layout that never ends a value (code 2 joins every field) makes a value
// that grows with every record. Past a record or two it is written as it
// grows, in quotes: the bytes are those of the value kept whole, with its
// double quotes doubled and, with --trim, the blanks at its two ends gone
// however far apart the ends are.
TEST(CsvLongValueTest, AValueLongerThanManyRecordsIsWrittenAsItGrows) {
  std::vector<std::vector<std::string>> records;
  std::string value;
  // Blanks around each record's letters, and at the end a stretch of
  // blank records longer than a value is kept whole.
  for (int i = 0; i < 800; ++i) {
    std::string line = i < 400 ? "  " + std::string(200, static_cast<char>('a' + i % 26)) + "  " : std::string(255, ' ');
    if (i == 150) line[100] = '"';
    records.push_back({line});
    value += line;
  }
  std::string doubled;
  for (char c : value) doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
  for (bool trim : {false, true}) {
    SCOPED_TRACE(trim ? "trim" : "no trim");
    const Written written = csvOf(kFlag, {{1, 1, 255, 2}}, records, trim);
    ASSERT_TRUE(written.status.ok()) << written.status.code();
    const std::string inner = trim ? doubled.substr(2, doubled.find_last_not_of(' ') - 1) : doubled;
    EXPECT_TRUE(written.output == "c1\r\n\"" + inner + "\"\r\n")
        << "output of " << written.output.size() << " bytes, expected " << inner.size() + 8;
  }
}

// A long value of blanks only, trimmed, is one empty value, written as such.
TEST(CsvLongValueTest, ALongBlankValueTrimmedIsEmpty) {
  const std::vector<std::vector<std::string>> records(400, {std::string(255, ' ')});
  const Written written = csvOf(kFlag, {{1, 1, 255, 2}}, records, true);
  ASSERT_TRUE(written.status.ok()) << written.status.code();
  EXPECT_EQ(written.output, "c1\r\n\"\"\r\n");
}

// A long run of blanks inside a value the layout never ends, with --trim:
// the blanks are held back until a letter follows them, and each record
// costs its own bytes, not a new look over the whole run. 16 MB of blanks
// took minutes when the run was looked over again after every record; the
// limit leaves a hundred times the time it takes now.
TEST(CsvLongValueTest, ALongRunOfBlanksTrimmedCostsItsLength) {
  constexpr int kBlankRecords = 64 * 1024;
  std::vector<std::vector<std::string>> records;
  records.push_back({"  x" + std::string(252, ' ')});
  for (int i = 0; i < kBlankRecords; ++i) records.push_back({std::string(255, ' ')});
  records.push_back({"y  "});
  const auto start = std::chrono::steady_clock::now();
  const Written written = csvOf(kFlag, {{1, 1, 255, 2}}, records, true);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(written.status.ok()) << written.status.code();
  EXPECT_LT(took.count(), 20.0);
  std::string expected = "c1\r\n\"x";
  expected.append(252 + std::size_t{kBlankRecords} * 255, ' ');
  expected += "y\"\r\n";
  EXPECT_TRUE(written.output == expected) << "output of " << written.output.size() << " bytes";
}

}  // namespace
}  // namespace harvel::batch

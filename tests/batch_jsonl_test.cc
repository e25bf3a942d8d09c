// JSON Lines from harvel-batch's rows: the string escapes, the keys from the
// columns' names, rows of fewer or more values than names, --trim, a value
// too long to keep whole, a typed column's own writer, and rows of values
// given as text. Rows from a layout are written both by blocks and record
// by record, which must agree with what is expected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/jsonl_form.h"
#include "batch/row_output.h"
#include "batch/text_rows.h"
#include "support/fake_file_system.h"
#include "support/field_rows.h"
#include "textio/files/text_file.h"

namespace harvel::batch {
namespace {

using Field = ::harvel::testing::FieldSpec;

TEST(JsonEscapeTest, EveryByteAsAJsonStringHasIt) {
  struct Case {
    std::string text, json;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"plain text, 1/2", "plain text, 1/2"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\x00\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
      {"\x7f", "\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 as it is
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonEscaped(c.text, out);
    EXPECT_EQ(out, c.json) << "text of " << c.text.size() << " bytes";
  }
}

// The bytes of a file of `lines` through writeRows, which must be the same
// by blocks and record by record.
std::string jsonLinesOf(const std::vector<Field>& fields, int linesPerRecord, const std::string& data,
                        std::vector<std::string> names, bool trim,
                        std::vector<const ColumnValueWriter*> typed = {}) {
  FieldDefinitions definitions = ::harvel::testing::definitionsOf(fields);
  definitions.linesPerRecord = static_cast<std::int16_t>(linesPerRecord);
  definitions.firstUsedLine = 1;
  const RowOutput rows = planRowOutput(Edition::kAutoQuoted, definitions, RowFormat::kJsonLines, std::move(names),
                                       trim, true, std::move(typed));
  std::string outputs[2];
  for (bool byBlocks : {false, true}) {
    FakeFileSystem disk;
    disk.files["data"] = data;
    std::unique_ptr<TextInput> input;
    std::unique_ptr<TextOutput> output;
    EXPECT_TRUE(openInputFile(disk, "data", &input).ok());
    EXPECT_TRUE(openOutputFile(disk, "out", &output).ok());
    if (!input || !output) return "";
    auto buffer = std::make_unique<RecordBuffer>();
    long records = 0;
    EXPECT_TRUE(writeRows(*input, *output, definitions, rows, *buffer, &records, RowRoute{byBlocks}).ok());
    EXPECT_TRUE(output->close().ok());
    outputs[byBlocks] = disk.files["out"];
  }
  EXPECT_EQ(outputs[true], outputs[false]) << "by blocks, then record by record";
  return outputs[false];
}

struct RowsCase {
  const char* name;
  std::vector<Field> fields;
  int linesPerRecord;
  const char* data;
  std::vector<std::string> names;
  bool trim;
  const char* json;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class JsonLinesRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(JsonLinesRowsTest, ObjectsOfTheRows) {
  const RowsCase& c = GetParam();
  EXPECT_EQ(jsonLinesOf(c.fields, c.linesPerRecord, c.data, c.names, c.trim), c.json);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, JsonLinesRowsTest,
    ::testing::Values(
        RowsCase{"DefaultKeysAndEscapes", {{1, 1, 4, 3}, {1, 5, 4, 1}}, 1, "a\"b\\c,d \r\n1234 5 6\r\n", {}, false,
                 "{\"c1\":\"a\\\"b\\\\\",\"c2\":\"c,d \"}\n{\"c1\":\"1234\",\"c2\":\" 5 6\"}\n"},
        RowsCase{"KeysFromNamesEscapedAndTrimmed", {{1, 1, 2, 3}, {1, 3, 2, 1}}, 1, "abcd\r\n",
                 {" id ", "say \"x\""}, true, "{\"id\":\"ab\",\"say \\\"x\\\"\":\"cd\"}\n"},
        RowsCase{"TrimmedValuesAndAnEmptyOne", {{1, 1, 4, 3}, {1, 5, 4, 1}}, 1, "  a     \r\n", {}, true,
                 "{\"c1\":\"a\",\"c2\":\"\"}\n"},
        // Two rows a record: the first has one value, and its object one key.
        RowsCase{"RowsOfFewerValuesThanNames", {{1, 1, 2, 1}, {2, 1, 2, 3}, {2, 3, 2, 1}}, 2, "ab\r\ncdef\r\n", {},
                 false, "{\"c1\":\"ab\"}\n{\"c1\":\"cd\",\"c2\":\"ef\"}\n"},
        // A row the layout never ends runs over every record: its values past
        // the names take the keys cN.
        RowsCase{"ValuesPastTheNames", {{1, 1, 2, 3}}, 1, "ab\r\ncd\r\nef\r\n", {"first", "second"}, false,
                 "{\"first\":\"ab\",\"second\":\"cd\",\"c3\":\"ef\",\"c4\":\"\"}\n"},
        // Code 2 joins the fields into one value; code 7 keeps its slash.
        RowsCase{"JoinedFieldsAreOneValue", {{1, 1, 2, 2}, {1, 3, 2, 7}, {1, 5, 2, 1}}, 1, "ab\"dxy\r\n", {}, false,
                 "{\"c1\":\"ab\\\"d/xy\"}\n"}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

// A value that grows with every record (code 5 never ends it) is written as
// it grows, still one JSON string, its blanks at the ends dropped by --trim
// however far apart they are.
TEST(JsonLinesLongValueTest, AValueOfTheWholeDataIsOneString) {
  std::string data, value;
  for (int i = 0; i < 2000; ++i) {
    const std::string line = i == 0      ? "  \"a\\b"
                             : i < 1000 ? std::string(60, static_cast<char>('a' + i % 26))
                                        : std::string(60, ' ');
    data += line + "\r\n";
    value += line;
  }
  std::string inner;
  appendJsonEscaped(withoutEndBlanks(value), inner);
  EXPECT_TRUE(jsonLinesOf({{1, 1, 60, 5}}, 1, data, {"v"}, true) == "{\"v\":\"" + inner + "\"}\n");
}

// A column with a writer of its own: a number bare, nothing as null. Its
// writer sees the value trimmed; the other column stays a string.
class NumberOrNull final : public ColumnValueWriter {
 public:
  void write(std::string_view text, std::string& out) const override {
    out += text.empty() ? std::string_view("null") : text;
  }
  std::size_t mostBytes(std::size_t size) const override { return size < 4 ? 4 : size; }
};

TEST(JsonLinesTypedColumnTest, ATypedColumnIsWrittenByItsWriter) {
  const NumberOrNull number;
  EXPECT_EQ(jsonLinesOf({{1, 1, 3, 3}, {1, 4, 4, 1}}, 1, "ab  42\r\ncd    \r\n", {"name", "count"}, true,
                        {nullptr, &number}),
            "{\"name\":\"ab\",\"count\":42}\n{\"name\":\"cd\",\"count\":null}\n");
}

TEST(TextRowsTest, RowsOfValuesGivenAsText) {
  FakeFileSystem disk;
  const std::vector<std::string> names{"type", "name, first"};
  for (RowFormat format : {RowFormat::kCsv, RowFormat::kJsonLines}) {
    std::unique_ptr<TextOutput> output;
    ASSERT_TRUE(openOutputFile(disk, "out", &output).ok());
    const std::unique_ptr<RowForm> form = makeRowForm(format, names);
    TextRows rows(*output, *form, true);
    EXPECT_TRUE(rows.writeStart(names).ok());
    EXPECT_TRUE(rows.writeRow({"A", " Smith, J \"Jo\" "}).ok());
    EXPECT_TRUE(rows.writeRow({""}).ok());
    EXPECT_TRUE(output->close().ok());
    EXPECT_EQ(disk.files["out"], format == RowFormat::kCsv
                                     ? "type,\"name, first\"\r\nA,\"Smith, J \"\"Jo\"\"\"\r\n\"\"\r\n"
                                     : "{\"type\":\"A\",\"name, first\":\"Smith, J \\\"Jo\\\"\"}\n{\"type\":\"\"}\n");
  }
}

}  // namespace
}  // namespace harvel::batch

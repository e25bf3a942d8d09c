// The layout file: a file of every feature read into its model (types with
// their tests, parents, carried columns and continuations; skip rules), the
// same layout written and read back unchanged, and wrong files refused with
// the line at fault and what to write instead.
#include <gtest/gtest.h>

#include <string>

#include "layout_table/layout_form.h"
#include "layout_table/one_type_layout.h"
#include "record_types/file_layout.h"
#include "record_types/layout_file_reader.h"
#include "record_types/layout_file_writer.h"
#include "types/typed_value.h"

namespace harvel::record_types {
namespace {

// Positions here count from 1 and an end is inclusive. The layout holds one of each thing the
// tests below look up by index: types 0 to 3 are batch, entry_ppd, entry_ccd and addenda, and
// skips 0 to 2 are blank, heading and outside. Reordering the tables breaks those checks. The
// entry types both start with "6", so only the parent's class keeps them apart.
const char kBank[] = R"(count_from = 1
[[type]]
name = "batch"
when = { at = 1, equals = "5" }
fields = [
  { name = "company", start = 5, length = 16, label = "Company name" },
  { name = "class", start = 51, end = 53 },
]

[[type]]
name = "entry_ppd"
parent = "batch"
carry = ["company"]
when = [ { at = 1, equals = "6" }, { parent_field = "class", equals = "PPD" } ]
fields = [ { name = "amount", start = 30, length = 10, decimals = 2 } ]

[[type]]
name = "entry_ccd"
parent = "batch"
carry = ["company", "class"]
when = [ { at = 1, equals = "6" }, { parent_field = "class", one_of = ["CCD", "CTX"] } ]
fields = [ { name = "amount", start = 30, length = 10 }, { name = "id", line = 2, start = 1, length = 15 } ]

[[type]]
name = "addenda"
continues = "entry_ppd"
when = { prefix = "7" }
fields = [ { name = "amount", start = 2, length = 3 }, { name = "note", start = 5, length = 80 } ]

[[skip]]
name = "blank"
when = { blank = true }

[[skip]]
name = "heading"
page_break = { form_feed = true }
through = { at = 1, length = 3, class = "digits" }

[[skip]]
name = "outside"
section_start = { prefix = "BEGIN" }
section_end = { prefix = "END" }
)";

// Puts a type's row columns on one line for comparison, each followed by a space, so expected
// strings end in one too. Carried class from the parent's column 1 comes out as "class<1 ".
std::string columnsOf(const RecordType& type) {
  std::string text;
  for (const RowColumn& column : type.columns) {
    text += column.name;
    // A column of the type's own has a negative carriedFrom and gets no mark; index 0 is a real
    // parent column, hence >= and not >.
    if (column.carriedFrom >= 0) text += '<' + std::to_string(column.carriedFrom);
    text += ' ';
  }
  return text;
}

// A field's typed keys reach the values: the field's text read by the type
// the keys make, as --typed writes it ("-" missing, "!" not of its type).
struct KeyCase {
  // Goes into the field table of oneField as it stands, so it must be valid TOML key pairs without
  // a comma at the end.
  const char* keys;
  // Becomes a string_view by its terminating zero, so a packed or binary case holding a zero byte
  // would be cut short there.
  const char* text;
  const char* value;
};

// The two states without a usable value are answered first, so appendValueText is called just for
// a value that was read. The marks "-" and "!" let one table of strings cover values, missing
// fields and refusals alike.
std::string valueOf(const types::FieldType& type, std::string_view text) {
  const types::Value value = types::readValue(type, text);
  if (value.state == types::ValueState::kMissing) return "-";
  if (value.state == types::ValueState::kInvalid) return "!";
  std::string out;
  types::appendValueText(type.kind, value, out);
  return out;
}

// Builds the smallest layout that can carry the keys under test: one type, one field. Start and
// length only have to be accepted by the reader, since valueOf is handed the field's text directly
// and cuts nothing out of a line.
std::string oneField(const std::string& keys) {
  return "[[type]]\nname = \"r\"\nfields = [ { name = \"f\", start = 1, length = 8, " + keys + " } ]\n";
}

// Follows the bank layout through the reader: first the positions, then the links between types as
// indexes, then the skip rules, and last the tests it read, run against sample lines.
TEST(LayoutFileReader, ReadsEveryFeatureIntoTheModel) {
  FileLayout layout;
  std::string error;
  ASSERT_TRUE(readLayoutFile("bank.toml", kBank, &layout, &error)) << error;
  // An assertion that stops the test, because the lines after it index into the types.
  ASSERT_EQ(layout.types.size(), 4u);
  const RecordType& batch = layout.types[0];
  // Starts are kept from 0 whatever count_from says: 51 counted from 1 becomes 50.
  EXPECT_EQ(batch.fields[1].start, 50);
  // The field gave an end and no length. With both ends counted, 51 to 53 is 53 - 51 + 1 = 3
  // bytes.
  EXPECT_EQ(batch.fields[1].length, 3);
  EXPECT_EQ(batch.fields[0].label, "Company name");
  const RecordType& ccd = layout.types[2];
  EXPECT_EQ(ccd.parentIndex, 0);
  EXPECT_EQ(ccd.lines, 2);
  // Carried columns come before the type's own, in the order of carry. The number after "<" is the
  // column's place in the parent's row, not in this one.
  EXPECT_EQ(columnsOf(ccd), "company<0 class<1 amount id ");
  ASSERT_EQ(ccd.tests.size(), 2u);
  // A parent_field test is resolved to a place among the parent's columns: class is the second
  // column of batch, so 1.
  EXPECT_EQ(ccd.tests[1].parentValue, 1);
  // The one_of list is kept as given; one matching value is enough, as the CTX row below shows.
  EXPECT_EQ(ccd.tests[1].values, (std::vector<std::string>{"CCD", "CTX"}));
  // The continuation adds its text to the amount and a column of its own.
  EXPECT_EQ(columnsOf(layout.types[1]), "company<0 amount note ");
  // One target column for each field of the continuation, counted in the row of entry_ppd. Its
  // amount has the name of an existing column and goes to 1, after the carried company at 0; note
  // is new there and gets 2.
  EXPECT_EQ(layout.types[3].addsTo, (std::vector<int>{1, 2}));
  EXPECT_EQ(layout.types[3].continuesIndex, 1);
  ASSERT_EQ(layout.skips.size(), 3u);
  // The kind follows from the keys present: page_break makes a heading, section_start with
  // section_end makes an outside rule. Neither rule names its kind in the file.
  EXPECT_EQ(layout.skips[1].kind, SkipRule::Kind::kHeading);
  EXPECT_TRUE(layout.skips[1].through);
  EXPECT_EQ(layout.skips[2].kind, SkipRule::Kind::kOutside);
  // Four types, so the lines have to be told apart; the readings layout further down, with one
  // type and no skips, is the opposite case.
  EXPECT_FALSE(layout.singleRecord());

  // A parent's row is matched by position, not by name: parentValue 1 picks "CTX", which is in the
  // one_of list. The third value is not looked at by these tests.
  const std::vector<std::string> parent = {"ACME", "CTX", "12"};
  EXPECT_TRUE(passesAll(ccd.tests, "6 rest", &parent));
  // The parent still fits, but the line does not start with "6": each test has to pass, not just
  // one.
  EXPECT_FALSE(passesAll(ccd.tests, "5 rest", &parent));
  // The line's own test passes here, so the result hangs on the missing parent. A parent_field
  // test fails without a parent row and is not passed over.
  EXPECT_FALSE(passesAll(ccd.tests, "6 rest", nullptr));
}

// Covers a comment, a quoted string with an escape and a ''' string. The last refused file further
// down has the same kind of bytes outside quotes.
TEST(LayoutFileReader, TakesCharactersPastAsciiInQuotesAndComments) {
  FileLayout layout;
  std::string error;
  // The literals are split before the "e" on purpose: a hex escape in C++ takes every hex digit
  // that follows, so "\x9fe" would be read as one escape too large for a char.
  ASSERT_TRUE(readLayoutText("# Gr\xc3\xb6\xc3\x9f" "e\n[[type]]\nname = \"r\"\n"
                             "when = { prefix = \"\xc3\xa9\\\"\" }\n"
                             "fields = [ { name = \"Gr\xc3\xb6\xc3\x9f" "e\", start = 1, length = 2, label = '''\xc9\xbb''' } ]\n",
                             &layout, &error))
      << error;
  EXPECT_EQ(layout.types[0].fields[0].name, "Gr\xc3\xb6\xc3\x9f" "e");
  // The two bytes of the letter are kept as they are, while the escaped quote after them is
  // reduced to a plain quote.
  EXPECT_EQ(layout.types[0].tests[0].values[0], "\xc3\xa9\"");
  EXPECT_EQ(layout.types[0].fields[0].label, "\xc9\xbb");
}

// With count_from = 0 the numbers in the file are already the stored ones. The end stays
// inclusive, so 0 to 3 is 4 bytes, the same rule that made 51 to 53 three bytes.
TEST(LayoutFileReader, ZeroBasedPositions) {
  FileLayout layout;
  std::string error;
  ASSERT_TRUE(readLayoutText("count_from = 0\n[[type]]\nname = \"r\"\nwhen = { at = 0, equals = \"A\" }\n"
                             "fields = [ { name = \"x\", start = 0, end = 3 } ]\n",
                             &layout, &error))
      << error;
  EXPECT_EQ(layout.types[0].fields[0].start, 0);
  EXPECT_EQ(layout.types[0].fields[0].length, 4);
  EXPECT_EQ(layout.types[0].tests[0].start, 0);
}

// Every typed key written back reads as the same type.
// Every attribute of a field's type, as --typed and --sqlite read it.
void expectSameType(const types::FieldType& b, const types::FieldType& a, const std::string& where) {
  EXPECT_EQ(b.kind, a.kind) << where;
  EXPECT_EQ(b.decimals, a.decimals) << where;
  EXPECT_EQ(b.scale, a.scale) << where;
  EXPECT_EQ(b.sign, a.sign) << where;
  EXPECT_EQ(b.storage, a.storage) << where;
  EXPECT_EQ(b.binarySigned, a.binarySigned) << where;
  EXPECT_EQ(b.format, a.format) << where;
  EXPECT_EQ(b.pivotYear, a.pivotYear) << where;
  EXPECT_EQ(b.missing, a.missing) << where;
  EXPECT_EQ(b.trueCodes, a.trueCodes) << where;
  EXPECT_EQ(b.falseCodes, a.falseCodes) << where;
  // The loop below indexes both lists by the length of a's, so unequal sizes must stop here. The
  // assertion leaves only this helper; the calling test goes on.
  ASSERT_EQ(b.labels.size(), a.labels.size()) << where;
  for (std::size_t i = 0; i < a.labels.size(); ++i) {
    EXPECT_EQ(b.labels[i].code, a.labels[i].code) << where;
    EXPECT_EQ(b.labels[i].label, a.labels[i].label) << where;
  }
}

TEST(LayoutFileWriter, WritesTypedKeysBack) {
  // Each entry is a full set of keys for one field. The first is the densest: a negative scale, a
  // sign of two words, a list of missing codes and a label whose code itself contains quotes,
  // which the writer has to escape again.
  const char* keys[] = {
      "type = \"decimal\", decimals = 2, scale = -1, sign = \"leading zoned\", missing = [\"9999\", \"\"], "
      "labels = { 1 = \"One\", \"a \\\"b\\\"\" = \"Quoted\" }",
      "type = \"date\", format = \"YYMMDD\", pivot = 1930",
      "type = \"boolean\", true = [\"J\", \"1\"], false = [\"N\"]",
      "type = \"integer\", sign = \"none\"",
      "type = \"integer\", storage = \"unsigned binary\"",
      "type = \"decimal\", decimals = 1, storage = \"packed\"",
      "type = \"time\", format = \"HHMM\"",
  };
  for (const char* given : keys) {
    FileLayout first;
    std::string error;
    ASSERT_TRUE(readLayoutText(oneField(given), &first, &error)) << given << ": " << error;
    // The second argument must be the same in both formatLayoutFile calls, as the two texts are
    // compared whole.
    const std::string written = formatLayoutFile(first, "");
    FileLayout second;
    ASSERT_TRUE(readLayoutText(written, &second, &error)) << error << "\n" << written;
    // Writing what was just read must give the same text. That alone is not enough: a key the
    // writer leaves out is absent from both texts, and they still agree.
    EXPECT_EQ(formatLayoutFile(second, ""), written);
    // Closes that gap by comparing the type read back with the one made from the original keys.
    expectSameType(second.types[0].fields[0].valueType, first.types[0].fields[0].valueType, written);
  }
}

// A copybook's fields of every kind of number, written as a layout file,
// read back to the types the copybook gave them.
TEST(LayoutFileWriter, ACopybooksTypesReadBackTheSame) {
  // The level 88 lines give codes to the field above them and make no column, so the columns are 0
  // for ACCT-ID up to 11 for LEVEL. The checks at the end use these numbers; a field added in the
  // middle shifts them.
  const char kCopybook[] =
      "       01  ACCOUNT.\n"
      "           05  ACCT-ID      PIC 9(6).\n"
      "           05  NAME         PIC X(10).\n"
      "           05  BALANCE      PIC S9(7)V99.\n"
      "           05  FEE          PIC S9(3)V9 SIGN LEADING.\n"
      "           05  DELTA        PIC S9(4) SIGN TRAILING SEPARATE.\n"
      "           05  RATE         PIC SV999 SIGN LEADING SEPARATE.\n"
      "           05  PACKED-AMT   PIC S9(5)V99 COMP-3.\n"
      "           05  COUNTER      PIC S9(4) COMP.\n"
      "           05  SIZE-BYTES   PIC 9(9) BINARY.\n"
      "           05  THOUSANDS    PIC 9(3)PPP.\n"
      "           05  STATE        PIC X.\n"
      "               88  OPEN     VALUE 'O'.\n"
      "               88  CLOSED   VALUES 'C' 'X'.\n"
      "           05  LEVEL        PIC 9.\n"
      "               88  LOW      VALUE 1.\n";
  layout::Layout copybook;
  std::vector<std::string> notes;
  const layout::Outcome read =
      layout::readLayoutFile("account.cpy", kCopybook, layout::PositionBase::kFound, &copybook, &notes);
  ASSERT_TRUE(read.ok()) << read.message();
  // The copybook's layout is first turned into the FileLayout model, then written, so the
  // conversion, the writer and the reader all lie on the path under test.
  const std::string written = formatLayoutFile(layout::fileLayoutOf(copybook), "");
  FileLayout back;
  std::string error;
  ASSERT_TRUE(readLayoutText(written, &back, &error)) << error << "\n" << written;
  // The single 01 record becomes a single type.
  ASSERT_EQ(back.types.size(), 1u);
  const std::vector<FieldAttributes>& fields = back.types[0].fields;
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(fields.size(), copybook.columns.size()) << written;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].name, copybook.columns[i].name);
    // The column's name and the whole written file go into the failure message, since all fields
    // share this one check.
    expectSameType(fields[i].valueType, copybook.columns[i].valueType, copybook.columns[i].name + " in\n" + written);
  }
  // The copybook's kinds are all there to compare.
  EXPECT_EQ(copybook.columns[6].valueType.storage, types::Storage::kPacked);
  // From here the copybook's side is checked by itself. The loop above only shows that both sides
  // agree, which they would also do if the copybook reader had lost an attribute before anything
  // was written.
  EXPECT_EQ(copybook.columns[7].valueType.storage, types::Storage::kBinary);
  // SIZE-BYTES has no S in its picture, so its binary number is unsigned.
  EXPECT_FALSE(copybook.columns[8].valueType.binarySigned);
  // Three P's stand for three digits that are not stored: the bytes 123 mean 123000, a scale of 3.
  EXPECT_EQ(copybook.columns[9].valueType.scale, 3);
  // Two condition names but three codes: O for OPEN, then C and X, which share CLOSED.
  EXPECT_EQ(copybook.columns[10].valueType.labels.size(), 3u);
}

// The whole bank layout goes through the writer: types, parents, carried columns, the continuation
// and the skip rules, not just one field's keys.
TEST(LayoutFileWriter, WritesWhatReadsBackTheSame) {
  FileLayout first;
  std::string error;
  ASSERT_TRUE(readLayoutText(kBank, &first, &error)) << error;
  // A quote, a backslash and a tab in this argument must not spoil the file: the written text
  // still has to be read without an error.
  const std::string written = formatLayoutFile(first, "bank \"file\"\\ \t");
  FileLayout second;
  ASSERT_TRUE(readLayoutText(written, &second, &error)) << error << "\n" << written;
  EXPECT_EQ(formatLayoutFile(second, "bank \"file\"\\ \t"), written);
  ASSERT_EQ(second.types.size(), first.types.size());
  // Columns and line counts are worked out by the reader, partly from other types, so comparing
  // them shows that the links between types survived and not only the text.
  for (std::size_t i = 0; i < first.types.size(); ++i) {
    EXPECT_EQ(columnsOf(second.types[i]), columnsOf(first.types[i]));
    EXPECT_EQ(second.types[i].lines, first.types[i].lines);
  }
  EXPECT_EQ(tomlString("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");
}

// Two readings a day at a stride of 6, placed between the station and a
// trailing note; positions from 0.
const char kReadings[] = R"(count_from = 0
[[type]]
name = "day"
line_length = 30
fields = [
  { name = "station", start = 0, length = 3 },
  { group = "reading" },
  { name = "note", start = 15, length = 2 },
]

[[type.group]]
name = "reading"
occurs = 2
stride = 6
fields = [ { name = "value", start = 3, length = 4, type = "integer" }, { name = "flag", start = 8, length = 1 } ]
)";

// Lists the fields in their stored order, each with its start counted from 0, and ends with a
// space like columnsOf.
std::string fieldsOf(const RecordType& type) {
  std::string text;
  for (const FieldAttributes& field : type.fields) text += field.name + "@" + std::to_string(field.start) + " ";
  return text;
}

// A group is unrolled into ordinary fields when the file is read, and the type also keeps a record
// of the group, which says which of its fields came from it.
TEST(LayoutFileReader, RepeatedGroupIsItsOccurrencesWhereItIsPlaced) {
  FileLayout layout;
  std::string error;
  ASSERT_TRUE(readLayoutText(kReadings, &layout, &error)) << error;
  const RecordType& type = layout.types[0];
  // Names get the occurrence's number and starts move by the stride: value 3 + 6 = 9, flag 8 + 6 =
  // 14. The order is by occurrence, not by field, and note follows because the group's place is
  // before it.
  EXPECT_EQ(fieldsOf(type), "station@0 value_1@3 flag_1@8 value_2@9 flag_2@14 note@15 ");
  // Field 3 is value_2, so the type given once in the group reaches the later occurrences as well.
  EXPECT_EQ(type.fields[3].valueType.kind, types::ValueKind::kInteger);
  ASSERT_EQ(type.groups.size(), 1u);
  const RepeatedGroup& group = type.groups[0];
  EXPECT_EQ(group.name, "reading");
  // An index into the type's fields: the group begins after station. With 2 fields in each of 2
  // occurrences it covers fields 1 to 4.
  EXPECT_EQ(group.first, 1u);
  EXPECT_EQ(group.each, 2u);
  EXPECT_EQ(group.occurs, 2);
  EXPECT_EQ(group.stride, 6);
  // The names as the file gave them, without numbers; the writer needs them to put the group back.
  EXPECT_EQ(group.names, (std::vector<std::string>{"value", "flag"}));
  // One type without tests and no skip rules: there is nothing to tell apart.
  EXPECT_TRUE(layout.singleRecord());

  // Without a place of its own the group comes after every field.
  std::string unplaced = kReadings;
  unplaced.erase(unplaced.find("  { group = \"reading\" },\n"), 26);
  // The layout still holds the first reading. The second has to replace it, since types[0] is
  // expected to show the new order.
  ASSERT_TRUE(readLayoutText(unplaced, &layout, &error)) << error;
  EXPECT_EQ(fieldsOf(layout.types[0]), "station@0 note@15 value_1@3 flag_1@8 value_2@9 flag_2@14 ");
  // Now station and note come first, so the group begins at 2. The byte positions are unchanged:
  // the place in fields decides the order of columns, not where the bytes are.
  EXPECT_EQ(layout.types[0].groups[0].first, 2u);
}

TEST(LayoutFileWriter, WritesAGroupOnceWhereItStands) {
  FileLayout first;
  std::string error;
  ASSERT_TRUE(readLayoutText(kReadings, &first, &error)) << error;
  const std::string written = formatLayoutFile(first, "");
  // Searching for both lines as one text proves the place: the group's line directly before note,
  // as in the source.
  EXPECT_NE(written.find("  { group = \"reading\" },\n  { name = \"note\""), std::string::npos) << written;
  // The unrolled names must not come out, or the group would be written as plain fields and lost
  // as a group on the next reading.
  EXPECT_EQ(written.find("value_1"), std::string::npos) << written;
  FileLayout second;
  ASSERT_TRUE(readLayoutText(written, &second, &error)) << error << "\n" << written;
  EXPECT_EQ(fieldsOf(second.types[0]), fieldsOf(first.types[0]));
  EXPECT_EQ(second.types[0].groups[0].names, first.types[0].groups[0].names);
  EXPECT_EQ(formatLayoutFile(second, ""), written);
}

// The content is tried against the name: a layout file called .txt is still recognised, and the
// name settles it when the content has no [[type]] table.
TEST(LayoutFileReader, FindsTheFormFromContentOrName) {
  using layout::LayoutForm;
  EXPECT_EQ(layout::findLayoutForm(kBank, "bank.txt"), LayoutForm::kLayoutFile);
  // A table header that mentions input is no SAS statement here.
  EXPECT_EQ(layout::findLayoutForm("# input\n[[type]]\nname = \"input\"\n", "x"), LayoutForm::kLayoutFile);
  // A lone key says too little, so the .toml ending decides.
  EXPECT_EQ(layout::findLayoutForm("name = 1\n", "x.toml"), LayoutForm::kLayoutFile);
  EXPECT_EQ(layout::findLayoutForm("Variable,Start,End\nA,1,2\n", "x.csv"), LayoutForm::kTable);
}

TEST(LayoutFileReader, TypedKeysMakeTheFieldsType) {
  // A few worked rows. In zoned "0012J" the J is the digit 1 with a minus: 00121 with 2 decimals
  // is -1.21. Packed 12 34 5D holds the digits 12345 and a minus in the last half byte. The bytes
  // FF FE are -2 signed and 65534 unsigned, high byte first. A pivot is the first of the hundred
  // years that two digits can mean: from 1960, year 59 is 2059. Day 060 of 2024 is 31 + 29,
  // February 29. The boolean's own codes replace the usual ones, so Y is then refused.
  const KeyCase cases[] = {
      {"type = \"text\"", "  a b ", "  a b "},
      {"type = \"integer\"", "00012", "12"},
      {"type = \"decimal\", decimals = 2", "0012345", "123.45"},
      {"decimals = 2", "0012345", "123.45"},  // decimals alone make a decimal
      {"type = \"decimal\", scale = 2", "123", "12300"},
      {"type = \"decimal\", scale = -3", "5", "0.005"},
      {"type = \"integer\", sign = \"trailing\"", "123-", "-123"},
      {"type = \"integer\", sign = \"leading separate\"", "-0012", "-12"},
      {"type = \"integer\", sign = \"leading separate\"", "0012", "!"},
      {"type = \"integer\", sign = \"trailing separate\"", "0012+", "12"},
      {"type = \"decimal\", decimals = 2, sign = \"zoned\"", "0012J", "-1.21"},
      {"type = \"integer\", sign = \"leading zoned\"", "A23", "123"},
      {"type = \"integer\", sign = \"none\"", "-12", "!"},
      {"type = \"decimal\", decimals = 2, storage = \"packed\"", "\x12\x34\x5D", "-123.45"},
      {"type = \"integer\", storage = \"binary\"", "\xFF\xFE", "-2"},
      {"type = \"integer\", storage = \"unsigned binary\"", "\xFF\xFE", "65534"},
      {"type = \"date\"", "20240229", "2024-02-29"},
      {"type = \"date\", format = \"YYMMDD\"", "490102", "2049-01-02"},
      {"type = \"date\", format = \"YYMMDD\", pivot = 1900", "490102", "1949-01-02"},
      {"type = \"date\", format = \"MM/DD/YY\", pivot = 1960", "02/28/59", "2059-02-28"},
      {"type = \"date\", format = \"YYDDD\"", "24060", "2024-02-29"},
      {"type = \"time\", format = \"HH:MM\"", "23:59", "23:59:00"},
      {"type = \"integer\", missing = [\"-9999\", \"999\"]", " 999 ", "-"},
      {"type = \"integer\", missing = [\"-9999\", \"999\"]", "998", "998"},
      {"type = \"text\", missing = [\"\"]", "   ", "-"},
      {"type = \"boolean\"", "Y", "true"},
      {"type = \"boolean\", true = [\"J\"], false = [\"N\"]", "J", "true"},
      {"type = \"boolean\", true = [\"J\"], false = [\"N\"]", "Y", "!"},
  };
  for (const KeyCase& c : cases) {
    FileLayout layout;
    std::string error;
    ASSERT_TRUE(readLayoutText(oneField(c.keys), &layout, &error)) << c.keys << ": " << error;
    // The keys and the text are both in the message, as several rows share the same keys or the
    // same text.
    EXPECT_EQ(valueOf(layout.types[0].fields[0].valueType, c.text), c.value) << c.keys << " '" << c.text << "'";
  }
}

// The codes are given as 2, 1, -9, which is no sorted order, so a reader that kept them in a
// sorted map would fail here.
TEST(LayoutFileReader, LabelsAreKeptInTheirOrder) {
  FileLayout layout;
  std::string error;
  ASSERT_TRUE(readLayoutText(oneField("type = \"integer\", labels = { 2 = \"Female\", 1 = \"Male\", \"-9\" = "
                                      "\"Refused\" }"),
                             &layout, &error))
      << error;
  const std::vector<types::ValueLabel>& labels = layout.types[0].fields[0].valueType.labels;
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].code + "=" + labels[0].label, "2=Female");
  EXPECT_EQ(labels[1].code + "=" + labels[1].label, "1=Male");
  EXPECT_EQ(labels[2].code + "=" + labels[2].label, "-9=Refused");
  // Labels are kept for the schema: the value is the code.
  EXPECT_EQ(valueOf(layout.types[0].fields[0].valueType, "2"), "2");
}

// The carried columns keep their parent's types; a type's own are its fields'.
TEST(LayoutFileReader, RowColumnsHaveTheirFieldsTypes) {
  FileLayout layout;
  std::string error;
  // The type d has no tests of its own. One such type is accepted; two are refused, as a case
  // further down shows.
  ASSERT_TRUE(readLayoutText("[[type]]\nname = \"h\"\nwhen = { prefix = \"H\" }\n"
                             "fields = [ { name = \"day\", start = 2, length = 8, type = \"date\" } ]\n"
                             "[[type]]\nname = \"d\"\nparent = \"h\"\ncarry = [\"day\"]\n"
                             "fields = [ { name = \"n\", start = 2, length = 3, type = \"integer\" },"
                             " { name = \"t\", start = 5, length = 3 } ]\n",
                             &layout, &error))
      << error;
  const RecordType& detail = layout.types[1];
  ASSERT_EQ(detail.columns.size(), 3u);
  // Column 0 is day, carried from h: its date type comes along although d never mentions it.
  EXPECT_EQ(detail.columns[0].type.kind, types::ValueKind::kDate);
  EXPECT_EQ(detail.columns[1].type.kind, types::ValueKind::kInteger);
  // The field t has no type key, and that makes it text.
  EXPECT_EQ(detail.columns[2].type.kind, types::ValueKind::kText);
}

struct Bad {
  // A std::string and not a pointer, because many cases are put together from pieces.
  std::string text;
  // Only a part of the message, searched for anywhere in it, so a case can leave out wording it
  // doesn't care about.
  const char* words;  // what the message says, after "f.toml:LINE: "
  // Counted from 1 in the text of the case. For a fault of a whole type or group it is the line of
  // its [[ ]] header.
  int line;
};

// Exactly one line long, so adding it to a case moves the following lines by one. Its field takes
// bytes 1 and 2, and the group cases start at byte 3 to keep clear of it.
const char kField[] = "fields = [ { name = \"a\", start = 1, length = 2 } ]\n";

TEST(LayoutFileReader, RefusesWrongFilesNamingTheLine) {
  // Two literals can't be joined with +, so the field line is made a std::string once.
  const std::string field = kField;
  const Bad cases[] = {
      {"[[type]\n", "not TOML", 1},
      {"[[type]]\nname = \"r\"\n\nfields = [ { name = \"a\", start = 1, lenght = 2 } ]\n",
       "unknown key \"lenght\" in a field; the keys there are name, start, length, end, line", 4},
      {"colour = 1\n", "unknown key \"colour\" in the layout file", 1},
      {"[[type]]\nname = \"r\"\nwhen = { at = 1, equal = \"x\" }\n" + field, "unknown key \"equal\" in a test", 3},
      {"[[type]]\nname = \"r\"\nfields = [ { name = \"a\", start = \"1\", length = 2 } ]\n",
       "start is a text in quotes; write a whole number", 3},
      {"[[type]]\nname = \"r\"\nfields = [ { name = \"a\", start = 1 } ]\n", "neither length nor end", 3},
      {"[[type]]\nname = \"r\"\nfields = [ { name = \"a\", start = 0, length = 1 } ]\n", "out of range; write 1 to", 3},
      {"[[type]]\nname = \"a\"\nwhen = { at = 1, equals = \"H\" }\n" + field + "[[type]]\nname = \"b\"\n" +
           "when = [ { at = 1, equals = \"H\" }, { at = 2, class = \"digits\" } ]\n" + field,
       "the types a and b can never be told apart", 5},
      {"[[type]]\nname = \"a\"\n" + field + "[[type]]\nname = \"b\"\n" + field, "both have no tests", 4},
      {"[[type]]\nname = \"a\"\nparent = \"b\"\nwhen = { prefix = \"A\" }\n" + field + "[[type]]\nname = \"b\"\n" +
           "parent = \"a\"\nwhen = { prefix = \"B\" }\n" + field,
       "the parents go round in a loop (a -> b -> a)", 1},
      {"[[type]]\nname = \"a\"\nparent = \"x\"\n" + field, "names the parent x, which no type is", 1},
      {"[[type]]\nname = \"a\"\nline_length = 10\n\nfields = [ { name = \"a\", start = 5, length = 7 } ]\n",
       "ends past the line, which is 10 bytes long (line_length); shorten the field or write line_length = 11", 5},
      {"[[type]]\nname = \"a\"\nlines = 1\nfields = [ { name = \"a\", line = 2, start = 1, length = 7 } ]\n",
       "past the 1 lines of the type a; write lines = 2", 4},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 4 },\n"
       "  { name = \"b\", start = 3, length = 2 } ]\n",
       "overlap", 4},
      {"[[type]]\nname = \"a b\"\n" + field, "write letters, digits", 1},
      {"[[type]]\nname = \"p\"\nwhen = { prefix = \"P\" }\n" + field +
           "[[type]]\nname = \"c\"\nparent = \"p\"\ncarry = [\"zz\"]\n" + field,
       "carries zz, which its parent p does not have; its columns are a", 5},
      {"[[type]]\nname = \"a\"\nwhen = { at = 1, equals = \"x\", prefix = \"y\" }\n" + field,
       "more than one thing to look for", 3},
      {"[[skip]]\nname = \"h\"\npage_break = { form_feed = true }\n[[type]]\nname = \"a\"\n" + field,
       "needs one end: until = TEST", 1},
      // The typed keys: a wrong value names its line and what to write.
      {"[[type]]\nname = \"a\"\n\nfields = [ { name = \"a\", start = 1, length = 2, type = \"char\" } ]\n",
       "type = \"char\" is no type; write text, integer, decimal, date, time or boolean", 4},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"integer\", sign = \"left\" } ]\n",
       "sign = \"left\" is no place of a sign; write none, leading, trailing", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, sign = \"trailing\" } ]\n",
       "the field a: decimals, scale and sign belong to numbers, and this field is text", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"integer\", decimals = 2 } ]\n",
       "the field a: an integer has no digits after the point: make it a decimal", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"date\", format = \"YYYYQQ\" } ]\n",
       "the field a: ", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"integer\", format = \"YYMMDD\" } ]\n",
       "a format belongs to a date or a time", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, storage = \"zoned\" } ]\n",
       "storage = \"zoned\" is no way of keeping digits; write digits, packed, binary or unsigned binary", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, decimals = 19 } ]\n",
       "decimals = 19 is out of range; write 0 to 18", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"date\", pivot = 0 } ]\n",
       "pivot = 0 is out of range; write 1 to 9900", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, missing = \"9\" } ]\n",
       "missing is a text in quotes; write a list of texts", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, missing = [9] } ]\n",
       "missing's item is a whole number; write a text in quotes", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, labels = [\"x\"] } ]\n",
       "labels is a list [ ... ]; write a table of codes and their labels", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, labels = { 1 = 2 } } ]\n",
       "labels's label of 1 is a whole number; write a text in quotes", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"boolean\", true = [] } ]\n",
       "true = [] gives no code", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"boolean\", true = [\"Y\"], "
       "false = [\"Y\"] } ]\n",
       "the code 'Y' is both true and false", 3},
      {"[[type]]\nname = \"a\"\nfields = [ { name = \"a\", start = 1, length = 2, type = \"integer\", true = [\"Y\"] } ]\n",
       "true and false codes belong to a boolean", 3},
      // Repeated groups.
      {"[[type]]\nname = \"a\"\n" + field + "[[type.group]]\nname = \"g\"\noccurs = 3\nstride = 2\n" +
           "fields = [ { name = \"v\", start = 3, length = 3 } ]\n",
       "the group g's fields take bytes 3 to 5, 3 bytes, more than its stride of 2: each occurrence would overlap the "
       "next; write stride = 3 or more", 4},
      {"[[type]]\nname = \"a\"\nline_length = 20\n" + field + "[[type.group]]\nname = \"g\"\noccurs = 4\n" +
           "stride = 5\nfields = [ { name = \"v\", start = 3, length = 5 } ]\n",
       "the group g's 4th occurrence ends at byte 22, past the line, which is 20 bytes long (line_length); write "
       "occurs = 3, or a smaller stride, or line_length = 22", 5},
      {"[[type]]\nname = \"a\"\n" + field + "[[type.group]]\nname = \"g\"\nstride = 5\n" +
           "fields = [ { name = \"v\", start = 3, length = 5 } ]\n",
       "the group g does not say how often it repeats; write occurs = N", 4},
      {"[[type]]\nname = \"a\"\nlines = 2\n" + field + "[[type.group]]\nname = \"g\"\noccurs = 2\nstride = 9\n" +
           "fields = [ { name = \"v\", start = 3, length = 5 }, { name = \"w\", line = 2, start = 1, length = 1 } ]\n",
       "a group repeats along one line of the record", 5},
      {std::string("[[type]]\nname = \"a\"\nfields = [ { group = \"h\" } ]\n[[type.group]]\nname = \"g\"\noccurs = 2\n") +
           "stride = 5\nfields = [ { name = \"v\", start = 3, length = 5 } ]\n",
       "place the group h, which no [[type.group]] of the type names", 1},
      {"[[type]]\nname = \"a\"\n" + field + "[[type.group]]\nname = \"g\"\ntimes = 2\n",
       "unknown key \"times\" in a [[type.group]]; the keys there are name, occurs, stride, fields", 6},
      // A byte past ASCII outside quotes is refused before the parser sees it.
      {"# \xc3\xa9\n[[type]]\nname = \"a\"\nwhen = { prefix = '''\xc9\xbb''' }\n\xc9\xbb,\n" + field,
       "a character past ASCII outside quotes", 5},
  };
  // Each case gets a new layout and error, so nothing left by one refusal can satisfy the next.
  // The expectations don't stop the loop: one run reports all the cases that fail.
  for (const Bad& bad : cases) {
    FileLayout layout;
    std::string error;
    EXPECT_FALSE(readLayoutFile("f.toml", bad.text, &layout, &error)) << bad.text;
    const std::string place = "f.toml:" + std::to_string(bad.line) + ": ";
    // Compares the beginning only, and an empty error simply gives an empty text that differs.
    EXPECT_EQ(error.substr(0, place.size()), place) << error;
    EXPECT_NE(error.find(bad.words), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace harvel::record_types

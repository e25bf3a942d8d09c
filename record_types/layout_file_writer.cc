/*
 * Builds the text of a layout file by appending to one string from top to bottom, checking nothing
 * on the way. formatLayoutFile writes the types and then the skip rules, in the order the layout
 * holds them; the helpers each return a finished piece for a test, a list of names or a field.
 * Text taken from the layout passes through tomlString, so a quote inside a name cannot end its
 * string early.
 */
#include "record_types/layout_file_writer.h"

#include <algorithm>

namespace harvel::record_types {
namespace {

std::string number(long long value) { return std::to_string(value); }

// Gives an inline table on one line. The parent_field and at parts can end in a comma because a
// key for the kind follows them: kEquals at start 0 with the one value 6 gives { at = 1, equals =
// "6" }.
std::string testText(const LineTest& test) {
  std::string text = "{ ";
  if (!test.parentField.empty()) text += "parent_field = " + tomlString(test.parentField) + ", ";
  const bool placed = test.kind == LineTest::Kind::kEquals || test.kind == LineTest::Kind::kClass;
  if (placed) text += "at = " + number(test.start + 1) + ", ";
  switch (test.kind) {
    case LineTest::Kind::kEquals:
      if (test.values.size() == 1) {
        text += "equals = " + tomlString(test.values[0]);
      } else {
        text += "one_of = [";
        for (std::size_t i = 0; i < test.values.size(); ++i) text += (i > 0 ? ", " : "") + tomlString(test.values[i]);
        text += "]";
      }
      break;
    case LineTest::Kind::kPrefix: text += "prefix = " + tomlString(test.values[0]); break;
    case LineTest::Kind::kClass:
      text += "length = " + number(test.length) + ", class = " + tomlString(byteClassName(test.byteClass));
      break;
    case LineTest::Kind::kBlank: text += "blank = true"; break;
    case LineTest::Kind::kFormFeed: text += "form_feed = true"; break;
  }
  return text + " }";
}

std::string testsText(const std::vector<LineTest>& tests) {
  if (tests.size() == 1) return testText(tests[0]);
  std::string text = "[";
  for (std::size_t i = 0; i < tests.size(); ++i) text += (i > 0 ? ", " : "") + testText(tests[i]);
  return text + "]";
}

std::string namesText(const std::vector<std::string>& names) {
  std::string text = "[";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + tomlString(names[i]);
  return text + "]";
}

// Only start is shifted, since line is already written as held: start 29 with length 10 becomes
// start = 30, length = 10. The comma after the closing brace is allowed because fields is an
// array.
std::string fieldText(const FieldAttributes& field, bool lineNeeded) {
  std::string text = "  { name = " + tomlString(field.name);
  if (lineNeeded) text += ", line = " + number(field.line);
  text += ", start = " + number(field.start + 1) + ", length = " + number(field.length);
  for (const FieldKey& key : extraFieldKeys()) {
    // extraFieldKeys sets which further attributes are written and in what order; one without a
    // value for this field is left out.
    const std::optional<KeyValue> value = key.get(field);
    if (!value) continue;
    text += std::string(", ") + key.name + " = ";
    switch (value->kind) {
      case KeyValue::Kind::kText: text += tomlString(value->text); break;
      case KeyValue::Kind::kInteger: text += number(value->integer); break;
      case KeyValue::Kind::kBoolean: text += value->boolean ? "true" : "false"; break;
      case KeyValue::Kind::kTexts: text += namesText(value->texts); break;
      case KeyValue::Kind::kLabels:
        text += "{ ";
        for (std::size_t i = 0; i < value->labels.size(); ++i) {
          text += (i > 0 ? ", " : "") + tomlString(value->labels[i].code) + " = " + tomlString(value->labels[i].label);
        }
        text += " }";
        break;
    }
  }
  return text + " },\n";
}

}  // namespace

std::string tomlString(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // below 0x20. As unsigned they reach the last branch unchanged, which keeps UTF-8 text whole.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string formatLayoutFile(const FileLayout& layout, std::string_view comment) {
  std::string text;
  if (!comment.empty()) text += "# " + std::string(comment) + "\n";
  text += "# Positions count from 1; end = N may stand for length, its last byte.\n";
  for (const RecordType& type : layout.types) {
    text += "\n[[type]]\nname = " + tomlString(type.name) + "\n";
    if (!type.tests.empty()) text += "when = " + testsText(type.tests) + "\n";
    if (!type.continues.empty()) text += "continues = " + tomlString(type.continues) + "\n";
    if (!type.parent.empty()) text += "parent = " + tomlString(type.parent) + "\n";
    if (!type.carry.empty()) text += "carry = " + namesText(type.carry) + "\n";
    int lastLine = 1;
    for (const FieldAttributes& field : type.fields) lastLine = std::max(lastLine, field.line);
    if (type.lines > lastLine) text += "lines = " + number(type.lines) + "\n";
    if (type.lineLength > 0) text += "line_length = " + number(type.lineLength) + "\n";
    text += "fields = [\n";
    // A group's occurrences are written once, as its first one under its
    // fields' own names, in a table of its own.
    std::size_t next = 0;
    // The type's fields hold every occurrence one after another. With first 2, occurs 3 and each
    // 2, fields 0 and 1 are written, then the group's marker, and next jumps to 8, past all six.
    // This relies on the groups standing in order of first.
    for (const RepeatedGroup& group : type.groups) {
      for (; next < group.first; ++next) text += fieldText(type.fields[next], type.lines > 1);
      text += "  { group = " + tomlString(group.name) + " },\n";
      next = group.first + group.occurs * group.each;
    }
    for (; next < type.fields.size(); ++next) text += fieldText(type.fields[next], type.lines > 1);
    text += "]\n";
    // These tables come after the type's own keys, since a key written below [[type.group]] would
    // belong to the group.
    for (const RepeatedGroup& group : type.groups) {
      text += "\n[[type.group]]\nname = " + tomlString(group.name) + "\noccurs = " + number(group.occurs) +
              "\nstride = " + number(group.stride) + "\nfields = [\n";
      for (std::size_t j = 0; j < group.each; ++j) {
        FieldAttributes field = type.fields[group.first + j];
        field.name = group.names[j];
        text += fieldText(field, type.lines > 1);
      }
      text += "]\n";
    }
  }
  for (const SkipRule& rule : layout.skips) {
    text += "\n[[skip]]\nname = " + tomlString(rule.name) + "\n";
    switch (rule.kind) {
      case SkipRule::Kind::kLine: text += "when = " + testsText(rule.when) + "\n"; break;
      case SkipRule::Kind::kHeading:
        text += "page_break = " + testsText(rule.when) + "\n" + (rule.through ? "through = " : "until = ") +
                testsText(rule.until) + "\n";
        break;
      case SkipRule::Kind::kOutside:
        text += "section_start = " + testsText(rule.when) + "\nsection_end = " + testsText(rule.until) + "\n";
        break;
    }
  }
  return text;
}

}  // namespace harvel::record_types

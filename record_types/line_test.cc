#include "record_types/line_test.h"

#include <algorithm>

namespace harvel::record_types {
namespace {

bool ofClass(unsigned char c, ByteClass byteClass) {
  switch (byteClass) {
    case ByteClass::kDigits: return c >= '0' && c <= '9';
    case ByteClass::kLetters: return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    case ByteClass::kBlanks: return c == ' ' || c == '\t';
    case ByteClass::kNotBlank: return c != ' ' && c != '\t';
  }
  return false;
}

bool equalsAt(std::string_view text, long start, const std::string& value) {
  return static_cast<std::size_t>(start) <= text.size() && text.substr(start, value.size()) == value;
}

std::vector<std::string> sorted(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  return values;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

const char* byteClassName(ByteClass byteClass) {
  switch (byteClass) {
    case ByteClass::kDigits: return "digits";
    case ByteClass::kLetters: return "letters";
    case ByteClass::kBlanks: return "blanks";
    case ByteClass::kNotBlank: return "not_blank";
  }
  return "";
}

bool passes(const LineTest& test, std::string_view line, const std::vector<std::string>* parentValues) {
  if (test.parentValue >= 0) {
    if (parentValues == nullptr || static_cast<std::size_t>(test.parentValue) >= parentValues->size()) return false;
    line = (*parentValues)[test.parentValue];
  }
  switch (test.kind) {
    case LineTest::Kind::kEquals:
      return std::any_of(test.values.begin(), test.values.end(),
                         [&](const std::string& value) { return equalsAt(line, test.start, value); });
    case LineTest::Kind::kPrefix:
      return line.substr(0, test.values[0].size()) == test.values[0];
    case LineTest::Kind::kClass: {
      if (static_cast<std::size_t>(test.start + test.length) > line.size()) return false;
      for (long i = test.start; i < test.start + test.length; ++i) {
        if (!ofClass(static_cast<unsigned char>(line[i]), test.byteClass)) return false;
      }
      return true;
    }
    case LineTest::Kind::kBlank:
      return line.find_first_not_of(" \t") == std::string_view::npos;
    case LineTest::Kind::kFormFeed:
      return !line.empty() && line.front() == '\f';
  }
  return false;
}

bool passesAll(const std::vector<LineTest>& tests, std::string_view line,
               const std::vector<std::string>* parentValues) {
  for (const LineTest& test : tests) {
    if (!passes(test, line, parentValues)) return false;
  }
  return true;
}

bool sameTest(const LineTest& a, const LineTest& b) {
  if (a.kind != b.kind || a.parentField != b.parentField) return false;
  switch (a.kind) {
    case LineTest::Kind::kEquals: return a.start == b.start && sorted(a.values) == sorted(b.values);
    case LineTest::Kind::kPrefix: return a.values == b.values;
    case LineTest::Kind::kClass: return a.start == b.start && a.length == b.length && a.byteClass == b.byteClass;
    case LineTest::Kind::kBlank:
    case LineTest::Kind::kFormFeed: return true;
  }
  return false;
}

std::string describe(const LineTest& test) {
  const std::string where = test.parentField.empty()
                                ? "byte " + std::to_string(test.start + 1)
                                : "the parent's field " + test.parentField + " from byte " + std::to_string(test.start + 1);
  switch (test.kind) {
    case LineTest::Kind::kEquals: {
      std::string values;
      for (const std::string& value : test.values) values += (values.empty() ? "" : " or ") + quoted(value);
      return where + " on is " + values;
    }
    case LineTest::Kind::kPrefix:
      return (test.parentField.empty() ? "the line" : "the parent's field " + test.parentField) + " starts with " +
             quoted(test.values[0]);
    case LineTest::Kind::kClass:
      return std::to_string(test.length) + " bytes from " + where + " are " + byteClassName(test.byteClass);
    case LineTest::Kind::kBlank: return "the line is blank";
    case LineTest::Kind::kFormFeed: return "the line starts with a form feed";
  }
  return "";
}

}  // namespace harvel::record_types

// A test on a line of the data, which chooses a record type, a line to skip
// or the bounds of a section: bytes at a position equal to a text or to one
// of several, a prefix, a class of bytes (digits, letters, blanks), a blank
// line, a form feed; or a field of the latest parent record equal to a text.
// Tests look at the bytes as the file holds them, before any byte is made
// printable for the output.
#ifndef HARVEL_RECORD_TYPES_LINE_TEST_H_
#define HARVEL_RECORD_TYPES_LINE_TEST_H_

#include <string>
#include <string_view>
#include <vector>

namespace harvel::record_types {

enum class ByteClass { kDigits, kLetters, kBlanks, kNotBlank };

struct LineTest {
  enum class Kind {
    kEquals,    // the bytes at `start` are one of `values` (one value for equals)
    kPrefix,    // the line starts with `values[0]`
    kClass,     // the `length` bytes at `start` are all of `byteClass`
    kBlank,     // the line holds blanks and tabs only, or nothing
    kFormFeed,  // the line starts with a form feed
  } kind = Kind::kEquals;
  long start = 0;  // from 0
  long length = 0; // for kClass
  std::vector<std::string> values;
  ByteClass byteClass = ByteClass::kDigits;
  // Tests a field of the parent's latest record instead of the line: the
  // field's index among the parent's values (carried ones first).
  std::string parentField;
  int parentValue = -1;
  int sourceLine = 0;
};

// Whether `line` passes `test`; `parentValues` are those of the latest parent
// record (none when there is none).
bool passes(const LineTest& test, std::string_view line, const std::vector<std::string>* parentValues);

bool passesAll(const std::vector<LineTest>& tests, std::string_view line,
               const std::vector<std::string>* parentValues);

// Whether two tests take the same lines, as far as their terms tell.
bool sameTest(const LineTest& a, const LineTest& b);

// The test in words, for messages: "bytes 1 to 1 are \"5\"".
std::string describe(const LineTest& test);

const char* byteClassName(ByteClass byteClass);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_LINE_TEST_H_

// Record types in harvel-fld's draft: lines that are told apart by a code
// in their first bytes ("1" a file header, "5" a batch, "6" an entry, as a
// bank's transfer files are written), each code with columns of its own.
// Such lines follow one another in no fixed order, so no record of a fixed
// number of lines fits them; a layout file gives each code a type.
#ifndef HARVEL_LAYOUT_DRAFT_TYPES_H_
#define HARVEL_LAYOUT_DRAFT_TYPES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "layout/column_finder.h"
#include "layout_table/outcome.h"
#include "record_types/file_layout.h"

namespace harvel::layout {

// The longest code looked for, and the most types drafted.
inline constexpr std::size_t kMaxCodeLength = 8;
inline constexpr std::size_t kMaxTypes = 16;

struct TypeFinding {
  std::size_t codeLength = 0;  // 0: the lines are of no types
  double alikeWithin = 0;      // a line against the last line of its code, 0..1
  double alikeBetween = 0;     // against the last line of another code
};

// From the sample of the data's first lines (blank lines left out): the
// shortest code, 1 to kMaxCodeLength bytes not blank at the start of every
// line, whose lines are alike within a code far beyond chance and more than
// across codes, and whose codes differ in their columns. Lines whose first
// byte is a value (a key, a name) are as alike across its values as within
// one, and find no types.
TypeFinding findRecordTypes(const std::vector<std::string>& lines);

// Whether each place of a record of `period` lines holds lines of one code
// only: records of several lines whose lines happen to start with codes.
bool codesKeepTheirPlaces(const std::vector<std::string>& lines, std::size_t codeLength, int period);

// The columns of the lines of one code, gathered over the whole data.
struct TypeLines {
  std::string code;
  long lines = 0;
  long longest = 0;
  LineColumns columns;
};

class TypedLines {
 public:
  explicit TypedLines(std::size_t codeLength) : codeLength_(codeLength) {}
  // The physical line `number` of the data (from 1), cleaned. Fails on a
  // line without a code and on more codes than kMaxTypes.
  Outcome take(const std::string& dataName, long number, std::string_view text);
  const std::vector<TypeLines>& types() const { return types_; }
  long blankLines() const { return blankLines_; }
  std::size_t codeLength() const { return codeLength_; }

 private:
  std::size_t codeLength_;
  std::vector<TypeLines> types_;  // in the order their codes first come
  long blankLines_ = 0;
};

// A type's runs of text with its code cut off: the code is its test.
std::vector<Run> runsAfterCode(const TypeLines& type, std::size_t codeLength);

// The layout file of the types: one [[type]] a code, tested at byte 1, with
// the fields of `runs` (by type, from runsAfterCode); a code whose lines
// hold nothing but their code, and blank lines, become lines to skip.
Outcome typesLayout(const TypedLines& lines, const std::vector<std::vector<Run>>& runs,
                    record_types::FileLayout* layout);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_DRAFT_TYPES_H_

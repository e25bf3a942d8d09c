// What a field's text means: its kind and the attributes that say how the
// text is written (implied decimals, a scale, where the sign is, a date's
// pattern), which texts stand for a missing value, and the codebook's
// labels of its values. A field of no declared type is text, written as it
// is, exactly as a layout without types writes it.
#ifndef HARVEL_TYPES_FIELD_TYPE_H_
#define HARVEL_TYPES_FIELD_TYPE_H_

#include <string>
#include <string_view>
#include <vector>

#include "types/calendar_pattern.h"

namespace harvel::types {

enum class ValueKind { kText, kInteger, kDecimal, kDate, kTime, kBoolean };

// Where a number's sign is written. kLeading and kTrailing take an optional
// "+" or "-" before or after the digits (people's numbers, "-12", "12-");
// the separate forms want one in the field's first or last byte; the zoned
// forms carry it in the first or last digit as an overpunch: "{" and A to I
// are 0 to 9 positive, "}" and J to R are 0 to 9 negative (a plain digit is
// positive).
enum class SignForm {
  kNone,
  kLeading,
  kTrailing,
  kLeadingSeparate,
  kTrailingSeparate,
  kLeadingZoned,
  kTrailingZoned,
};

// How a number's digits are kept in the field's bytes: as digits (text),
// packed two to a byte with the sign in the last half byte (C or F
// positive, D negative), or as a binary integer, most significant byte
// first. Packed and binary bytes survive only in records read by length,
// never in lines, whose reading turns such bytes into blanks.
enum class Storage { kDigits, kPacked, kBinary };

struct ValueLabel {
  std::string code;
  std::string label;
};

// The most digits a number may have: what a 64-bit integer always holds.
inline constexpr int kMostDigits = 18;

struct FieldType {
  ValueKind kind = ValueKind::kText;
  // Digits after an implied decimal point, for a number written without
  // one ("00003082600" with 4 is 308.2600). A written point wins.
  int decimals = 0;
  // The power of ten the number is multiplied by (a copybook's P digits):
  // 2 makes 123 into 12300, -3 makes 5 into 0.005.
  int scale = 0;
  SignForm sign = SignForm::kLeading;
  Storage storage = Storage::kDigits;
  bool binarySigned = true;  // a binary number's first bit is its sign
  // A date's or a time's pattern (calendar_pattern.h); empty takes
  // YYYYMMDD for a date and HHMMSS for a time.
  std::string format;
  // Two-digit years YY lie in the hundred years from this one.
  int pivotYear = 1950;
  // Texts that stand for no value, compared with blanks at both ends
  // removed. A blank field of any type but text is always missing; ""
  // makes a blank text missing too.
  std::vector<std::string> missing;
  // A boolean's codes, compared the same way; empty lists take 1, Y and T
  // for true, 0, N and F for false.
  std::vector<std::string> trueCodes;
  std::vector<std::string> falseCodes;
  // Kept for the schema; values are never replaced by their labels.
  std::vector<ValueLabel> labels;

  // Made from `format` by settleFieldType.
  CalendarPattern pattern;
};

// Checks that the attributes go together and makes the date's or time's
// pattern. A false result says in `error`, in words, what is wrong and what
// to write instead.
bool settleFieldType(FieldType* type, std::string* error);

// The names a layout writes: "text", "integer", "decimal", "date", "time",
// "boolean"; and for the sign "none", "leading", "trailing", "leading
// separate", "trailing separate", "leading zoned", "zoned" (trailing, the
// usual place). Letter case does not matter.
bool kindFromName(std::string_view name, ValueKind* kind);
bool signFromName(std::string_view name, SignForm* sign);
const char* kindName(ValueKind kind);
const char* signName(SignForm sign);

// The kinds and the signs, as phrases for a refusal.
extern const char kKindNames[];
extern const char kSignNames[];

}  // namespace harvel::types

#endif  // HARVEL_TYPES_FIELD_TYPE_H_

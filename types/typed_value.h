// A field's text read as a value of its type. The reading never turns a
// text that is not of its type into some other value: the result is then
// invalid, with why in words, and the caller writes it empty and reports
// it; a missing code or a blank number is missing, never zero.
#ifndef HARVEL_TYPES_TYPED_VALUE_H_
#define HARVEL_TYPES_TYPED_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "types/field_type.h"

namespace harvel::types {

enum class ValueState : unsigned char { kValue, kMissing, kInvalid };

struct Value {
  ValueState state = ValueState::kMissing;
  // An integer; a decimal's digits, `places` of them after the point; a
  // boolean's 0 or 1.
  std::int64_t number = 0;
  int places = 0;
  // A date's or a time's fields.
  short year = 0, month = 0, day = 0;
  short hour = 0, minute = 0, second = 0;
  // A text's bytes, as they are in the field.
  std::string_view text;
  const char* problem = nullptr;  // why an invalid text is not of its type
};

Value readValue(const FieldType& type, std::string_view text);

// A value label's code read as the column's values are but for the missing
// codes: a category that stands for no value still names a value of the
// type, which its label goes with.
Value readLabelCode(const FieldType& type, std::string_view code);

// The value as it is written in CSV and as JSON: a number in decimal digits
// ("-308.2600", "0.05"), a date as YYYY-MM-DD, a time as HH:MM:SS, a
// boolean as true or false, a text as it is. Nothing for a missing or an
// invalid value.
void appendValueText(ValueKind kind, const Value& value, std::string& out);

// The most bytes a value of any kind but text is written in: a sign, 18
// digits, a point and a 0 before it, with room to spare.
inline constexpr std::size_t kLongestValueText = 24;

// The same stored at `out`, which has room for kLongestValueText bytes or
// for a text's; gives the end of what it stored.
char* putValueText(ValueKind kind, const Value& value, char* out);

// A decimal as the nearest double, for a database column of reals.
double decimalAsDouble(const Value& value);

}  // namespace harvel::types

#endif  // HARVEL_TYPES_TYPED_VALUE_H_

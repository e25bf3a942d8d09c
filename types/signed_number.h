// A number written in a field's text: digits, perhaps a decimal point, and
// a sign where the field's sign form puts it (field_type.h).
#ifndef HARVEL_TYPES_SIGNED_NUMBER_H_
#define HARVEL_TYPES_SIGNED_NUMBER_H_

#include <cstdint>
#include <string_view>

#include "types/field_type.h"

namespace harvel::types {

struct SignedNumber {
  std::uint64_t digits = 0;   // every digit, the point left out
  int afterPoint = 0;         // digits after a written point
  bool point = false;         // the text writes a point
  bool negative = false;
};

// Reads `text`, blanks at its ends already removed and not empty. Null on
// success, else why the text is no number of the form, in words. More than
// kMostDigits digits, leading zeros not counted, is refused.
const char* readSignedNumber(std::string_view text, SignForm sign, SignedNumber* number);

}  // namespace harvel::types

#endif  // HARVEL_TYPES_SIGNED_NUMBER_H_

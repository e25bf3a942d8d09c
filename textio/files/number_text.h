// Number texts of the item syntax and the narrowing of numbers into the
// 16-bit integers and 32-bit floats they are stored in.
#ifndef HARVEL_TEXTIO_FILES_NUMBER_TEXT_H_
#define HARVEL_TEXTIO_FILES_NUMBER_TEXT_H_

#include <cstdint>
#include <string_view>

#include "textio/files/status.h"

namespace harvel {

// Numbers are extended-precision reals with a 64-bit significand.
using Number = long double;

// Converts a number text: "&H", "&B", "&O"/"&Q" and "&" based whole numbers,
// or decimals with an optional sign, point and E/D exponent. Never fails: a
// text that is no number gives 0.
Number numberFromText(std::string_view text);

// Rounds to the nearest integer, halves to even; outside -32768..32767 fails with 6.
Status narrowToInt16(Number value, std::int16_t* result);
// Rounds to the nearest float; a magnitude beyond the float's range fails with 6.
Status narrowToFloat32(Number value, float* result);
// The same rounding for a stored float (geometry and field output).
Status roundFloatToInt16(float value, std::int16_t* result);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_NUMBER_TEXT_H_

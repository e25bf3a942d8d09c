// A number's text written out in one pass, its digits copied rather than
// read into a value and printed again: for the common field of digits with
// a sign where its form puts it and implied decimals, the output is the
// digits without their leading zeros, the point put in, the sign before. A
// text it does not take (a written point, a scale, a blank, more than 18
// digits, anything that is not a number) is left to the full reading.
#ifndef HARVEL_TYPES_NUMBER_COPY_H_
#define HARVEL_TYPES_NUMBER_COPY_H_

#include <string>
#include <string_view>

#include "types/field_type.h"

namespace harvel::types {

// Whether numbers of `type` can be copied at all: digits, an integer or a
// decimal, no scale, no missing codes.
bool copiesNumbers(const FieldType& type);

// Appends what readValue and appendValueText together would write for
// `text` and gives true, or appends nothing and gives false.
bool copyNumber(const FieldType& type, std::string_view text, std::string& out);

}  // namespace harvel::types

#endif  // HARVEL_TYPES_NUMBER_COPY_H_

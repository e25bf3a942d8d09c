// Numbers kept as bytes rather than digits: packed decimal (two digits a
// byte, the sign in the last half byte) and binary integers, most
// significant byte first, as the machines that write such records keep them.
#ifndef HARVEL_TYPES_STORED_NUMBER_H_
#define HARVEL_TYPES_STORED_NUMBER_H_

#include <string_view>

#include "types/signed_number.h"

namespace harvel::types {

// Null on success, else why the bytes are no number, in words.
const char* readPackedNumber(std::string_view bytes, SignedNumber* number);
const char* readBinaryNumber(std::string_view bytes, bool isSigned, SignedNumber* number);

}  // namespace harvel::types

#endif  // HARVEL_TYPES_STORED_NUMBER_H_

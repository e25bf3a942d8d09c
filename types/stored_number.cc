/*
 * Decodes packed decimal and big-endian binary bytes into the same SignedNumber that digit text
 * gives: a magnitude and a separate sign. Neither form can hold a point, so `point` and
 * `afterPoint` stay at their defaults and the caller places the decimals.
 */
#include "types/stored_number.h"

#include <cstdint>

namespace harvel::types {

const char* readPackedNumber(std::string_view bytes, SignedNumber* number) {
  *number = SignedNumber();
  if (bytes.empty()) return "has no bytes";
  int significant = 0;
  // Every half byte but the last is a digit.
  const std::size_t halves = bytes.size() * 2 - 1;
  // The high half comes first: bytes 12 3D give 1, 2, 3 and the sign D, so -123.
  for (std::size_t h = 0; h < halves; ++h) {
    const auto byte = static_cast<unsigned char>(bytes[h / 2]);
    const int half = h % 2 == 0 ? byte >> 4 : byte & 0x0F;
    if (half > 9) return "has a packed digit that is no digit";
    // Leading zeros are not counted, so a wide field passes while its value has 18 digits or
    // fewer.
    if (significant > 0 || half != 0) ++significant;
    if (significant > kMostDigits) return "has more than 18 digits";
    number->digits = number->digits * 10 + static_cast<std::uint64_t>(half);
  }
  const int sign = static_cast<unsigned char>(bytes.back()) & 0x0F;
  if (sign < 0x0A) return "has no packed sign in its last half byte";
  // B and D are negative; A, C, E and F positive.
  number->negative = sign == 0x0B || sign == 0x0D;
  return nullptr;
}

const char* readBinaryNumber(std::string_view bytes, bool isSigned, SignedNumber* number) {
  *number = SignedNumber();
  // The size limit also keeps the sign bit's shift below between 7 and 63.
  if (bytes.empty() || bytes.size() > 8) return "is no binary number of 1 to 8 bytes";
  std::uint64_t value = 0;
  for (char c : bytes) value = value << 8 | static_cast<unsigned char>(c);
  const unsigned bits = static_cast<unsigned>(bytes.size()) * 8;
  if (isSigned && (value >> (bits - 1) & 1) != 0) {
    // Two's complement: the magnitude of a negative number.
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    // The mask drops the ones that the complement sets above the field's width: FF 85 becomes 00
    // 7B, so -123.
    value = (~value + 1) & mask;
    if (bits == 64 && value == std::uint64_t{1} << 63) return "has more than 18 digits";
    number->negative = true;
  }
  if (value > 999999999999999999ULL) return "has more than 18 digits";
  number->digits = value;
  return nullptr;
}

}  // namespace harvel::types

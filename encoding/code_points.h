// Small facts about characters in UTF-8 that the decoders share.
#ifndef HARVEL_ENCODING_CODE_POINTS_H_
#define HARVEL_ENCODING_CODE_POINTS_H_

#include <cstdint>
#include <string_view>

#include "textio/files/utf8_units.h"

namespace harvel::encoding {

// What an unknown byte becomes: U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The characters the run's cleaning makes a blank: C0 controls, DEL and
// the C1 controls.
constexpr bool isControl(std::uint32_t codePoint) {
  return codePoint < 32 || (codePoint >= 127 && codePoint < 160);
}

// The code point of one well-formed UTF-8 character.
inline std::uint32_t codePointOf(std::string_view utf8) {
  const auto byte = [&utf8](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])); };
  switch (utf8.size()) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Whether `utf8` is exactly one well-formed character: the bytes its lead
// announces, no overlong form, no surrogate, nothing past U+10FFFF.
inline bool isOneCharacter(std::string_view utf8) {
  if (utf8.empty()) return false;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return utf8.size() == 1;
  const int continuations = utf8ContinuationsAfter(lead);
  if (continuations == 0 || utf8.size() != static_cast<std::size_t>(continuations) + 1) return false;
  for (std::size_t i = 1; i < utf8.size(); ++i) {
    if (!isUtf8Continuation(static_cast<unsigned char>(utf8[i]))) return false;
  }
  const auto second = static_cast<unsigned char>(utf8[1]);
  if (lead == 0xE0 && second < 0xA0) return false;  // overlong
  if (lead == 0xED && second >= 0xA0) return false; // a surrogate
  if (lead == 0xF0 && second < 0x90) return false;  // overlong
  if (lead == 0xF4 && second >= 0x90) return false; // past U+10FFFF
  return true;
}

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_CODE_POINTS_H_

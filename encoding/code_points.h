// Small facts about characters in UTF-8 that the decoders share.
#ifndef HARVEL_ENCODING_CODE_POINTS_H_
#define HARVEL_ENCODING_CODE_POINTS_H_

#include <cstdint>
#include <cstring>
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

// Whether the 8 bytes of `word` are all printable ASCII (32 to 126), which
// every reading keeps as they are.
constexpr bool plainWord(std::uint64_t word) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  if ((word & kHigh) != 0) return false;
  // With every byte below 128 no sum carries into the next byte: +96 sets
  // a byte's top bit when it is 32 or more, +1 when it is 127.
  return ((word + 96 * kOnes) & kHigh) == kHigh && ((word + kOnes) & kHigh) == 0;
}

// The bytes of `word` (in memory order) that are not printable ASCII, as
// the top bit of each: 0 when the word is plain.
constexpr std::uint64_t unplainBytes(std::uint64_t word) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const std::uint64_t low = word & ~kHigh;  // no sum below carries into the next byte
  const std::uint64_t atLeast32 = (low + 96 * kOnes) & kHigh;
  const std::uint64_t atLeast127 = (low + kOnes) & kHigh;
  return (word & kHigh) | (atLeast32 ^ kHigh) | atLeast127;
}

// How many bytes at the start of the 8 of `word` are printable ASCII.
inline int plainBytesAtStart(std::uint64_t word) {
  const std::uint64_t unplain = unplainBytes(word);
  return unplain == 0 ? 8 : __builtin_ctzll(unplain) / 8;
}

inline bool isPrintableAscii(unsigned char byte) { return static_cast<unsigned char>(byte - 32) < 95; }

// Whether every byte of `bytes` is printable ASCII.
inline bool isPlainText(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if (!plainWord(word)) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (!isPrintableAscii(static_cast<unsigned char>(bytes[i]))) return false;
  }
  return true;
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

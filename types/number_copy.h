// A number's text written out in one pass, its digits copied rather than
// read into a value and printed again: for the common field of digits with
// a sign where its form puts it and implied decimals, the output is the
// digits without their leading zeros, the point put in, the sign before. A
// text it does not take (a written point, a blank, a missing code, more
// than 18 digits, anything that is not a number, a text longer than
// kCopiedTextBytes) is left to the full reading.
//
// What a column's numbers need is settled once for the column (NumberCopy).
// Each value is then looked over 16 bytes at a time, with no string made;
// the copy is inline, for the block path's writers to take it into their
// loop rather than call out for each value.
#ifndef HARVEL_TYPES_NUMBER_COPY_H_
#define HARVEL_TYPES_NUMBER_COPY_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "types/field_type.h"

namespace harvel::types {

// The longest text a copy takes, and the bytes it reads from a text's start
// whatever the text's size.
inline constexpr std::size_t kCopiedTextBytes = 32;
// The bytes a copy may store from where it writes: its value's, and the
// text it keeps past them while it works.
inline constexpr std::size_t kCopyRoom = 96;

struct NumberCopy {
  bool usable = false;  // digits, an integer or a decimal, 0 to 18 places
  SignForm sign = SignForm::kLeading;
  int places = 0;  // the implied decimals less the scale
  // The missing codes without the blanks at their ends, which the full
  // reading takes.
  std::vector<std::string> missing;
};

NumberCopy planNumberCopy(const FieldType& type);

// Stores at `out` what readValue and appendValueText together write for
// the text [text, text + size) and gives the end of it, or gives null when
// the text is left to the full reading. Reads kCopiedTextBytes bytes from
// `text` and may store kCopyRoom bytes from `out`, which may be `text`
// itself: a text left to the full reading is then still there, though the
// bytes past it are not.
inline char* copyNumber(const NumberCopy& copy, const char* text, std::size_t size, char* out);

// The same for a text that may end anywhere, appended to `out`.
bool copyNumber(const NumberCopy& copy, std::string_view text, std::string& out);

// The number readValue reads of a text the copy takes: its digits as one
// integer, copy.places of them after the point. False, and `number` left
// as it is, for a text left to the full reading.
bool readCopiedNumber(const NumberCopy& copy, std::string_view text, std::int64_t* number);

namespace number_copy {

// What a sign byte punched over a digit stands for: the digit, 10 more
// when it is negative, or -1 for no such byte. A plain digit is positive.
inline constexpr std::array<signed char, 256> kZoned = [] {
  std::array<signed char, 256> zoned{};
  for (signed char& entry : zoned) entry = -1;
  for (int digit = 0; digit <= 9; ++digit) zoned['0' + digit] = static_cast<signed char>(digit);
  zoned['{'] = 0;
  zoned['}'] = 10;
  for (int digit = 1; digit <= 9; ++digit) {
    zoned['A' + digit - 1] = static_cast<signed char>(digit);
    zoned['J' + digit - 1] = static_cast<signed char>(10 + digit);
  }
  return zoned;
}();

// The bits [0, to) of a text's bytes, by `to` from 0 to 32.
inline constexpr std::array<std::uint32_t, 33> kBitsBelow = [] {
  std::array<std::uint32_t, 33> bits{};
  for (std::size_t to = 0; to <= 32; ++to) bits[to] = static_cast<std::uint32_t>((std::uint64_t{1} << to) - 1);
  return bits;
}();

// Bit i of each tells what byte i of a text's first 16 or 32 is.
struct ByteKinds {
  std::uint32_t blank;
  std::uint32_t digit;
  std::uint32_t zero;
};

#if defined(__SSE2__)
inline ByteKinds kindsOf16(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  // A digit less '0' is 0 to 9 as an unsigned byte, and its own maximum
  // with 9 is then 9.
  const __m128i less = _mm_sub_epi8(bytes, zero);
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(less, nine), nine))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)))};
}
#else
inline ByteKinds kindsOf16(const char* at) {
  ByteKinds kinds{0, 0, 0};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (at[i] == ' ') kinds.blank |= bit;
    if (at[i] == '0') kinds.zero |= bit;
    if (at[i] >= '0' && at[i] <= '9') kinds.digit |= bit;
  }
  return kinds;
}
#endif

inline ByteKinds kindsOf(const char* at, bool wide) {
  ByteKinds kinds = kindsOf16(at);
  if (wide) {
    const ByteKinds high = kindsOf16(at + 16);
    kinds.blank |= high.blank << 16;
    kinds.digit |= high.digit << 16;
    kinds.zero |= high.zero << 16;
  }
  return kinds;
}

// 16 bytes from `from` to `to`, read whole before they are stored.
inline void move16(char* to, const char* from) {
  char run[16];
  std::memcpy(run, from, 16);
  std::memcpy(to, run, 16);
}

bool isMissing(const NumberCopy& copy, const char* text, std::size_t size);

}  // namespace number_copy

// Where a number's digits are in a text the copy takes, found in `held`,
// which holds the text and kCopiedTextBytes bytes from its start, and which
// gets the digit a zoned sign is punched over in the sign's place.
struct FoundDigits {
  std::size_t from = 0;   // the first digit
  std::size_t start = 0;  // the first digit not a leading zero, or `to`
  std::size_t to = 0;     // past the last digit
  bool negative = false;
};

inline bool findDigits(const NumberCopy& copy, char* held, std::size_t size, FoundDigits* found) {
  using namespace number_copy;
  char* const at = held;
  ByteKinds kinds = kindsOf(at, size > 16);
  // Most fields of numbers are full, with no blanks at their ends to find.
  std::size_t first = 0, end = size;
  if (at[0] == ' ' || at[size - 1] == ' ') {
    const std::uint32_t words = ~kinds.blank & kBitsBelow[size];
    if (words == 0) return false;
    first = static_cast<std::size_t>(std::countr_zero(words));
    end = 32 - static_cast<std::size_t>(std::countl_zero(words));
  }
  if (!copy.missing.empty() && isMissing(copy, at + first, end - first)) return false;
  bool negative = false;
  std::size_t from = first, to = end;
  switch (copy.sign) {
    case SignForm::kNone:
      break;
    case SignForm::kLeading:
    case SignForm::kLeadingSeparate:
      if (at[from] == '-' || at[from] == '+') {
        negative = at[from++] == '-';
      } else if (copy.sign == SignForm::kLeadingSeparate) {
        return false;
      }
      break;
    case SignForm::kTrailing:
    case SignForm::kTrailingSeparate:
      if (at[to - 1] == '-' || at[to - 1] == '+') {
        negative = at[--to] == '-';
      } else if (copy.sign == SignForm::kTrailingSeparate) {
        return false;
      }
      break;
    case SignForm::kLeadingZoned:
    case SignForm::kTrailingZoned: {
      // The digit the sign is punched over takes its place among the others.
      const std::size_t zonedAt = copy.sign == SignForm::kLeadingZoned ? from : to - 1;
      int digit = kZoned[static_cast<unsigned char>(at[zonedAt])];
      if (digit < 0) return false;
      negative = digit >= 10;
      digit = negative ? digit - 10 : digit;
      at[zonedAt] = static_cast<char>('0' + digit);
      const std::uint32_t bit = std::uint32_t{1} << zonedAt;
      kinds.digit |= bit;
      kinds.zero = digit == 0 ? kinds.zero | bit : kinds.zero & ~bit;
      break;
    }
  }
  if (from == to) return false;
  const std::uint32_t digits = kBitsBelow[to] ^ kBitsBelow[from];
  if ((~kinds.digit & digits) != 0) return false;
  const std::uint32_t significant = ~kinds.zero & digits;
  const std::size_t start = significant != 0 ? static_cast<std::size_t>(std::countr_zero(significant)) : to;
  if (to - start > kMostDigits) return false;
  found->from = from;
  found->start = start;
  found->to = to;
  found->negative = negative;
  return true;
}

inline char* copyNumber(const NumberCopy& copy, const char* text, std::size_t size, char* out) {
  using namespace number_copy;
  if (!copy.usable || size - 1 >= kCopiedTextBytes) return nullptr;
  // The text is kept past the room its value is stored in.
  char* const at = out + kCopiedTextBytes;
  move16(at, text);
  if (size > 16) move16(at + 16, text + 16);
  FoundDigits found;
  if (!findDigits(copy, at, size, &found)) return nullptr;
  const std::size_t from = found.from, start = found.start, to = found.to;
  const std::size_t count = to - start;
  // The sign, the whole digits (or a 0), the point and the last `places`
  // digits, in whole 16-byte runs.
  const auto places = static_cast<std::size_t>(copy.places);
  char* put = out;
  if (found.negative && count > 0) *put++ = '-';
  if (count > places) {
    move16(put, at + start);
    if (count - places > 16) move16(put + 16, at + start + 16);
    put += count - places;
  } else {
    *put++ = '0';
  }
  if (places == 0) return put;
  *put++ = '.';
  if (places > to - from) {
    // The places reach before the digits, where zeros stand.
    for (std::size_t i = places; i > to - from; --i) *put++ = '0';
    for (std::size_t i = from; i < to; ++i) *put++ = at[i];
    return put;
  }
  move16(put, at + to - places);
  if (places > 16) move16(put + 16, at + to - places + 16);
  return put + places;
}

}  // namespace harvel::types

#endif  // HARVEL_TYPES_NUMBER_COPY_H_

// A typed value written straight from a field of the width its layout gives,
// when its line holds the field whole: what a column's values need is
// settled once for the column and its width (the sign's place, the implied
// decimals, a date's or a time's digits, a boolean's one-byte codes, the
// missing codes as long as the field), so each value is written by the
// form settled for its column, with no look at its kind or its sign's
// place and nothing else to choose.
//
// A writer takes only the texts it writes exactly as the full reading and
// appendValueText do, with no blanks at the field's ends: a number of
// digits with its sign where its form puts it, a date or a time as its
// pattern has it, a boolean's code. It gives null for any other text (a
// blank, a missing code, a value not of its type, a written point), which
// is then left to the column's general writer.
#ifndef HARVEL_TYPES_FIXED_WIDTH_COPY_H_
#define HARVEL_TYPES_FIXED_WIDTH_COPY_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "types/field_type.h"
#include "types/number_copy.h"

namespace harvel::types {

// The widest field a writer takes, and the bytes it may read from a
// field's start and store from where it writes, whatever the value.
inline constexpr std::size_t kMostFixedWidth = 16;
inline constexpr std::size_t kFixedReadBytes = 32;
inline constexpr std::size_t kFixedCopyRoom = 48;

// How a column's values are written, settled with the column.
enum class FixedWidthForm : std::uint8_t {
  kNone,  // they take no writer of their own
  kNumber,
  kNumberLeading,
  kNumberTrailing,
  kNumberLeadingSeparate,
  kNumberTrailingSeparate,
  kNumberLeadingZoned,
  kNumberTrailingZoned,
  kDate,
  kTime,
  kBoolean,
};

struct FixedWidthCopy {
  FixedWidthForm form = FixedWidthForm::kNone;
  std::uint8_t width = 0;
  std::uint8_t places = 0;     // a number's digits after the point
  std::uint32_t digitBits = 0;  // the bytes that must be digits, by bit
  // The missing codes as long as the field: those of another length match
  // no field without blanks at its ends.
  std::uint8_t missingCodes = 0;
  char missing[4][kMostFixedWidth] = {};
  // A date's or a time's fields: where each starts (the year's digits 2 or
  // 4), and the bytes between them, which must be as the pattern has them.
  std::uint8_t first = 0, second = 0, third = 0;
  std::uint8_t yearDigits = 4;
  int pivotYear = 1950;
  std::uint32_t literalBits = 0;
  char literals[kMostFixedWidth] = {};
  bool quoted = false;  // JSON's double quotes around a date or a time
  // A one-byte boolean's codes: 1 true, 2 false, 0 neither (or missing).
  std::array<std::uint8_t, 256> codes{};
};

// The writer of `type`'s values in fields of `width` bytes, in CSV or in
// JSON (`json`); its form is kNone when its values take none.
FixedWidthCopy planFixedWidthCopy(const FieldType& type, std::size_t width, bool json);

// Stores the value of the field at `text` (from which kFixedReadBytes can
// be read) at `out` (which has room for kFixedCopyRoom) and gives the end
// of it, or gives null, and stores nothing that counts, for a text left to
// the column's general writer. Inline, for the block path's loop.
inline char* writeFixedWidth(const FixedWidthCopy& copy, const char* text, char* out);

namespace fixed_width {

using number_copy::kBitsBelow;
using number_copy::kZoned;

// Bit i of each tells what byte i of a field's first 16 is.
struct Kinds {
  std::uint32_t digit;
  std::uint32_t zero;
};

#if defined(__SSE2__)
inline Kinds kindsOf(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  // A digit less '0' is 0 to 9 as an unsigned byte, and its own maximum
  // with 9 is then 9.
  const __m128i less = _mm_sub_epi8(bytes, zero);
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(less, nine), nine))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)))};
}

// Whether the field is one of its missing codes, all as long as it.
inline bool isMissing(const FixedWidthCopy& copy, const char* text) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const std::uint32_t field = kBitsBelow[copy.width];
  for (std::size_t i = 0; i < copy.missingCodes; ++i) {
    const __m128i code = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy.missing[i]));
    if ((static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, code))) & field) == field) return true;
  }
  return false;
}
#else
inline Kinds kindsOf(const char* at) {
  Kinds kinds{0, 0};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (at[i] >= '0' && at[i] <= '9') kinds.digit |= bit;
    if (at[i] == '0') kinds.zero |= bit;
  }
  return kinds;
}

inline bool isMissing(const FixedWidthCopy& copy, const char* text) {
  for (std::size_t i = 0; i < copy.missingCodes; ++i) {
    if (std::memcmp(copy.missing[i], text, copy.width) == 0) return true;
  }
  return false;
}
#endif

// 16 bytes from `from` to `to`.
inline void move16(char* to, const char* from) { std::memcpy(to, from, 16); }

// A number of digits with its sign in form kSign. The digits are stored
// from the field as they stand, in whole 16-byte runs, and the digit a
// zoned sign is punched over put in after.
template <SignForm kSign>
inline char* writeNumber(const FixedWidthCopy& copy, const char* text, char* out) {
  if (copy.missingCodes != 0 && isMissing(copy, text)) return nullptr;
  const std::size_t width = copy.width;
  const Kinds kinds = kindsOf(text);
  std::uint32_t digits = copy.digitBits;
  std::uint32_t zeros = kinds.zero;
  std::size_t from = 0, to = width;
  bool negative = false;
  int punched = -1;  // the digit under a zoned sign
  if constexpr (kSign == SignForm::kLeading || kSign == SignForm::kLeadingSeparate) {
    const char sign = text[0];
    if (sign == '-' || sign == '+') {
      negative = sign == '-';
      from = 1;
      digits &= ~std::uint32_t{1};
    } else if (kSign == SignForm::kLeadingSeparate) {
      return nullptr;
    }
  } else if constexpr (kSign == SignForm::kTrailing || kSign == SignForm::kTrailingSeparate) {
    const char sign = text[width - 1];
    if (sign == '-' || sign == '+') {
      negative = sign == '-';
      to = width - 1;
      digits &= ~(std::uint32_t{1} << (width - 1));
    } else if (kSign == SignForm::kTrailingSeparate) {
      return nullptr;
    }
  } else if constexpr (kSign == SignForm::kLeadingZoned || kSign == SignForm::kTrailingZoned) {
    const std::size_t at = kSign == SignForm::kLeadingZoned ? 0 : width - 1;
    const int zoned = kZoned[static_cast<unsigned char>(text[at])];
    if (zoned < 0) return nullptr;
    negative = zoned >= 10;
    punched = negative ? zoned - 10 : zoned;
    const std::uint32_t bit = std::uint32_t{1} << at;
    zeros = punched == 0 ? zeros | bit : zeros & ~bit;
  }
  if ((kinds.digit & digits) != digits) return nullptr;
  const std::size_t places = copy.places;
  // Without a sign byte every byte is a digit, and the plan holds the
  // places to the field's width; with one, the sign may be all there is.
  constexpr bool kSignByte = kSign != SignForm::kNone && kSign != SignForm::kLeadingZoned &&
                             kSign != SignForm::kTrailingZoned;
  if (kSignByte && (from == to || places > to - from)) return nullptr;
  const std::uint32_t significant = ~zeros & (kBitsBelow[to] ^ kBitsBelow[from]);
  const std::size_t start = significant != 0 ? static_cast<std::size_t>(std::countr_zero(significant)) : to;
  const std::size_t count = to - start;
  char* put = out;
  *put = '-';
  put += negative && count > 0;
  char* const whole = put;
  if (count > places) {
    move16(put, text + start);
    put += count - places;
  } else {
    *put++ = '0';
  }
  char* fraction = put;
  if (places > 0) {
    *put++ = '.';
    fraction = put;
    move16(put, text + to - places);
    put += places;
  }
  if constexpr (kSign == SignForm::kTrailingZoned) {
    put[-1] = static_cast<char>('0' + punched);
  } else if constexpr (kSign == SignForm::kLeadingZoned) {
    // The punched byte is written as the first whole digit when it is no
    // leading zero, or as the first of the places when they take every
    // digit of the field.
    const char digit = static_cast<char>('0' + punched);
    if (count > places) {
      if (start == 0) *whole = digit;
    } else if (places == to) {
      *fraction = digit;
    }
  }
  return put;
}

// The two or four digits at `at`, which are known to be digits.
inline int digitsAt(const char* text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value * 10 + (text[at + i] - '0');
  return value;
}

// Whether the field's digits are where the pattern wants them and its
// other bytes are the pattern's.
inline bool fitsPattern(const FixedWidthCopy& copy, const char* text) {
  if (copy.missingCodes != 0 && isMissing(copy, text)) return false;
  if ((kindsOf(text).digit & copy.digitBits) != copy.digitBits) return false;
  for (std::uint32_t bits = copy.literalBits; bits != 0; bits &= bits - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(bits));
    if (text[at] != copy.literals[at]) return false;
  }
  return true;
}

inline char* putTwo(int value, char* out) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

inline bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A date of a year, a month and a day, as YYYY-MM-DD.
inline char* writeDate(const FixedWidthCopy& copy, const char* text, char* out) {
  if (!fitsPattern(copy, text)) return nullptr;
  int year = digitsAt(text, copy.first, copy.yearDigits);
  if (copy.yearDigits == 2) {
    year += copy.pivotYear / 100 * 100;
    if (year < copy.pivotYear) year += 100;
  }
  const int month = digitsAt(text, copy.second, 2);
  const int day = digitsAt(text, copy.third, 2);
  static constexpr int kDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return nullptr;
  if (day > kDays[month] && !(month == 2 && day == 29 && isLeapYear(year))) return nullptr;
  char* put = out;
  *put = '"';
  put += copy.quoted;
  put = putTwo(year / 100, put);
  put = putTwo(year % 100, put);
  *put++ = '-';
  put = putTwo(month, put);
  *put++ = '-';
  put = putTwo(day, put);
  *put = '"';
  return put + copy.quoted;
}

// A time of an hour, minutes and seconds if the pattern has them, as
// HH:MM:SS.
inline char* writeTime(const FixedWidthCopy& copy, const char* text, char* out) {
  if (!fitsPattern(copy, text)) return nullptr;
  const int hour = digitsAt(text, copy.first, 2);
  const int minute = digitsAt(text, copy.second, 2);
  const int second = copy.third != 0xff ? digitsAt(text, copy.third, 2) : 0;
  if (hour > 23 || minute > 59 || second > 59) return nullptr;
  char* put = out;
  *put = '"';
  put += copy.quoted;
  put = putTwo(hour, put);
  *put++ = ':';
  put = putTwo(minute, put);
  *put++ = ':';
  put = putTwo(second, put);
  *put = '"';
  return put + copy.quoted;
}

inline char* writeBoolean(const FixedWidthCopy& copy, const char* text, char* out) {
  const std::uint8_t code = copy.codes[static_cast<unsigned char>(text[0])];
  if (code == 0) return nullptr;
  std::memcpy(out, code == 1 ? "true\0\0\0" : "false\0\0", 8);
  return out + (code == 1 ? 4 : 5);
}

}  // namespace fixed_width

inline char* writeFixedWidth(const FixedWidthCopy& copy, const char* text, char* out) {
  using namespace fixed_width;
  switch (copy.form) {
    case FixedWidthForm::kNone:
      return nullptr;
    case FixedWidthForm::kNumber:
      return writeNumber<SignForm::kNone>(copy, text, out);
    case FixedWidthForm::kNumberLeading:
      return writeNumber<SignForm::kLeading>(copy, text, out);
    case FixedWidthForm::kNumberTrailing:
      return writeNumber<SignForm::kTrailing>(copy, text, out);
    case FixedWidthForm::kNumberLeadingSeparate:
      return writeNumber<SignForm::kLeadingSeparate>(copy, text, out);
    case FixedWidthForm::kNumberTrailingSeparate:
      return writeNumber<SignForm::kTrailingSeparate>(copy, text, out);
    case FixedWidthForm::kNumberLeadingZoned:
      return writeNumber<SignForm::kLeadingZoned>(copy, text, out);
    case FixedWidthForm::kNumberTrailingZoned:
      return writeNumber<SignForm::kTrailingZoned>(copy, text, out);
    case FixedWidthForm::kDate:
      return writeDate(copy, text, out);
    case FixedWidthForm::kTime:
      return writeTime(copy, text, out);
    case FixedWidthForm::kBoolean:
      return writeBoolean(copy, text, out);
  }
  return nullptr;
}

}  // namespace harvel::types

#endif  // HARVEL_TYPES_FIXED_WIDTH_COPY_H_

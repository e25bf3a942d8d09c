#include "types/number_copy.h"

namespace harvel::types {
namespace {

// The digit a zoned sign byte carries and whether it is negative, or -1.
int zonedDigit(char c, bool* negative) {
  *negative = false;
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '{') return 0;
  if (c >= 'A' && c <= 'I') return c - 'A' + 1;
  *negative = true;
  if (c == '}') return 0;
  if (c >= 'J' && c <= 'R') return c - 'J' + 1;
  return -1;
}

}  // namespace

bool copiesNumbers(const FieldType& type) {
  // More places than digits a value may have are left to the full reading:
  // the copy's room is made for at most that many.
  return (type.kind == ValueKind::kInteger || type.kind == ValueKind::kDecimal) &&
         type.storage == Storage::kDigits && type.scale == 0 && type.missing.empty() && type.decimals >= 0 &&
         type.decimals <= kMostDigits;
}

bool copyNumber(const FieldType& type, std::string_view text, std::string& out) {
  if (!copiesNumbers(type)) return false;
  std::size_t first = 0, end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  if (first == end) return false;
  bool negative = false;
  std::size_t from = first, to = end;
  // The sign, and the digit a zoned sign is punched over.
  int zoned = -1;
  std::size_t zonedAt = 0;
  switch (type.sign) {
    case SignForm::kNone:
      break;
    case SignForm::kLeading:
    case SignForm::kLeadingSeparate:
      if (text[from] == '-' || text[from] == '+') {
        negative = text[from++] == '-';
      } else if (type.sign == SignForm::kLeadingSeparate) {
        return false;
      }
      break;
    case SignForm::kTrailing:
    case SignForm::kTrailingSeparate:
      if (text[to - 1] == '-' || text[to - 1] == '+') {
        negative = text[--to] == '-';
      } else if (type.sign == SignForm::kTrailingSeparate) {
        return false;
      }
      break;
    case SignForm::kLeadingZoned:
    case SignForm::kTrailingZoned:
      zonedAt = type.sign == SignForm::kLeadingZoned ? from : to - 1;
      zoned = zonedDigit(text[zonedAt], &negative);
      if (zoned < 0) return false;
      break;
  }
  if (from == to) return false;
  // The value is put together in `made`, then appended at once: the sign,
  // the digits without their leading zeros, the point before the last
  // `places` of them (with zeros in front of a value below one).
  const std::size_t places = static_cast<std::size_t>(type.decimals);
  char made[2 * kMostDigits + 4];
  char* at = made + 1;  // room for the sign
  char* const digits = at + places + 1;  // room for "0.00..." in front
  char* put = digits;
  for (std::size_t i = from; i < to; ++i) {
    char c = text[i];
    if (zoned >= 0 && i == zonedAt) c = static_cast<char>('0' + zoned);
    if (static_cast<unsigned char>(c - '0') > 9) return false;
    if (c == '0' && put == digits) continue;
    if (put - digits == kMostDigits) return false;
    *put++ = c;
  }
  const std::size_t count = static_cast<std::size_t>(put - digits);
  char* begin = digits;
  if (count <= places) {
    // "0.0012": zeros before the digits, the point, a zero before it.
    const std::size_t zeros = places - count;
    begin -= zeros;
    for (std::size_t i = 0; i < zeros; ++i) begin[i] = '0';
    if (places > 0) *--begin = '.';
    *--begin = '0';
  } else if (places > 0) {
    // The integer digits move one back to make room for the point.
    const std::size_t whole = count - places;
    --begin;
    for (std::size_t i = 0; i < whole; ++i) begin[i] = digits[i];
    digits[whole - 1] = '.';
  }
  if (negative && count > 0) *--begin = '-';
  out.append(begin, static_cast<std::size_t>(put - begin));
  return true;
}

}  // namespace harvel::types

/*
 * Takes the sign off a number's text as the sign form directs, then gathers the digits in one
 * left-to-right pass into an unsigned magnitude. The sign and the place of the point are kept
 * apart from the digits, so the caller scales and negates. Each refusal returns a fixed phrase,
 * and the output may by then be partly filled.
 */
#include "types/signed_number.h"

namespace harvel::types {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A digit with the sign punched over it: its value, or -1.
int overpunched(char c, bool* negative) {
  *negative = false;
  // A plain digit counts as positive: '5' gives 5, 'E' gives 5, and 'N' gives 5 with `negative`
  // set.
  if (isDigit(c)) return c - '0';
  if (c == '{') return 0;
  if (c >= 'A' && c <= 'I') return c - 'A' + 1;
  *negative = true;
  if (c == '}') return 0;
  if (c >= 'J' && c <= 'R') return c - 'J' + 1;
  return -1;
}

}  // namespace

const char* readSignedNumber(std::string_view text, SignForm sign, SignedNumber* number) {
  *number = SignedNumber();
  std::string_view body = text;
  // The digit that carries the sign, its position in `body`, or none.
  std::size_t zonedAt = std::string_view::npos;
  int zonedDigit = 0;
  switch (sign) {
    case SignForm::kNone:
      break;
    case SignForm::kLeading:
    case SignForm::kLeadingSeparate:
      // The sign is optional for kLeading and required for kLeadingSeparate. A lone "-" leaves
      // `body` empty and is refused after the loop.
      if (body.front() == '-' || body.front() == '+') {
        number->negative = body.front() == '-';
        body.remove_prefix(1);
      } else if (sign == SignForm::kLeadingSeparate) {
        return "does not start with its sign, + or -";
      }
      break;
    case SignForm::kTrailing:
    case SignForm::kTrailingSeparate:
      if (body.back() == '-' || body.back() == '+') {
        number->negative = body.back() == '-';
        body.remove_suffix(1);
      } else if (sign == SignForm::kTrailingSeparate) {
        return "does not end with its sign, + or -";
      }
      break;
    case SignForm::kLeadingZoned:
    case SignForm::kTrailingZoned: {
      // The sign byte stays in `body`, since it is a digit too: trailing zoned "1K" reads as 1,
      // then 2 with a minus, so -12.
      zonedAt = sign == SignForm::kLeadingZoned ? 0 : body.size() - 1;
      zonedDigit = overpunched(body[zonedAt], &number->negative);
      if (zonedDigit < 0) return "has a sign byte that is neither a digit nor a zoned sign ({A-I positive, }J-R negative)";
      break;
    }
  }
  // The digits, the one at `zonedAt` given by its overpunch. A number of
  // more than 18 digits, leading zeros not counted, passes 10^18 - 1.
  constexpr std::uint64_t kMost = 999999999999999999ULL;
  bool anyDigit = false;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // A character below '0' wraps to a large unsigned number, so one comparison finds every
    // non-digit.
    auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
    if (digit > 9) {
      if (i == zonedAt) {
        digit = static_cast<unsigned>(zonedDigit);
      } else if (c == '.' && !number->point) {
        number->point = true;
        continue;
      } else if (c == '-' || c == '+') {
        return sign == SignForm::kNone ? "has a sign, and the field takes none"
                                       : "has its sign where the field's sign form has none";
      } else {
        return "is not a number";
      }
    }
    anyDigit = true;
    // Counted apart from the value, because zeros after the point use up places without making the
    // value grow.
    if (number->point && ++number->afterPoint > kMostDigits) return "has more than 18 digits after the point";
    value = value * 10 + digit;
    // Checked at each digit, so `value` is at most 10^18 - 1 before the next step and value * 10 +
    // 9 still fits in 64 bits.
    if (value > kMost) return "has more than 18 digits";
  }
  number->digits = value;
  if (!anyDigit) return "is not a number";
  return nullptr;
}

}  // namespace harvel::types

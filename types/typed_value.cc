/*
 * Reads a field's bytes by its type into a Value, and writes a Value back as text or as a double.
 * readOf settles missing codes and blanks first, then hands numbers, dates and times to their
 * readers, whose problem phrase makes the value invalid. Numbers stay scaled integers throughout:
 * `number` holds the digits and `places` says where the point goes, so no rounding enters before
 * decimalAsDouble. A Value's text is a view of the caller's bytes, which must outlive it.
 */
#include "types/typed_value.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "types/signed_number.h"
#include "types/stored_number.h"

namespace harvel::types {
namespace {

// Indexed by the exponent, 0 to kMostDigits.
constexpr std::int64_t kPowersOfTen[kMostDigits + 1] = {
    1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL, 1000000000LL,
    10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL, 100000000000000LL, 1000000000000000LL,
    10000000000000000LL, 100000000000000000LL, 1000000000000000000LL};

// Strips spaces only; a tab or another control character stays and counts as text.
std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// `text` must come already stripped, as only the codes are stripped here. A code of nothing but
// spaces therefore matches a blank field.
bool isOneOf(std::string_view text, const std::vector<std::string>& codes) {
  for (const std::string& code : codes) {
    if (withoutBlanks(code) == text) return true;
  }
  return false;
}

// The value is built where the caller keeps it, field by field: a whole
// Value copied over it would be read back before its parts are stored.
void invalid(Value* value, const char* problem) {
  value->state = ValueState::kInvalid;
  value->problem = problem;
}

// Packed and binary storage take the untouched `text`, because a byte equal to a space can be
// data: 20 in packed decimal is the digits 2 and 0. Only digit text uses `bare`.
void readNumber(const FieldType& type, std::string_view text, std::string_view bare, Value* value) {
  SignedNumber number;
  const char* problem = type.storage == Storage::kPacked   ? readPackedNumber(text, &number)
                        : type.storage == Storage::kBinary ? readBinaryNumber(text, type.binarySigned, &number)
                                                           : readSignedNumber(bare, type.sign, &number);
  if (problem != nullptr) return invalid(value, problem);
  if (type.kind == ValueKind::kInteger && number.point) {
    return invalid(value, "has a decimal point, and the field is an integer");
  }
  // A written point overrides the type's decimals. With 2 decimals and scale 0, "30826" has 2
  // places and means 308.26, while "308.2" has 1. A positive scale moves the point right: "1.5" at
  // scale 3 gives 1 - 3 = -2 places, so 15 becomes 1500.
  int places = (number.point ? number.afterPoint : type.decimals) - type.scale;
  std::uint64_t digits = number.digits;
  if (places < 0) {
    // -places indexes the table, so the type's decimals and scale must keep it at kMostDigits or
    // less. Dividing the limit instead of multiplying the digits avoids overflow: at a factor of
    // 10^18 the limit is 0, and only zero passes.
    const std::uint64_t factor = static_cast<std::uint64_t>(kPowersOfTen[-places]);
    // The largest number of kMostDigits digits is one less than the power.
    if (digits > static_cast<std::uint64_t>(kPowersOfTen[kMostDigits] - 1) / factor) {
      return invalid(value, "has more than 18 digits once scaled");
    }
    digits *= factor;
    places = 0;
  }
  if (places > kMostDigits) return invalid(value, "has more than 18 digits after the point once scaled");
  value->state = ValueState::kValue;
  // The digits are below 10^18 by now, so the cast and the negation both fit. A negative zero
  // becomes plain 0.
  value->number = number.negative ? -static_cast<std::int64_t>(digits) : static_cast<std::int64_t>(digits);
  value->places = places;
}

// `number` (not negative) in decimal digits, exactly `width` of them.
char* putDigits(int number, int width, char* out) {
  // Filled from the right, which pads with zeros: 7 at width 2 gives "07". Digits beyond `width`
  // are dropped.
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  return out + width;
}

// A decimal's digits written from its last one back, the point among them.
char* putDecimal(const Value& value, char* out) {
  char text[kLongestValueText];
  char* end = text + sizeof text;
  char* at = end;
  std::uint64_t left = static_cast<std::uint64_t>(value.number < 0 ? -value.number : value.number);
  for (int place = 0; place < value.places; ++place) {
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  }
  if (value.places > 0) *--at = '.';
  // Runs at least once, so a digit always stands before the point: -5 with 2 places is written
  // "5", "0", ".", "0", "-" from the back, giving "-0.05".
  do {
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  } while (left != 0);
  if (value.number < 0) *--at = '-';
  const auto size = static_cast<std::size_t>(end - at);
  std::memcpy(out, at, size);
  return out + size;
}

// `codesAreMissing` false reads a missing code as any other text.
Value readOf(const FieldType& type, std::string_view text, bool codesAreMissing) {
  // Starts out as kMissing, so the early returns below that set no state report a missing value.
  Value value;
  value.text = text;
  // Packed and binary bytes are never blank or a code: every byte counts.
  if (type.storage != Storage::kDigits) {
    readNumber(type, text, text, &value);
    return value;
  }
  const std::string_view bare = withoutBlanks(text);
  // Tested before the kind, so a text field can be missing too. Its value otherwise keeps the
  // blanks around it, and a blank text that is no missing code is still a value.
  if (codesAreMissing && isOneOf(bare, type.missing)) return value;
  if (type.kind == ValueKind::kText) {
    value.state = ValueState::kValue;
    return value;
  }
  // A blank field of any other kind is missing, even when read as a label's code.
  if (bare.empty()) return value;
  switch (type.kind) {
    case ValueKind::kText:
      break;
    case ValueKind::kInteger:
    case ValueKind::kDecimal:
      readNumber(type, text, bare, &value);
      break;
    case ValueKind::kDate:
    case ValueKind::kTime: {
      CalendarFields fields;
      const char* problem = type.kind == ValueKind::kDate ? readDate(type.pattern, bare, type.pivotYear, &fields)
                                                          : readTime(type.pattern, bare, &fields);
      // The fields are copied only on success, so an invalid date or time leaves them all zero.
      if (problem != nullptr) {
        invalid(&value, problem);
        break;
      }
      value.state = ValueState::kValue;
      value.year = static_cast<short>(fields.year);
      value.month = static_cast<short>(fields.month);
      value.day = static_cast<short>(fields.day);
      value.hour = static_cast<short>(fields.hour);
      value.minute = static_cast<short>(fields.minute);
      value.second = static_cast<short>(fields.second);
      break;
    }
    case ValueKind::kBoolean:
      // The true codes are tried first, so a code in both lists reads as true.
      if (isOneOf(bare, type.trueCodes)) {
        value.state = ValueState::kValue;
        value.number = 1;
      } else if (isOneOf(bare, type.falseCodes)) {
        value.state = ValueState::kValue;
        value.number = 0;
      } else {
        invalid(&value, "is none of the field's true and false codes");
      }
      break;
  }
  return value;
}

}  // namespace

Value readValue(const FieldType& type, std::string_view text) { return readOf(type, text, true); }

// If 9 is a missing code of an integer field, readValue gives missing for "9" while this gives the
// number 9, which its label can be matched to.
Value readLabelCode(const FieldType& type, std::string_view code) { return readOf(type, code, false); }

char* putValueText(ValueKind kind, const Value& value, char* out) {
  // Returning `out` unmoved tells the caller that nothing was written. No terminator is stored in
  // any case; the returned end alone gives the length.
  if (value.state != ValueState::kValue) return out;
  switch (kind) {
    case ValueKind::kText:
      std::memcpy(out, value.text.data(), value.text.size());
      return out + value.text.size();
    case ValueKind::kInteger:
    case ValueKind::kDecimal:
      return putDecimal(value, out);
    case ValueKind::kDate:
      out = putDigits(value.year, 4, out);
      *out++ = '-';
      out = putDigits(value.month, 2, out);
      *out++ = '-';
      return putDigits(value.day, 2, out);
    case ValueKind::kTime:
      out = putDigits(value.hour, 2, out);
      *out++ = ':';
      out = putDigits(value.minute, 2, out);
      *out++ = ':';
      return putDigits(value.second, 2, out);
    case ValueKind::kBoolean:
      std::memcpy(out, value.number != 0 ? "true" : "false", value.number != 0 ? 4 : 5);
      return out + (value.number != 0 ? 4 : 5);
  }
  return out;
}

void appendValueText(ValueKind kind, const Value& value, std::string& out) {
  // A text can be longer than the fixed buffer below, so it is appended straight from its view.
  if (kind == ValueKind::kText) {
    if (value.state == ValueState::kValue) out.append(value.text);
    return;
  }
  char text[kLongestValueText];
  out.append(text, static_cast<std::size_t>(putValueText(kind, value, text) - text));
}

double decimalAsDouble(const Value& value) {
  // Below 2^53 both operands are exact, so the quotient is the nearest
  // double; longer digits take the decimal text's own rounding.
  constexpr std::int64_t kExact = std::int64_t{1} << 53;
  if (value.number > -kExact && value.number < kExact) {
    // For example, -3082600 with 4 places is -3082600 / 10000, so -308.26. The powers are exact as
    // doubles even at 10^18, since that is 5^18 times a power of two and 5^18 is below 2^53.
    return static_cast<double>(value.number) / static_cast<double>(kPowersOfTen[value.places]);
  }
  // One byte more than the longest value, for the terminator that strtod needs and putDecimal does
  // not write.
  char text[kLongestValueText + 1];
  *putDecimal(value, text) = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace harvel::types

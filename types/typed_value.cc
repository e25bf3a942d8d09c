#include "types/typed_value.h"

#include <cstdlib>
#include <string>

#include "types/signed_number.h"
#include "types/stored_number.h"

namespace harvel::types {
namespace {

constexpr std::int64_t kPowersOfTen[kMostDigits + 1] = {
    1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL, 1000000000LL,
    10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL, 100000000000000LL, 1000000000000000LL,
    10000000000000000LL, 100000000000000000LL, 1000000000000000000LL};

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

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

void readNumber(const FieldType& type, std::string_view text, std::string_view bare, Value* value) {
  SignedNumber number;
  const char* problem = type.storage == Storage::kPacked   ? readPackedNumber(text, &number)
                        : type.storage == Storage::kBinary ? readBinaryNumber(text, type.binarySigned, &number)
                                                           : readSignedNumber(bare, type.sign, &number);
  if (problem != nullptr) return invalid(value, problem);
  if (type.kind == ValueKind::kInteger && number.point) {
    return invalid(value, "has a decimal point, and the field is an integer");
  }
  int places = (number.point ? number.afterPoint : type.decimals) - type.scale;
  std::uint64_t digits = number.digits;
  if (places < 0) {
    const std::uint64_t factor = static_cast<std::uint64_t>(kPowersOfTen[-places]);
    if (digits > static_cast<std::uint64_t>(kPowersOfTen[kMostDigits]) / factor) {
      return invalid(value, "has more than 18 digits once scaled");
    }
    digits *= factor;
    places = 0;
  }
  if (places > kMostDigits) return invalid(value, "has more than 18 digits after the point once scaled");
  value->state = ValueState::kValue;
  value->number = number.negative ? -static_cast<std::int64_t>(digits) : static_cast<std::int64_t>(digits);
  value->places = places;
}

// `number` (not negative) in decimal digits, at least `width` of them.
void appendDigits(std::int64_t number, int width, std::string& out) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  std::uint64_t left = static_cast<std::uint64_t>(number);
  do {
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  } while (left != 0);
  while (end - at < width) *--at = '0';
  out.append(at, static_cast<std::size_t>(end - at));
}

// A decimal's digits written whole into a buffer, the point among them,
// appended once.
void appendDecimal(const Value& value, std::string& out) {
  char text[48];
  char* end = text + sizeof text;
  char* at = end;
  std::uint64_t left = static_cast<std::uint64_t>(value.number < 0 ? -value.number : value.number);
  for (int place = 0; place < value.places; ++place) {
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  }
  if (value.places > 0) *--at = '.';
  do {
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  } while (left != 0);
  if (value.number < 0) *--at = '-';
  out.append(at, static_cast<std::size_t>(end - at));
}

}  // namespace

Value readValue(const FieldType& type, std::string_view text) {
  Value value;
  value.text = text;
  // Packed and binary bytes are never blank or a code: every byte counts.
  if (type.storage != Storage::kDigits) {
    readNumber(type, text, text, &value);
    return value;
  }
  const std::string_view bare = withoutBlanks(text);
  if (isOneOf(bare, type.missing)) return value;
  if (type.kind == ValueKind::kText) {
    value.state = ValueState::kValue;
    return value;
  }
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

void appendValueText(ValueKind kind, const Value& value, std::string& out) {
  if (value.state != ValueState::kValue) return;
  switch (kind) {
    case ValueKind::kText:
      out.append(value.text);
      break;
    case ValueKind::kInteger:
    case ValueKind::kDecimal:
      appendDecimal(value, out);
      break;
    case ValueKind::kDate:
      appendDigits(value.year, 4, out);
      out += '-';
      appendDigits(value.month, 2, out);
      out += '-';
      appendDigits(value.day, 2, out);
      break;
    case ValueKind::kTime:
      appendDigits(value.hour, 2, out);
      out += ':';
      appendDigits(value.minute, 2, out);
      out += ':';
      appendDigits(value.second, 2, out);
      break;
    case ValueKind::kBoolean:
      out += value.number != 0 ? "true" : "false";
      break;
  }
}

double decimalAsDouble(const Value& value) {
  // Below 2^53 both operands are exact, so the quotient is the nearest
  // double; longer digits take the decimal text's own rounding.
  constexpr std::int64_t kExact = std::int64_t{1} << 53;
  if (value.number > -kExact && value.number < kExact) {
    return static_cast<double>(value.number) / static_cast<double>(kPowersOfTen[value.places]);
  }
  std::string text;
  appendDecimal(value, text);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace harvel::types

#include "types/fixed_width_copy.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "types/number_copy.h"

namespace harvel::types {
namespace {

using number_copy::kBitsBelow;

std::string_view withoutEndBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

FixedWidthForm numberForm(SignForm sign) {
  switch (sign) {
    case SignForm::kNone:
      return FixedWidthForm::kNumber;
    case SignForm::kLeading:
      return FixedWidthForm::kNumberLeading;
    case SignForm::kTrailing:
      return FixedWidthForm::kNumberTrailing;
    case SignForm::kLeadingSeparate:
      return FixedWidthForm::kNumberLeadingSeparate;
    case SignForm::kTrailingSeparate:
      return FixedWidthForm::kNumberTrailingSeparate;
    case SignForm::kLeadingZoned:
      return FixedWidthForm::kNumberLeadingZoned;
    case SignForm::kTrailingZoned:
      return FixedWidthForm::kNumberTrailingZoned;
  }
  return FixedWidthForm::kNone;
}

// The missing codes of the field's width; false when there are more than
// the copy keeps.
bool keepMissingCodes(const FieldType& type, FixedWidthCopy* copy) {
  for (const std::string& code : type.missing) {
    const std::string_view bare = withoutEndBlanks(code);
    if (bare.size() != copy->width) continue;
    if (copy->missingCodes == 4) return false;
    bare.copy(copy->missing[copy->missingCodes++], bare.size());
  }
  return true;
}

// Where each of a date's or a time's fields starts, by the pattern; false
// for a pattern the copy does not take (a day of the year).
bool placeCalendarFields(const FieldType& type, FixedWidthCopy* copy) {
  const bool date = type.kind == ValueKind::kDate;
  copy->third = 0xff;
  std::size_t at = 0;
  for (const CalendarPart& part : type.pattern.parts) {
    const auto width = static_cast<std::size_t>(part.width());
    const auto place = static_cast<std::uint8_t>(at);
    switch (part.kind) {
      case CalendarPart::kLiteral:
        copy->literalBits |= std::uint32_t{1} << at;
        copy->literals[at] = part.literal;
        break;
      case CalendarPart::kDayOfYear:
        return false;
      case CalendarPart::kYear4:
      case CalendarPart::kYear2:
        copy->first = place;
        copy->yearDigits = static_cast<std::uint8_t>(width);
        break;
      case CalendarPart::kHour:
        copy->first = place;
        break;
      case CalendarPart::kMonth:
        // MM is a month in a date and minutes in a time.
        copy->second = place;
        break;
      case CalendarPart::kMinute:
        copy->second = place;
        break;
      case CalendarPart::kDay:
      case CalendarPart::kSecond:
        copy->third = place;
        break;
    }
    if (part.kind != CalendarPart::kLiteral) copy->digitBits |= kBitsBelow[at + width] ^ kBitsBelow[at];
    at += width;
  }
  // A blank the pattern puts at an end would be taken off the field before
  // the full reading compares it.
  if (at == 0 || copy->literals[0] == ' ' || copy->literals[at - 1] == ' ') return false;
  return !date || copy->third != 0xff;
}

// Each byte a one-byte code of the boolean stands for, the missing codes
// first, as the full reading takes them (the settled type's codes, its
// defaults put in).
void placeBooleanCodes(const FieldType& type, FixedWidthCopy* copy) {
  bool decided[256] = {};
  decided[static_cast<unsigned char>(' ')] = true;  // blank: missing
  const auto mark = [&](const std::vector<std::string>& codes, std::uint8_t meaning) {
    for (const std::string& code : codes) {
      const std::string_view bare = withoutEndBlanks(code);
      if (bare.size() != 1) continue;
      const auto byte = static_cast<unsigned char>(bare[0]);
      if (decided[byte]) continue;
      decided[byte] = true;
      copy->codes[byte] = meaning;
    }
  };
  mark(type.missing, 0);
  mark(type.trueCodes, 1);
  mark(type.falseCodes, 2);
}

}  // namespace

FixedWidthCopy planFixedWidthCopy(const FieldType& type, std::size_t width, bool json) {
  FixedWidthCopy copy;
  if (width == 0 || width > kMostFixedWidth || type.storage != Storage::kDigits) return copy;
  copy.width = static_cast<std::uint8_t>(width);
  if (!keepMissingCodes(type, &copy)) return copy;
  switch (type.kind) {
    case ValueKind::kText:
      return copy;
    case ValueKind::kInteger:
    case ValueKind::kDecimal: {
      const int places = type.decimals - type.scale;
      // A scale that adds zeros to the digits is left to the full reading.
      if (type.decimals < 0 || places < 0 || places > static_cast<int>(width)) return copy;
      copy.places = static_cast<std::uint8_t>(places);
      copy.digitBits = kBitsBelow[width];
      const std::size_t signAt = type.sign == SignForm::kLeadingZoned || type.sign == SignForm::kLeadingSeparate ? 0
                                 : type.sign == SignForm::kTrailingZoned || type.sign == SignForm::kTrailingSeparate
                                     ? width - 1
                                     : width;
      if (signAt < width) copy.digitBits &= ~(std::uint32_t{1} << signAt);
      copy.form = numberForm(type.sign);
      return copy;
    }
    case ValueKind::kDate:
    case ValueKind::kTime:
      if (type.pattern.width != width || !placeCalendarFields(type, &copy)) return copy;
      copy.pivotYear = type.pivotYear;
      copy.quoted = json;
      copy.form = type.kind == ValueKind::kDate ? FixedWidthForm::kDate : FixedWidthForm::kTime;
      return copy;
    case ValueKind::kBoolean:
      if (width != 1) return copy;
      placeBooleanCodes(type, &copy);
      copy.form = FixedWidthForm::kBoolean;
      return copy;
  }
  return copy;
}

}  // namespace harvel::types

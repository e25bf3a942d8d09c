#include "types/field_type.h"

#include <strings.h>

#include <array>
#include <utility>

namespace harvel::types {
namespace {

constexpr std::array<std::pair<const char*, ValueKind>, 6> kKinds{{
    {"text", ValueKind::kText},
    {"integer", ValueKind::kInteger},
    {"decimal", ValueKind::kDecimal},
    {"date", ValueKind::kDate},
    {"time", ValueKind::kTime},
    {"boolean", ValueKind::kBoolean},
}};

constexpr std::array<std::pair<const char*, SignForm>, 7> kSigns{{
    {"none", SignForm::kNone},
    {"leading", SignForm::kLeading},
    {"trailing", SignForm::kTrailing},
    {"leading separate", SignForm::kLeadingSeparate},
    {"trailing separate", SignForm::kTrailingSeparate},
    {"leading zoned", SignForm::kLeadingZoned},
    {"zoned", SignForm::kTrailingZoned},
}};

template <typename T, std::size_t N>
bool fromName(const std::array<std::pair<const char*, T>, N>& names, std::string_view name, T* found) {
  for (const auto& [text, value] : names) {
    if (name.size() == std::char_traits<char>::length(text) && ::strncasecmp(name.data(), text, name.size()) == 0) {
      *found = value;
      return true;
    }
  }
  return false;
}

template <typename T, std::size_t N>
const char* nameOf(const std::array<std::pair<const char*, T>, N>& names, T value) {
  for (const auto& [text, known] : names) {
    if (known == value) return text;
  }
  return "";
}

bool isNumber(ValueKind kind) { return kind == ValueKind::kInteger || kind == ValueKind::kDecimal; }

}  // namespace

const char kKindNames[] = "text, integer, decimal, date, time or boolean";
const char kSignNames[] = "none, leading, trailing, leading separate, trailing separate, leading zoned or zoned";

bool kindFromName(std::string_view name, ValueKind* kind) { return fromName(kKinds, name, kind); }
bool signFromName(std::string_view name, SignForm* sign) { return fromName(kSigns, name, sign); }
const char* kindName(ValueKind kind) { return nameOf(kKinds, kind); }
const char* signName(SignForm sign) { return nameOf(kSigns, sign); }

bool settleFieldType(FieldType* type, std::string* error) {
  const std::string kind = kindName(type->kind);
  if (!isNumber(type->kind) && (type->decimals != 0 || type->scale != 0 || type->sign != SignForm::kLeading)) {
    *error = "decimals, scale and sign belong to numbers, and this field is " + kind + ": make it a decimal or an integer";
    return false;
  }
  if (!isNumber(type->kind) && type->storage != Storage::kDigits) {
    *error = "packed and binary bytes hold numbers, and this field is " + kind;
    return false;
  }
  if (type->kind == ValueKind::kInteger && (type->decimals != 0 || type->scale < 0)) {
    *error = "an integer has no digits after the point: make it a decimal to give it decimals or a negative scale";
    return false;
  }
  if (type->decimals < 0 || type->decimals > kMostDigits) {
    *error = "decimals go from 0 to " + std::to_string(kMostDigits) + ", not " + std::to_string(type->decimals);
    return false;
  }
  if (type->scale < -kMostDigits || type->scale > kMostDigits) {
    *error = "a scale goes from -" + std::to_string(kMostDigits) + " to " + std::to_string(kMostDigits) + ", not " +
             std::to_string(type->scale);
    return false;
  }
  if (type->decimals - type->scale > kMostDigits) {
    *error = "decimals less the scale give more than " + std::to_string(kMostDigits) + " digits after the point";
    return false;
  }
  const bool calendar = type->kind == ValueKind::kDate || type->kind == ValueKind::kTime;
  if (!calendar && !type->format.empty()) {
    *error = "a format belongs to a date or a time, and this field is " + kind;
    return false;
  }
  if (type->kind != ValueKind::kBoolean && !(type->trueCodes.empty() && type->falseCodes.empty())) {
    *error = "true and false codes belong to a boolean, and this field is " + kind;
    return false;
  }
  if (type->pivotYear < 1 || type->pivotYear > 9900) {
    *error = "the pivot year goes from 1 to 9900, not " + std::to_string(type->pivotYear);
    return false;
  }
  if (type->kind == ValueKind::kDate) {
    return makeDatePattern(type->format.empty() ? "YYYYMMDD" : type->format, &type->pattern, error);
  }
  if (type->kind == ValueKind::kTime) {
    return makeTimePattern(type->format.empty() ? "HHMMSS" : type->format, &type->pattern, error);
  }
  if (type->kind == ValueKind::kBoolean) {
    if (type->trueCodes.empty()) type->trueCodes = {"1", "Y", "T"};
    if (type->falseCodes.empty()) type->falseCodes = {"0", "N", "F"};
    for (const std::string& code : type->trueCodes) {
      for (const std::string& other : type->falseCodes) {
        if (code == other) {
          *error = "the code '" + code + "' is both true and false";
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace harvel::types

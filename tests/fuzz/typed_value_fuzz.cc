// A field's text read by its type: the first bytes choose the type, the rest
// is the text. Any bytes give a value, a missing value or an invalid one
// that says why, never a fault; and a value written out reads back as
// itself by the plain form of its kind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "invariant.h"
#include "types/field_type.h"
#include "types/fixed_width_copy.h"
#include "types/number_copy.h"
#include "types/typed_value.h"

using harvel::fuzz::require;
using namespace harvel::types;

namespace {

const char* const kPatterns[] = {"YYYYMMDD", "YYMMDD", "MM/DD/YY", "YYDDD", "YYYYDDD", "DD.MM.YYYY"};
const char* const kTimePatterns[] = {"HHMMSS", "HH:MM", "HH:MM:SS"};

FieldType chosenType(std::uint8_t kindByte, std::uint8_t attributeByte) {
  FieldType type;
  type.kind = static_cast<ValueKind>(kindByte % 6);
  if (type.kind == ValueKind::kDecimal || type.kind == ValueKind::kInteger) {
    type.sign = static_cast<SignForm>(attributeByte % 7);
    if (type.kind == ValueKind::kDecimal) {
      type.decimals = (attributeByte / 7) % 6;
      type.scale = static_cast<int>((attributeByte / 42) % 5) - 2;
    } else {
      type.scale = (attributeByte / 7) % 3;
    }
    if (kindByte & 0x40) {
      type.storage = attributeByte & 1 ? Storage::kPacked : Storage::kBinary;
      type.binarySigned = (attributeByte & 2) != 0;
      type.sign = SignForm::kLeading;
    }
  } else if (type.kind == ValueKind::kDate) {
    type.format = kPatterns[attributeByte % 6];
    type.pivotYear = 1900 + attributeByte;
  } else if (type.kind == ValueKind::kTime) {
    type.format = kTimePatterns[attributeByte % 3];
  }
  if (kindByte & 0x80) type.missing = {"-9999", "999", ""};
  return type;
}

// How a written value of `kind` reads back.
FieldType plainType(ValueKind kind) {
  FieldType type;
  type.kind = kind == ValueKind::kInteger ? ValueKind::kInteger : kind;
  if (kind == ValueKind::kDate) type.format = "YYYY-MM-DD";
  if (kind == ValueKind::kTime) type.format = "HH:MM:SS";
  if (kind == ValueKind::kBoolean) {
    type.trueCodes = {"true"};
    type.falseCodes = {"false"};
  }
  return type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  FieldType type = chosenType(data[0], data[1]);
  std::string error;
  require(settleFieldType(&type, &error), "the chosen attributes go together");
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const Value value = readValue(type, text);
  std::string written;
  appendValueText(type.kind, value, written);
  std::string copied;
  const NumberCopy copy = planNumberCopy(type);
  if (copyNumber(copy, text, copied)) {
    require(value.state == ValueState::kValue && copied == written, "a copied number is what the full reading writes");
  }
  // The block path's writer for a field of the text's width, the field
  // followed by the bytes it may read past it.
  if (text.size() <= kMostFixedWidth) {
    char field[kFixedReadBytes] = {};
    std::memcpy(field, text.data(), text.size());
    char room[kFixedCopyRoom];
    const FixedWidthCopy fixed = planFixedWidthCopy(type, text.size(), false);
    if (const char* end = writeFixedWidth(fixed, field, room)) {
      require(value.state == ValueState::kValue && std::string_view(room, static_cast<std::size_t>(end - room)) == written,
              "a value written from its field's width is what the full reading writes");
    }
  }
  std::int64_t number = 0;
  if (readCopiedNumber(copy, text, &number)) {
    require(value.state == ValueState::kValue && number == value.number && copy.places == value.places,
            "a number read by the copy is what the full reading reads");
  }
  if (value.state != ValueState::kValue) {
    require(written.empty(), "a missing or invalid value writes nothing");
    require((value.state == ValueState::kInvalid) == (value.problem != nullptr), "an invalid value says why");
    return 0;
  }
  if (type.kind == ValueKind::kText) {
    require(written == text, "a text is written as it is");
    return 0;
  }
  FieldType plain = plainType(type.kind);
  require(settleFieldType(&plain, &error), "the plain type settles");
  const Value again = readValue(plain, written);
  require(again.state == ValueState::kValue, "a written value reads back");
  require(again.number == value.number && again.places == value.places, "the number reads back the same");
  require(again.year == value.year && again.month == value.month && again.day == value.day,
          "the date reads back the same");
  require(again.hour == value.hour && again.minute == value.minute && again.second == value.second,
          "the time reads back the same");
  return 0;
}

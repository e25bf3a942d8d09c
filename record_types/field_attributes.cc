#include "record_types/field_attributes.h"

namespace harvel::record_types {
namespace {

using types::FieldType;
using types::SignForm;
using types::ValueKind;

// Not constexpr: a FieldType holds strings, which not every compiler makes in
// a constant expression (clang for the fuzz targets).
const int kDefaultPivotYear = FieldType().pivotYear;

bool isNumber(ValueKind kind) { return kind == ValueKind::kInteger || kind == ValueKind::kDecimal; }

std::optional<KeyValue> textValue(const std::string& text) {
  if (text.empty()) return std::nullopt;
  KeyValue value;
  value.text = text;
  return value;
}

std::optional<KeyValue> integerValue(long long number, long long omitted) {
  if (number == omitted) return std::nullopt;
  KeyValue value;
  value.kind = KeyValue::Kind::kInteger;
  value.integer = number;
  return value;
}

std::optional<KeyValue> textsValue(const std::vector<std::string>& texts) {
  if (texts.empty()) return std::nullopt;
  KeyValue value;
  value.kind = KeyValue::Kind::kTexts;
  value.texts = texts;
  return value;
}

// A whole number key that must lie in [low, high].
bool inRange(const char* key, const KeyValue& value, long long low, long long high, std::string* error) {
  if (value.integer >= low && value.integer <= high) return true;
  *error = std::string(key) + " = " + std::to_string(value.integer) + " is out of range; write " + std::to_string(low) +
           " to " + std::to_string(high);
  return false;
}

// A boolean's codes: none given is no list to take.
bool setCodes(const char* key, const KeyValue& value, std::vector<std::string>* codes, std::string* error) {
  if (value.texts.empty()) {
    *error = std::string(key) + " = [] gives no code; write the codes that mean " + key + " (" + key +
             " = [\"Y\", \"1\"]), or leave it out for 1, Y, T and 0, N, F";
    return false;
  }
  *codes = value.texts;
  return true;
}

// A boolean's codes as the file writes them: not when they are those a
// boolean takes when the file gives none.
std::optional<KeyValue> codesValue(const FieldAttributes& field, const std::vector<std::string>& codes,
                                   const std::vector<std::string>& usual) {
  if (field.valueType.kind != ValueKind::kBoolean || codes == usual) return std::nullopt;
  return textsValue(codes);
}

const std::vector<std::string> kUsualTrue = {"1", "Y", "T"};
const std::vector<std::string> kUsualFalse = {"0", "N", "F"};

const std::vector<FieldKey> kExtraKeys = {
    {"label", KeyValue::Kind::kText,
     [](const KeyValue& value, FieldAttributes* field, std::string*) {
       field->label = value.text;
       return true;
     },
     [](const FieldAttributes& field) { return textValue(field.label); }},
    {"description", KeyValue::Kind::kText,
     [](const KeyValue& value, FieldAttributes* field, std::string*) {
       field->description = value.text;
       return true;
     },
     [](const FieldAttributes& field) { return textValue(field.description); }},
    {"type", KeyValue::Kind::kText,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       if (types::kindFromName(value.text, &field->valueType.kind)) return true;
       *error = "type = \"" + value.text + "\" is no type; write " + types::kKindNames;
       return false;
     },
     [](const FieldAttributes& field) -> std::optional<KeyValue> {
       if (field.valueType.kind == ValueKind::kText) return std::nullopt;
       return textValue(types::kindName(field.valueType.kind));
     }},
    {"decimals", KeyValue::Kind::kInteger,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       if (!inRange("decimals", value, 0, types::kMostDigits, error)) return false;
       field->valueType.decimals = static_cast<int>(value.integer);
       return true;
     },
     [](const FieldAttributes& field) { return integerValue(field.valueType.decimals, 0); }},
    {"scale", KeyValue::Kind::kInteger,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       if (!inRange("scale", value, -types::kMostDigits, types::kMostDigits, error)) return false;
       field->valueType.scale = static_cast<int>(value.integer);
       return true;
     },
     [](const FieldAttributes& field) { return integerValue(field.valueType.scale, 0); }},
    {"sign", KeyValue::Kind::kText,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       if (types::signFromName(value.text, &field->valueType.sign)) return true;
       *error = "sign = \"" + value.text + "\" is no place of a sign; write " + types::kSignNames;
       return false;
     },
     [](const FieldAttributes& field) -> std::optional<KeyValue> {
       if (!isNumber(field.valueType.kind) || field.valueType.sign == FieldType().sign) return std::nullopt;
       return textValue(types::signName(field.valueType.sign));
     }},
    {"storage", KeyValue::Kind::kText,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       types::FieldType& type = field->valueType;
       type.binarySigned = value.text != "unsigned binary";
       if (value.text == "digits") type.storage = types::Storage::kDigits;
       else if (value.text == "packed") type.storage = types::Storage::kPacked;
       else if (value.text == "binary" || value.text == "unsigned binary") type.storage = types::Storage::kBinary;
       else {
         *error = "storage = \"" + value.text + "\" is no way of keeping digits; write digits, packed, binary or unsigned binary";
         return false;
       }
       return true;
     },
     [](const FieldAttributes& field) -> std::optional<KeyValue> {
       switch (field.valueType.storage) {
         case types::Storage::kDigits: return std::nullopt;
         case types::Storage::kPacked: return textValue("packed");
         case types::Storage::kBinary: return textValue(field.valueType.binarySigned ? "binary" : "unsigned binary");
       }
       return std::nullopt;
     }},
    {"format", KeyValue::Kind::kText,
     [](const KeyValue& value, FieldAttributes* field, std::string*) {
       field->valueType.format = value.text;
       return true;
     },
     [](const FieldAttributes& field) { return textValue(field.valueType.format); }},
    {"pivot", KeyValue::Kind::kInteger,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       if (!inRange("pivot", value, 1, 9900, error)) return false;
       field->valueType.pivotYear = static_cast<int>(value.integer);
       return true;
     },
     [](const FieldAttributes& field) { return integerValue(field.valueType.pivotYear, kDefaultPivotYear); }},
    {"missing", KeyValue::Kind::kTexts,
     [](const KeyValue& value, FieldAttributes* field, std::string*) {
       field->valueType.missing = value.texts;
       return true;
     },
     [](const FieldAttributes& field) { return textsValue(field.valueType.missing); }},
    {"labels", KeyValue::Kind::kLabels,
     [](const KeyValue& value, FieldAttributes* field, std::string*) {
       field->valueType.labels = value.labels;
       return true;
     },
     [](const FieldAttributes& field) -> std::optional<KeyValue> {
       if (field.valueType.labels.empty()) return std::nullopt;
       KeyValue value;
       value.kind = KeyValue::Kind::kLabels;
       value.labels = field.valueType.labels;
       return value;
     }},
    {"true", KeyValue::Kind::kTexts,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       return setCodes("true", value, &field->valueType.trueCodes, error);
     },
     [](const FieldAttributes& field) { return codesValue(field, field.valueType.trueCodes, kUsualTrue); }},
    {"false", KeyValue::Kind::kTexts,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       return setCodes("false", value, &field->valueType.falseCodes, error);
     },
     [](const FieldAttributes& field) { return codesValue(field, field.valueType.falseCodes, kUsualFalse); }},
};

}  // namespace

const std::vector<FieldKey>& extraFieldKeys() { return kExtraKeys; }

const FieldKey* findFieldKey(std::string_view name) {
  for (const FieldKey& key : kExtraKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

std::string fieldKeyNames() {
  std::string names = "name, start, length, end, line";
  for (const FieldKey& key : kExtraKeys) names += std::string(", ") + key.name;
  return names;
}

bool settleFieldAttributes(FieldAttributes* field, bool typeGiven, std::string* error) {
  FieldType& type = field->valueType;
  // A count of decimals says the field is a number, as a codebook's does.
  if (!typeGiven && type.kind == ValueKind::kText && type.decimals > 0) type.kind = ValueKind::kDecimal;
  if (types::settleFieldType(&type, error)) return true;
  *error = "the field " + field->name + ": " + *error;
  return false;
}

}  // namespace harvel::record_types

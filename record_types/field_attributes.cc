#include "record_types/field_attributes.h"

namespace harvel::record_types {
namespace {

std::optional<KeyValue> textValue(const std::string& text) {
  if (text.empty()) return std::nullopt;
  KeyValue value;
  value.text = text;
  return value;
}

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
     [](const KeyValue& value, FieldAttributes* field, std::string*) {
       field->type = value.text;
       return true;
     },
     [](const FieldAttributes& field) { return textValue(field.type); }},
    {"decimals", KeyValue::Kind::kInteger,
     [](const KeyValue& value, FieldAttributes* field, std::string* error) {
       if (value.integer < 0 || value.integer > 99) {
         *error = "decimals = " + std::to_string(value.integer) + " is no count of decimals; write 0 to 99";
         return false;
       }
       field->decimals = static_cast<int>(value.integer);
       return true;
     },
     [](const FieldAttributes& field) -> std::optional<KeyValue> {
       if (!field.decimals) return std::nullopt;
       KeyValue value;
       value.kind = KeyValue::Kind::kInteger;
       value.integer = *field.decimals;
       return value;
     }},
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

}  // namespace harvel::record_types

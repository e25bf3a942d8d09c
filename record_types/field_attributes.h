// A field of a record type as the layout file gives it: where its bytes lie
// and what else the file says of it. Every key a field may have is listed
// once, in field_attributes.cc, with what it sets here: a new attribute is
// one member and one entry there, and the reader, the writer and the
// refusal of an unknown key all follow from that list.
#ifndef HARVEL_RECORD_TYPES_FIELD_ATTRIBUTES_H_
#define HARVEL_RECORD_TYPES_FIELD_ATTRIBUTES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvel::record_types {

struct FieldAttributes {
  std::string name;
  int line = 1;       // of the record, from 1
  long start = 0;     // first byte of the line, from 0
  long length = 0;    // bytes, at least 1
  int sourceLine = 0; // the layout file's line the field is written on
  // Kept as written, for the forms that carry them.
  std::string label;
  std::string description;
  std::string type;
  std::optional<int> decimals;
};

// A key's value as the file gives it: text, a whole number or true/false.
struct KeyValue {
  enum class Kind { kText, kInteger, kBoolean } kind = Kind::kText;
  std::string text;
  long long integer = 0;
  bool boolean = false;
};

// The keys of a field beside its place (name, start, length, end, line, which
// the reader handles itself, since the base of the positions and the choice
// of length or end concern more than one key).
struct FieldKey {
  const char* name;
  KeyValue::Kind kind;
  // Sets the attribute; false with `error` telling what to write instead.
  bool (*set)(const KeyValue& value, FieldAttributes* field, std::string* error);
  // The value to write back, or nothing when the field does not have it.
  std::optional<KeyValue> (*get)(const FieldAttributes& field);
};

const std::vector<FieldKey>& extraFieldKeys();
const FieldKey* findFieldKey(std::string_view name);

// "name, start, length, end, line, label, ...": every key a field may have.
std::string fieldKeyNames();

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_FIELD_ATTRIBUTES_H_

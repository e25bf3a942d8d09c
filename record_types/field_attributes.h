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

#include "types/field_type.h"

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
  // What the field's text means: the type key and the keys beside it
  // (decimals, scale, sign, storage, format, pivot, missing, labels, true,
  // false),
  // settled by settleFieldAttributes once all of the field's keys are read.
  // Text, written as it is, when the file gives none.
  types::FieldType valueType;
};

// A key's value as the file gives it: text, a whole number, true/false, a
// list of texts, or a table of codes and their labels.
struct KeyValue {
  enum class Kind { kText, kInteger, kBoolean, kTexts, kLabels } kind = Kind::kText;
  std::string text;
  long long integer = 0;
  bool boolean = false;
  std::vector<std::string> texts;
  std::vector<types::ValueLabel> labels;  // in the order they are written
};

// The keys of a field beside its place (name, start, length, end, line, which
// the reader handles itself, since the base of the positions and the choice
// of length or end concern more than one key).
struct FieldKey {
  const char* name;
  KeyValue::Kind kind;
  // Sets the attribute; false with `error` telling what to write instead.
  bool (*set)(const KeyValue& value, FieldAttributes* field, std::string* error);
  // The value to write back, or nothing when the field does not have it
  // (or has what leaving the key out gives).
  std::optional<KeyValue> (*get)(const FieldAttributes& field);
};

const std::vector<FieldKey>& extraFieldKeys();
const FieldKey* findFieldKey(std::string_view name);

// "name, start, length, end, line, label, ...": every key a field may have.
std::string fieldKeyNames();

// Once every key of the field is read: a field given decimals and no type
// is a decimal; then the type's attributes are checked together. False with
// `error` naming the field and what to write instead.
bool settleFieldAttributes(FieldAttributes* field, bool typeGiven, std::string* error);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_FIELD_ATTRIBUTES_H_

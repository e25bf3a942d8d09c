/*
 * Builds a JSON description of a table's columns by appending to one string, pairing each name
 * with the type at the same index. Names and labels go through appendString, which quotes and
 * escapes them. Label codes go through appendCode, which reads them by the column's type first, so
 * that a category compares equal to the values in the column.
 */
#include "batch/table_schema.h"

#include "batch/jsonl_form.h"
#include "types/typed_value.h"

namespace harvel::batch {
namespace {

const char* schemaType(types::ValueKind kind) {
  switch (kind) {
    case types::ValueKind::kInteger: return "integer";
    case types::ValueKind::kDecimal: return "number";
    case types::ValueKind::kDate: return "date";
    case types::ValueKind::kTime: return "time";
    case types::ValueKind::kBoolean: return "boolean";
    case types::ValueKind::kText: break;
  }
  return "string";
}

void appendString(std::string_view text, std::string& out) {
  out += '"';
  appendJsonEscaped(text, out);
  out += '"';
}

// A label's code as the column's values are written: a number's code read
// as the number, one that is none left out.
bool appendCode(const types::FieldType& type, const std::string& code, std::string& out) {
  if (type.kind == types::ValueKind::kText) {
    appendString(code, out);
    return true;
  }
  const types::Value value = types::readLabelCode(type, code);
  if (value.state != types::ValueState::kValue) return false;
  std::string written;
  types::appendValueText(type.kind, value, written);
  // JSON has no date or time literal, so these are quoted; numbers and booleans stand bare.
  if (type.kind == types::ValueKind::kDate || type.kind == types::ValueKind::kTime) {
    appendString(written, out);
  } else {
    out += written;
  }
  return true;
}

}  // namespace

std::string tableSchemaJson(const std::vector<std::string>& names, const std::vector<types::FieldType>& types) {
  std::string json = "{\n  \"fields\": [";
  // `types` must be at least as long as `names`, as it is indexed without a check.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const types::FieldType& type = types[i];
    json += i == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ";
    appendString(names[i], json);
    json += ", \"type\": \"";
    json += schemaType(type.kind);
    json += '"';
    if (type.kind == types::ValueKind::kBoolean) json += ", \"trueValues\": [\"true\"], \"falseValues\": [\"false\"]";
    std::string categories;
    for (const types::ValueLabel& label : type.labels) {
      // Each category is built apart, its separator included, so a code that appendCode turns down
      // leaves no stray comma or half-open object in `categories`.
      std::string one = categories.empty() ? "" : ", ";
      one += "{\"value\": ";
      if (!appendCode(type, label.code, one)) continue;
      one += ", \"label\": ";
      appendString(label.label, one);
      categories += one + "}";
    }
    if (!categories.empty()) json += ", \"categories\": [" + categories + "]";
    json += "}";
  }
  json += "\n  ],\n  \"missingValues\": [\"\"]\n}\n";
  return json;
}

}  // namespace harvel::batch

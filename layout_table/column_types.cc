#include "layout_table/column_types.h"

#include <cctype>
#include <string>

namespace harvel::layout {
namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

types::FieldType number(const Column& column) {
  types::FieldType type;
  const int decimals = column.decimals.value_or(0);
  type.kind = types::ValueKind::kDecimal;
  type.decimals = decimals;
  return type;
}

types::FieldType date(const char* format) {
  types::FieldType type;
  type.kind = types::ValueKind::kDate;
  type.format = format;
  return type;
}

// SAS: $ is text; a plain w.d informat (or column input) a number with d
// implied decimals; the date informats of fixed digits a date.
types::FieldType sasType(const Column& column) {
  const std::string informat = lower(column.type);
  if (!informat.empty() && informat[0] == '$') return types::FieldType();
  std::string name;
  for (char c : informat) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    name += c;
  }
  if (name.empty()) return number(column);
  const long width = column.length;
  if (name == "yymmdd" || name == "yymmddn") return width == 8 ? date("YYYYMMDD") : width == 6 ? date("YYMMDD") : types::FieldType();
  if (name == "julian") return width == 7 ? date("YYYYDDD") : width == 5 ? date("YYDDD") : types::FieldType();
  return types::FieldType();
}

// SPSS: A is text, F (or no format) a number with its decimals, N an
// unsigned integer of leading zeros.
types::FieldType spssType(const Column& column) {
  const std::string format = lower(column.type);
  if (format.empty() || format == "f") return number(column);
  if (format == "n" && column.decimals.value_or(0) == 0) {
    types::FieldType type;
    type.kind = types::ValueKind::kInteger;
    type.sign = types::SignForm::kNone;
    return type;
  }
  return types::FieldType();
}

// Stata: the integer storage types, the floating ones, str.
types::FieldType stataType(const Column& column) {
  const std::string storage = lower(column.type);
  types::FieldType type;
  if (storage == "byte" || storage == "int" || storage == "long") type.kind = types::ValueKind::kInteger;
  if (storage == "float" || storage == "double") type.kind = types::ValueKind::kDecimal;
  return type;
}

// DDI: a numeric format with dcml implied decimals; character is text.
types::FieldType ddiType(const Column& column) {
  const std::string format = lower(column.type);
  if (format == "numeric" || (format.empty() && column.decimals.has_value())) return number(column);
  return types::FieldType();
}

// A table: the kind by its name (or a usual word for
// it), the decimals beside it.
types::FieldType namedType(const Column& column) {
  const std::string name = lower(column.type);
  types::FieldType type;
  if (name == "int" || name == "long" || name == "whole") {
    type.kind = types::ValueKind::kInteger;
  } else if (name == "number" || name == "numeric" || name == "num" || name == "n" || name == "real" ||
             name == "float" || name == "double") {
    type.kind = types::ValueKind::kDecimal;
  } else if (name.empty() || !types::kindFromName(name, &type.kind)) {
    return types::FieldType();
  }
  if (type.kind == types::ValueKind::kInteger && column.decimals.value_or(0) > 0) type.kind = types::ValueKind::kDecimal;
  if (type.kind == types::ValueKind::kDecimal) type.decimals = column.decimals.value_or(0);
  return type;
}

}  // namespace

void typeColumns(LayoutForm form, Layout* layout) {
  for (Column& column : layout->columns) {
    // A copybook's and a layout file's reader settle their fields' types themselves.
    if (column.valueType.kind != types::ValueKind::kText || form == LayoutForm::kCopybook ||
        form == LayoutForm::kLayoutFile) {
      continue;
    }
    types::FieldType type;
    switch (form) {
      case LayoutForm::kSasInput: type = sasType(column); break;
      case LayoutForm::kSpssDataList: type = spssType(column); break;
      case LayoutForm::kStataInfix:
      case LayoutForm::kStataDictionary: type = stataType(column); break;
      case LayoutForm::kDdiCodebook: type = ddiType(column); break;
      case LayoutForm::kTable: type = namedType(column); break;
      default: break;
    }
    // The codebook's labels of the values, and the codes it says stand for
    // no value, stay whatever the type.
    type.labels = column.valueType.labels;
    type.missing = column.valueType.missing;
    std::string error;
    // Decimals past what a number holds leave the column text.
    if (types::settleFieldType(&type, &error)) column.valueType = std::move(type);
  }
}

}  // namespace harvel::layout

#include "layout_table/one_type_layout.h"

#include <string>

#include "layout_table/layout_checks.h"
#include "record_types/layout_file_reader.h"

namespace harvel::layout {

record_types::FileLayout fileLayoutOf(const Layout& layout) {
  record_types::RecordType type;
  type.name = kOneTypeName;
  type.lines = layout.lines;
  for (const Column& column : layout.columns) {
    record_types::FieldAttributes field;
    field.name = column.name;
    field.line = column.line;
    field.start = column.start;
    field.length = column.length;
    field.label = column.label;
    field.description = column.description;
    field.valueType = column.valueType;
    type.fields.push_back(std::move(field));
  }
  type.groups = layout.groups;
  record_types::FileLayout file;
  file.types.push_back(std::move(type));
  return file;
}

Outcome readOneTypeLayout(std::string_view text, Layout* layout) {
  *layout = Layout();
  record_types::FileLayout file;
  std::string error;
  if (!record_types::readLayoutText(text, &file, &error)) return Outcome::failure(error);
  if (!file.singleRecord()) {
    return Outcome::failure("has " + std::to_string(file.types.size()) + " record type(s) and " +
                            std::to_string(file.skips.size()) +
                            " rule(s) for its lines; a definition file holds one type without tests: "
                            "run the layout with harvel-batch -f, or keep one [[type]] without when = ...");
  }
  const record_types::RecordType& type = file.types[0];
  for (const record_types::FieldAttributes& field : type.fields) {
    Column column;
    column.name = field.name;
    column.line = field.line;
    column.start = field.start;
    column.length = field.length;
    column.sourceLine = field.sourceLine;
    column.label = field.label;
    column.description = field.description;
    column.valueType = field.valueType;
    layout->columns.push_back(std::move(column));
  }
  layout->groups = type.groups;
  layout->lines = type.lines;
  layout->hasLineColumn = type.lines > 1;
  return finishLayout(layout);
}

}  // namespace harvel::layout

#include "layout/from_definition.h"

#include <algorithm>
#include <memory>

#include "extractor/field_output.h"
#include "extractor/separator_code.h"
#include "job/job_names.h"
#include "layout/file_in_memory.h"
#include "layout/output_files.h"
#include "layout_table/one_type_layout.h"
#include "record_types/layout_file_writer.h"
#include "textio/files/file_system.h"
#include "textio/files/text_input.h"

namespace harvel::layout {
namespace {

std::string fieldName(int number) {
  std::string name = "field ";
  name += std::to_string(number);
  return name;
}

// "fields N and M overlap on line L", or nothing.
std::string overlapOf(const Layout& layout, const std::vector<int>& fields) {
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const Column& a = layout.columns[i];
      const Column& b = layout.columns[j];
      if (a.line == b.line && a.start < b.start + b.length && b.start < a.start + a.length) {
        std::string overlap = "fields ";
        overlap += std::to_string(fields[j]) + " and " + std::to_string(fields[i]) + " overlap on line ";
        overlap += std::to_string(a.line);
        return overlap;
      }
    }
  }
  return "";
}

}  // namespace

Outcome layoutOfDefinitions(const FieldDefinitions& definitions, Edition edition, Layout* layout) {
  *layout = Layout();
  layout->named = false;
  if (definitions.fieldCount <= 0 || definitions.linesPerRecord <= 0) {
    return Outcome::failure("holds no field that cuts a line's text: there is no layout to write");
  }
  layout->lines = definitions.linesPerRecord;
  std::vector<int> fieldOfColumn;
  bool valueHasText = false;
  Column column;
  const int count = std::min<int>(definitions.fieldCount, kMaxFields);
  for (int i = 1; i <= count; ++i) {
    const FieldRow& row = definitions.table.row[i];
    const FieldSource source = fieldSourceOf(row);
    if (!source.failure.ok()) {
      return Outcome::failure(fieldName(i) + " cannot be cut: its line, start or width is out of range");
    }
    if (source.textWidth > 0) {
      if (source.textLine > definitions.linesPerRecord) {
        return Outcome::failure(fieldName(i) + " is on line " + std::to_string(source.textLine) + ", past the record's " +
                                std::to_string(definitions.linesPerRecord) + " lines, so it is always empty");
      }
      if (valueHasText) {
        return Outcome::failure(fieldName(i) + " is written in one value with the field before it (separator code " +
                                "2, 5 or none between them): a layout file's column is one field's text");
      }
      valueHasText = true;
      column.line = source.textLine;
      column.start = source.textStart;
      column.length = source.textWidth;
      fieldOfColumn.push_back(i);
    }
    const std::string_view separator = separatorFor(edition, row.sepCode);
    const bool rowEnd = separator == "\r\n";
    if (separator != "," && !rowEnd) {
      if (!separator.empty()) {
        return Outcome::failure(fieldName(i) + " is followed by \"" + std::string(separator) +
                                "\", which harvel-batch keeps inside the value: a layout file's column is one "
                                "field's text");
      }
      continue;
    }
    if (!valueHasText) {
      return Outcome::failure(fieldName(i) + " ends a value no field gives text to: a layout file has no column that is "
                              "always empty");
    }
    std::string columnName(1, 'c');
    columnName += std::to_string(layout->columns.size() + 1);
    column.name = std::move(columnName);
    layout->columns.push_back(column);
    valueHasText = false;
    if (rowEnd && i < count) {
      return Outcome::failure(fieldName(i) + " ends a row before the record's last field: a layout file's record is "
                              "one row");
    }
    if (rowEnd) {
      const std::string overlap = overlapOf(*layout, fieldOfColumn);
      if (!overlap.empty()) return Outcome::failure(overlap + ": a layout file's fields do not overlap");
      return Outcome();
    }
  }
  return Outcome::failure("its last field does not end the row (separator code 1 or 4): each record is one row of a "
                          "layout file");
}

Outcome writeDefinitionAsLayoutFile(const Options& options, const std::string& text, Edition edition,
                                    std::vector<std::string>* notes) {
  const std::string name = options.layoutName;
  if (!options.output.empty() || !options.headerOut.empty() || !options.layoutOut.empty() ||
      !options.dataName.empty() || !options.recordLength.empty() || options.lines > 0) {
    return Outcome::failure(name + " is a field-definition file already: give --layout-file-out FILE alone to write "
                            "its layout file");
  }
  FileInMemory memory(systemFileSystem(), name, text);
  std::unique_ptr<TextInput> input;
  if (!openInputFile(memory, name, &input).ok()) return Outcome::failure(name + ": cannot be read");
  JobNames names;
  auto definitions = std::make_unique<FieldDefinitions>();
  if (!loadFieldDefinitions(*input, names, definitions.get()).ok()) return Outcome::failure(name + ": cannot be read");
  Layout layout;
  const Outcome converted = layoutOfDefinitions(*definitions, edition, &layout);
  if (!converted.ok()) return Outcome::failure(name + " (a field-definition file) " + converted.message());
  HARVEL_LAYOUT_RETURN_IF_FAILED(writeFiles(
      {{"layout file", options.layoutFileOut,
        record_types::formatLayoutFile(fileLayoutOf(layout), "Layout of one record type, from " + name)}},
      options.force, {name}));
  notes->push_back("the layout file holds the fields of " + name + "; harvel-fld --data-ext " + names.dataExt +
                   " --output-ext " + names.outputExt + " " + options.layoutFileOut +
                   " writes a definition file of them again, with what --separator and --quote say between and "
                   "around them");
  return Outcome();
}

}  // namespace harvel::layout

#include "batch/row_output.h"

#include <utility>

#include "extractor/record_loop.h"

namespace harvel::batch {

RowOutput planRowOutput(Edition edition, const FieldDefinitions& definitions, RowFormat format,
                        std::vector<std::string> names, bool trim, bool header,
                        std::vector<const ColumnValueWriter*> typed) {
  return planRowOutput(planCsv(edition, definitions), definitions.linesPerRecord, format, std::move(names), trim,
                       header, std::move(typed));
}

RowOutput planRowOutput(CsvPlan values, int linesPerRecord, RowFormat format, std::vector<std::string> names,
                        bool trim, bool header, std::vector<const ColumnValueWriter*> typed) {
  RowOutput rows;
  rows.values = std::move(values);
  rows.names = names.empty() ? defaultColumnNames(rows.values) : std::move(names);
  // The keys of JSON Lines are the names as the CSV header gives them.
  if (trim) {
    for (std::string& name : rows.names) name = std::string(withoutEndBlanks(name));
  }
  rows.form = makeRowForm(format, rows.names);
  rows.form->setColumnWriters(std::move(typed));
  rows.trim = trim;
  rows.header = header;
  rows.blocks = planRowBlocks(rows.values, *rows.form, linesPerRecord, trim);
  return rows;
}

Status writeRows(TextInput& data, TextOutput& output, const FieldDefinitions& definitions, const RowOutput& rows,
                 RecordBuffer& buffer, long* recordsWritten, RowRoute route, bool withStart) {
  CsvWriter writer(output, rows.values, rows.trim, *rows.form);
  if (withStart) HARVEL_RETURN_IF_FAILED(writer.writeHeader(rows.names, rows.header));
  const auto writeOne = [&writer](const RecordBuffer& buffer) { return writer.writeRecord(buffer); };
  if (route.byBlocks && rows.blocks.usable) {
    HARVEL_RETURN_IF_FAILED(writeRecordsByBlock(
        data, output, definitions, buffer, recordsWritten,
        [&](const BlockBytes& bytes, const OutputRoom& room, RecordBuffer& buffer) {
          return writeRowsInBlock(route.path, rows.blocks, definitions.linesPerRecord, bytes, room, buffer);
        },
        writeOne));
  } else {
    HARVEL_RETURN_IF_FAILED(forEachRecord(data, definitions, buffer, recordsWritten, writeOne));
  }
  return writer.finish();
}

}  // namespace harvel::batch

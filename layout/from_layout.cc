#include "layout/from_layout.h"

#include <cerrno>
#include <cstring>

#include "layout/definition_job.h"
#include "layout/output_files.h"
#include "layout/record_lengths.h"
#include "layout/separator_use.h"
#include "layout_table/layout_file.h"
#include "layout_table/layout_form.h"
#include "layout_table/layout_table.h"

namespace harvel::layout {

Outcome writeFromLayout(const Options& options, std::vector<std::string>* notes) {
  std::string text;
  HARVEL_LAYOUT_RETURN_IF_FAILED(readLayoutFile("layout", options.layoutName, &text));
  Layout layout;
  HARVEL_LAYOUT_RETURN_IF_FAILED(readLayoutFile(options.layoutName, text, options.base, &layout, notes));
  if (options.lines > 0) {
    if (options.lines < layout.lines) {
      return Outcome::failure("--lines " + std::to_string(options.lines) + " is fewer than the layout's lines: it has a column on line " +
                              std::to_string(layout.lines));
    }
    layout.lines = options.lines;
  }

  DefinitionSettings settings;
  HARVEL_LAYOUT_RETURN_IF_FAILED(settingsFromOptions(options, options.dataName, &settings));

  std::vector<long> lengths;
  bool lengthsKnown = true;
  if (!options.recordLength.empty()) {
    HARVEL_LAYOUT_RETURN_IF_FAILED(parseRecordLengths(options.recordLength, layout.lines, &lengths));
  } else if (!options.dataName.empty()) {
    SeparatorUse separators(separatorCharOf(settings.sepCode), layout.lines);
    HARVEL_LAYOUT_RETURN_IF_FAILED(measureRecordLengths(options.dataName, layout.lines, &lengths, notes, &separators,
                                                        options.loneLineFeedsEndLines));
    quoteColumnsHolding(layout, separators.columnsHolding(layout), &settings, notes);
  } else {
    lengths = lengthsReachedByColumns(layout);
    lengthsKnown = false;
  }

  Definition definition;
  std::vector<PlannedFile> files;
  Outcome planned = planDefinitionFiles(options, layout, lengths, lengthsKnown, settings, &definition, &files, notes);
  // A column at fault names the layout's line it comes from.
  if (!planned.ok()) {
    return planned.message().rfind("line ", 0) == 0 ? Outcome::failure(options.layoutName + " " + planned.message())
                                                    : planned;
  }
  std::vector<std::string> inputs = {options.layoutName};
  if (!options.dataName.empty()) inputs.push_back(options.dataName);
  return writeFiles(files, options.force, inputs);
}

}  // namespace harvel::layout

#include "layout/from_layout.h"

#include <cerrno>
#include <cstring>

#include "layout/definition_job.h"
#include "layout/from_definition.h"
#include "layout/output_files.h"
#include "layout/record_lengths.h"
#include "layout/separator_use.h"
#include "layout_table/copybook_types.h"
#include "layout_table/layout_checks.h"
#include "layout_table/layout_file.h"
#include "layout_table/layout_form.h"
#include "layout_table/layout_table.h"
#include "layout_table/one_type_layout.h"
#include "record_types/layout_file_writer.h"

namespace harvel::layout {
namespace {

// A copybook of several records: a layout file gives each its type, and no
// one definition file, table or header can, so only the layout file is
// written; types the copybook does not tell apart are written without
// tests, for the user to give them.
Outcome writeCopybookTypes(const Options& options, const record_types::FileLayout& types, const std::string& untold,
                           std::vector<std::string>* notes) {
  std::string names;
  for (const record_types::RecordType& type : types.types) names += (names.empty() ? "" : ", ") + type.name;
  const std::string found = "the copybook " + options.layoutName + " describes " + std::to_string(types.types.size()) +
                            " kinds of record (" + names + "), which one definition file cannot cut";
  if (options.layoutFileOut.empty()) {
    return Outcome::failure(found + ": give --layout-file-out FILE for a layout file with a type for each record");
  }
  if (!options.output.empty() || !options.headerOut.empty() || !options.dataName.empty() ||
      !options.recordLength.empty() || options.lines > 0) {
    return Outcome::failure(found + ", nor one header or record length: give --layout-file-out FILE alone");
  }
  const std::string text = record_types::formatLayoutFile(
      types, "Record types of the copybook " + options.layoutName + ", one for each record");
  HARVEL_LAYOUT_RETURN_IF_FAILED(
      writeFiles({{"layout file", options.layoutFileOut, text}}, options.force, {options.layoutName}));
  if (!untold.empty()) {
    notes->push_back(options.layoutName + ": " + untold + "; the types in " + options.layoutFileOut +
                     " have no tests yet: give each its when = { at = ..., equals = ... } before harvel-batch -f " +
                     options.layoutFileOut + " reads them");
  }
  return Outcome();
}

// A layout with packed or binary columns, whose bytes only records read by
// their length keep: no definition file cuts them from lines, but a layout
// file holds their types for harvel-batch --record-length, and is written
// alone.
Outcome writeStoredLayout(const Options& options, const Layout& layout, const Outcome& refused,
                          std::vector<std::string>* notes) {
  // A column at fault names the layout's line it comes from.
  const std::string named =
      refused.message().rfind("line ", 0) == 0 ? options.layoutName + " " + refused.message() : refused.message();
  if (options.layoutFileOut.empty() || !options.output.empty() || !options.headerOut.empty() ||
      !options.dataName.empty() || !options.recordLength.empty()) {
    return Outcome::failure(named + (options.layoutFileOut.empty()
                                         ? "; --layout-file-out FILE alone writes its layout file"
                                         : "; no definition, header or record length is made of it: give "
                                           "--layout-file-out FILE alone"));
  }
  const std::string text =
      record_types::formatLayoutFile(fileLayoutOf(layout), "Layout of one record type, from " + options.layoutName);
  HARVEL_LAYOUT_RETURN_IF_FAILED(
      writeFiles({{"layout file", options.layoutFileOut, text}}, options.force, {options.layoutName}));
  notes->push_back(named + "; so only " + options.layoutFileOut + " is written, no definition file");
  return Outcome();
}

}  // namespace

Outcome writeFromLayout(const Options& options, Edition edition, std::vector<std::string>* notes) {
  std::string text;
  HARVEL_LAYOUT_RETURN_IF_FAILED(readLayoutFile("layout", options.layoutName, &text));
  if (!options.layoutFileOut.empty() && findLayoutForm(text, options.layoutName) == LayoutForm::kDefinitionFile) {
    return writeDefinitionAsLayoutFile(options, text, edition, notes);
  }
  if (findLayoutForm(text, options.layoutName) == LayoutForm::kCopybook) {
    record_types::FileLayout types;
    bool several = false;
    std::string untold;
    std::vector<std::string> read;
    HARVEL_LAYOUT_RETURN_IF_FAILED(readCopybookTypes(options.layoutName, text, &types, &read, &several, &untold));
    if (several) {
      notes->insert(notes->end(), read.begin(), read.end());
      return writeCopybookTypes(options, types, untold, notes);
    }
  }
  Layout layout;
  HARVEL_LAYOUT_RETURN_IF_FAILED(readLayoutFile(options.layoutName, text, options.base, &layout, notes));
  if (options.lines > 0) {
    if (options.lines < layout.lines) {
      return Outcome::failure("--lines " + std::to_string(options.lines) + " is fewer than the layout's lines: it has a column on line " +
                              std::to_string(layout.lines));
    }
    layout.lines = options.lines;
  }
  if (const Outcome lines = checkReadAsLines(layout); !lines.ok()) {
    return writeStoredLayout(options, layout, lines, notes);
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
                                                        options.loneLineFeedsEndLines, options.dataEncoding));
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

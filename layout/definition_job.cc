/*
 * Turns the command's options and a finished layout into the texts of the files a job needs.
 * settingsFromOptions() comes first; quoteColumnsHolding() may then add to the settings the
 * columns found to need quotes, and planDefinitionFiles() passes those settings on to build the
 * definition. Nothing is written to disk here: the planned files are only added to the caller's
 * list.
 */
#include "layout/definition_job.h"

#include "job/job_names.h"
#include "layout_table/csv_value.h"
#include "layout_table/one_type_layout.h"
#include "record_types/layout_file_writer.h"
#include "textio/files/path.h"
#include "textio/files/words.h"

namespace harvel::layout {
namespace {

// The data extension the launcher would split from the file's own name.
std::string extensionOf(const std::string& path) {
  JobNames names;
  // Only the last component is split, so a dot in a directory name is not taken for an extension.
  names.baseName = lastComponentOf(path);
  splitDataExtension(names);
  return names.dataExt;
}

}  // namespace

Outcome settingsFromOptions(const Options& options, const std::string& dataName, DefinitionSettings* settings) {
  *settings = DefinitionSettings();
  HARVEL_LAYOUT_RETURN_IF_FAILED(separatorCode(options.separator, &settings->sepCode));
  HARVEL_LAYOUT_RETURN_IF_FAILED(quoteChoice(options.quote, settings));
  settings->dataExt = ".dat";
  if (!options.dataExt.empty()) {
    settings->dataExt = options.dataExt;
  } else if (!dataName.empty()) {
    const std::string own = extensionOf(dataName);
    // An extension taken from the data file's name is used only if it passes the check; otherwise
    // ".dat" stands without an error. One given as an option is checked below and fails the call.
    if (!own.empty() && checkExtension("", own).ok()) settings->dataExt = own;
  }
  settings->outputExt = options.outputExt;
  HARVEL_LAYOUT_RETURN_IF_FAILED(checkExtension("the data extension", settings->dataExt));
  HARVEL_LAYOUT_RETURN_IF_FAILED(checkExtension("the output extension", settings->outputExt));
  // The run refuses to write over its own input, and a name that differs
  // only in letter case may be the same file.
  const std::string output = lowered(settings->outputExt);
  // Compared in lower case, so ".DAT" for the output is refused beside ".dat" for the data, and so
  // is ".FLD".
  if (output == lowered(settings->dataExt) || output == ".fld") {
    return Outcome::failure("the output extension " + settings->outputExt +
                            " would name one of the job's input files");
  }
  return Outcome();
}

Outcome headerLine(const Layout& layout, int sepCode, std::string* line) {
  const char separator = separatorCharOf(sepCode);
  if (separator == 0) {
    return Outcome::failure("--header needs a separator between the values, and --separator none has none");
  }
  // Cleared only after the separator is known, so a failure leaves the caller's line as it was.
  // Columns ID and NAME with a comma give "ID,NAME" and CR LF.
  line->clear();
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (i > 0) *line += separator;
    *line += csvValue(layout.columns[i].name, separator);
  }
  *line += "\r\n";
  return Outcome();
}

void quoteColumnsHolding(const Layout& layout, const std::vector<bool>& holding, DefinitionSettings* settings,
                         std::vector<std::string>* notes) {
  // A quoting choice the user made stands, and no note is added.
  if (settings->quote != QuoteChoice::kAuto) return;
  settings->autoQuoted = holding;
  std::string names;
  // The flags go by column position, so there must be no more of them than the layout has columns.
  for (std::size_t i = 0; i < holding.size(); ++i) {
    if (holding[i]) names += (names.empty() ? "" : ", ") + layout.columns[i].name;
  }
  if (!names.empty()) {
    notes->push_back(std::string("quoting the columns whose text holds \"") + separatorCharOf(settings->sepCode) +
                     "\" in the data: " + names);
  }
}

Outcome planDefinitionFiles(const Options& options, const Layout& layout, const std::vector<long>& lineLengths,
                            bool lengthsKnown, const DefinitionSettings& settings, Definition* definition,
                            std::vector<PlannedFile>* files, std::vector<std::string>* notes) {
  // Built first, so a layout that makes no valid definition plans no file at all.
  HARVEL_LAYOUT_RETURN_IF_FAILED(buildDefinition(layout, lineLengths, lengthsKnown, settings, definition, notes));
  files->push_back({"definition file", options.output, formatDefinition(*definition)});
  if (!options.headerOut.empty()) {
    std::string line;
    // A failure here returns with the definition file already in the list, so the list is complete
    // only on success.
    HARVEL_LAYOUT_RETURN_IF_FAILED(headerLine(layout, settings.sepCode, &line));
    files->push_back({"header file", options.headerOut, line});
  }
  if (!options.layoutFileOut.empty()) {
    // The layout file's heading names the data when the layout was inferred from it, and the named
    // layout otherwise.
    const std::string from = options.inferName.empty() ? options.layoutName : "the data " + options.inferName;
    files->push_back({"layout file", options.layoutFileOut,
                      record_types::formatLayoutFile(fileLayoutOf(layout), "Layout of one record type, from " + from)});
  }
  return Outcome();
}

}  // namespace harvel::layout

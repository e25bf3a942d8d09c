#include "layout/from_data.h"

#include "check/check_job.h"
#include "layout/definition_job.h"
#include "layout/draft.h"
#include "layout/file_in_memory.h"
#include "layout/output_files.h"
#include "layout_table/definition_writer.h"
#include "layout_table/layout_table.h"
#include "record_types/layout_file_writer.h"
#include "textio/files/path.h"
#include "textio/files/words.h"

namespace harvel::layout {
namespace {

// The run finds the data as the definition file's base name followed by
// the header's data extension.
std::string baseOf(const std::string& path, const std::string& extension) {
  std::string name(lastComponentOf(path));
  if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
    name.resize(name.size() - extension.size());
  }
  return name;
}

// Lines of record types: a layout file gives each its type, and no one
// definition file, table or header can, so only the layout file is written.
Outcome writeTypes(const Options& options, const Draft& draft, std::ostream& report) {
  std::string codes;
  for (const TypeLines& type : draft.typeLines) codes += (codes.empty() ? "\"" : ", \"") + type.code + "\"";
  const long types = static_cast<long>(draft.typeLines.size());
  const long bytes = static_cast<long>(draft.types.codeLength);
  const std::string found = "the data file " + options.inferName + " holds lines of " +
                            plural(types, "record type", "record types") + " told apart by their first " +
                            (draft.byCharacters ? plural(bytes, "character", "characters") : plural(bytes, "byte", "bytes")) + " (" + codes + "), which one definition file cannot cut";
  const std::string instead = "; give --lines N to draft one record of N lines all the same";
  if (options.layoutFileOut.empty()) {
    return Outcome::failure(found + ": give --layout-file-out FILE for a layout file with a type for each code" +
                            instead);
  }
  if (!options.output.empty() || !options.layoutOut.empty() || !options.headerOut.empty()) {
    return Outcome::failure(found + ", nor one layout table or header: give --layout-file-out FILE alone" + instead);
  }
  const std::string text = record_types::formatLayoutFile(
      draft.typesLayout, "Record types drafted from the data " + options.inferName + ", told apart by their code");
  HARVEL_LAYOUT_RETURN_IF_FAILED(writeFiles({{"layout file", options.layoutFileOut, text}}, options.force,
                                            {options.inferName}));
  report << "Drafted from " << options.inferName << ":\n"
         << describeDraft(draft) << "The layout file " << options.layoutFileOut
         << " holds a [[type]] for each code, tested at the line's start; harvel-batch -f "
         << options.layoutFileOut << " " << options.inferName << " writes a CSV file for each type.\n";
  report.flush();
  return Outcome();
}

}  // namespace

Outcome writeFromData(const Options& options, bool autoQuoted, std::ostream& report, bool styled,
                      std::vector<std::string>* notes) {
  DefinitionSettings settings;
  HARVEL_LAYOUT_RETURN_IF_FAILED(settingsFromOptions(options, options.inferName, &settings));
  Draft draft;
  HARVEL_LAYOUT_RETURN_IF_FAILED(
      draftLayout(options.inferName, options.lines, separatorCharOf(settings.sepCode), &draft, notes,
                  options.loneLineFeedsEndLines, options.dataEncoding, true));
  if (draft.typed()) return writeTypes(options, draft, report);
  quoteColumnsHolding(draft.layout, draft.holdsSeparator, &settings, notes);
  Definition definition;
  std::vector<PlannedFile> files;
  HARVEL_LAYOUT_RETURN_IF_FAILED(planDefinitionFiles(options, draft.layout, draft.lineLengths, true, settings,
                                                     &definition, &files, notes));
  const std::string table = formatLayout(draft.layout);
  if (!options.layoutOut.empty()) files.push_back({"layout table", options.layoutOut, table});
  HARVEL_LAYOUT_RETURN_IF_FAILED(writeFiles(files, options.force, {options.inferName}));

  report << "Drafted from " << options.inferName << ":\n" << describeDraft(draft);
  if (options.layoutOut.empty()) {
    report << "The layout table (keep it with --layout-out FILE):\n";
    for (char c : table) {
      if (c != '\r') report << c;
    }
  }
  if (!options.output.empty() && baseOf(options.output, ".fld") != baseOf(options.inferName, settings.dataExt)) {
    report << "Note: the launcher runs JOB.fld with JOB" << settings.dataExt << "; name the definition file "
           << baseOf(options.inferName, settings.dataExt) << ".fld to run it on " << options.inferName << ".\n";
  }
  report << "\n";

  // The data is checked as it was drafted from. (The definition file is
  // read the same way; it is written with CR LF line ends, which that
  // reading leaves as they are.)
  // The draft read the data once and took what its check needs on the way.
  for (const long length : draft.lineLengths) draft.readForCheck.readsOfLines.push_back(readsOfLine(length));
  checker::CheckOptions check;
  check.loneLineFeedsEndLines = options.loneLineFeedsEndLines;
  FileSystem& reads = systemFileSystem();
  check.edition = autoQuoted ? Edition::kAutoQuoted : Edition::kFlagQuoted;
  check.styled = styled;
  if (draft.fromStream) {
    notes->push_back("the data was a stream, read once, so the draft is not checked against it; run harvel-check "
                     "on the definition file with the data in a file");
  } else if (options.output.empty()) {
    // Checked from memory, under the name the launcher would look for.
    const std::string base = baseOf(options.inferName, settings.dataExt) + ".fld";
    const std::string folder = folderOf(options.inferName);
    const std::string name = options.inferName.find('/') == std::string::npos ? base
                             : folder == "/"                                 ? folder + base
                                                                             : folder + "/" + base;
    FileInMemory definitionFile(reads, name, files.front().text);
    (void)checker::checkFilesReadElsewhere(name, options.inferName, check, report, nullptr, definitionFile,
                                           draft.readForCheck);
  } else {
    (void)checker::checkFilesReadElsewhere(options.output, options.inferName, check, report, nullptr, reads,
                                           draft.readForCheck);
  }
  report.flush();
  return Outcome();
}

}  // namespace harvel::layout

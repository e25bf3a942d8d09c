/*
 * Turns the bytes of a layout into the definition text the extractor loads, and can put such text
 * behind a descriptor. A definition file passes through untouched; any other form is read into
 * columns, from which a definition is built and formatted, with the names, types and groups kept
 * beside it. Failures travel as an Outcome, those of the descriptor as -1 and errno.
 */
#include "batch/published_layout.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "layout_table/definition_writer.h"
#include "layout_table/layout_form.h"
#include "textio/files/full_io.h"

namespace harvel::batch {

layout::Outcome prepareLayout(const std::string& path, std::string text, layout::PositionBase base,
                              PreparedLayout* prepared, bool recordsByLength) {
  *prepared = PreparedLayout();
  if (layout::findLayoutForm(text, path) == layout::LayoutForm::kDefinitionFile) {
    // A base asked for is refused rather than silently ignored, since this branch makes no use of
    // it.
    if (base != layout::PositionBase::kFound) {
      return layout::Outcome::failure("--zero-based and --one-based tell how a layout table counts; " + path +
                                      " is a field-definition file");
    }
    prepared->definitionFile = true;
    prepared->definitionText = std::move(text);
    return layout::Outcome();
  }
  layout::Layout columns;
  HARVEL_LAYOUT_RETURN_IF_FAILED(layout::readLayoutFile(path, text, base, &columns, &prepared->notes));
  // harvel-fld's defaults: values separated by commas, unquoted for want of
  // the data, the record as long as its columns reach.
  layout::DefinitionSettings settings;
  settings.outputExt = kConvertedOutputExt;
  settings.recordsByLength = recordsByLength;
  layout::Definition definition;
  const layout::Outcome built = layout::buildDefinition(columns, layout::lengthsReachedByColumns(columns), false,
                                                        settings, &definition, &prepared->notes);
  if (!built.ok()) {
    const bool placed = built.message().rfind("line ", 0) == 0;
    return layout::Outcome::failure(path + (placed ? " " : ": ") + built.message());
  }
  prepared->definitionText = layout::formatDefinition(definition);
  // The names stay empty or hold one entry for each column, in the order of the types.
  if (columns.named) {
    for (const layout::Column& column : columns.columns) prepared->names.push_back(column.name);
  }
  for (const layout::Column& column : columns.columns) prepared->types.push_back(column.valueType);
  prepared->groups = columns.groups;
  return layout::Outcome();
}

layout::Outcome layoutNames(const std::string& path, const std::string& text, std::vector<std::string>* names) {
  layout::Layout columns;
  std::vector<std::string> notes;  // where the columns lie does not matter here
  HARVEL_LAYOUT_RETURN_IF_FAILED(layout::readLayoutFile(path, text, layout::PositionBase::kFound, &columns, &notes));
  // Cleared only after a successful read, so a failure leaves the caller's names as they were.
  names->clear();
  for (const layout::Column& column : columns.columns) names->push_back(column.name);
  return layout::Outcome();
}

int descriptorReading(const std::string& bytes) {
  const int fd = ::memfd_create("harvel-batch-layout", MFD_CLOEXEC);
  if (fd < 0) return -1;
  int error = writeAll(fd, bytes.data(), bytes.size());
  // Writing left the offset at the end; without the return to 0 a reader would find no bytes.
  if (error == 0 && ::lseek(fd, 0, SEEK_SET) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    // close may change errno, so the first error is put back after it.
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace harvel::batch

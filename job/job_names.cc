#include "job/job_names.h"

#include "textio/console/console.h"
#include "textio/files/path.h"

namespace harvel {

void setDefaultExtensions(JobNames& names) {
  names.dataExt = ".dat";
  names.outputExt = ".xtr";
  names.definitionExt = ".fld";
}

void splitDataExtension(JobNames& names) {
  // Only the last component of a path is looked at, so a folder with a dot
  // ("reports.2026/staff", "./staff") splits nothing; and only a "." after
  // its first byte splits: ".X" is a name, not an extension.
  const std::size_t start = names.baseName.size() - lastComponentOf(names.baseName).size();
  const std::size_t dot = names.baseName.find('.', start);
  if (dot == std::string::npos || dot == start) return;
  names.dataExt = names.baseName.substr(dot);
  names.baseName.resize(dot);
}

bool isUnnamed(const JobNames& names) {
  return names.baseName.empty() || names.baseName == " ";
}

void reportCannotOpen(const JobNames& names) {
  printText("File ");
  printText(names.baseName);
  printText(" cannot be opened");
  printLineEnd();
  endProgram(ExitStatus::kCannotOpen);
}

void askBaseName(JobNames& names) {
  printText("Enter filename ");
  promptLine("");
  names.baseName = takeStringItem();
}

}  // namespace harvel

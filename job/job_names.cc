#include "job/job_names.h"

#include "textio/console/console.h"

namespace harvel {

void setDefaultExtensions(JobNames& names) {
  names.dataExt = ".dat";
  names.outputExt = ".xtr";
  names.definitionExt = ".fld";
}

void splitDataExtension(JobNames& names) {
  // Only a "." after the first byte splits: ".X" is a name, not an extension.
  const std::size_t dot = names.baseName.find('.');
  if (dot == std::string::npos || dot == 0) return;
  names.dataExt = names.baseName.substr(dot);
  names.baseName.resize(dot);
}

bool isUnnamed(const JobNames& names) {
  return names.baseName.empty() || names.baseName == " ";
}

void askBaseName(JobNames& names) {
  printText("Enter filename ");
  promptLine("");
  names.baseName = takeStringItem();
}

}  // namespace harvel

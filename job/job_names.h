// JobNames: the four names of one job, always in this order. File names are
// the base name followed directly by an extension.
#ifndef HARVEL_JOB_JOB_NAMES_H_
#define HARVEL_JOB_JOB_NAMES_H_

#include <string>

namespace harvel {

struct JobNames {
  std::string dataExt;        // with its leading ".", normally ".dat"
  std::string outputExt;      // normally ".xtr"
  std::string definitionExt;  // normally ".fld"
  std::string baseName;
};

// ".dat", ".xtr", ".fld".
void setDefaultExtensions(JobNames& names);

// A "." after the first byte of baseName's last path component moves itself
// and the rest of baseName into dataExt.
void splitDataExtension(JobNames& names);

// True when baseName is empty or exactly one blank: no job was named.
bool isUnnamed(const JobNames& names);

// "Enter filename ", the "? " marker, one typed line; its first string item
// becomes baseName.
void askBaseName(JobNames& names);

// "File NAME cannot be opened" with the base name alone, the same for any
// file of the job, then the program's end with status 1.
[[noreturn]] void reportCannotOpen(const JobNames& names);

}  // namespace harvel

#endif  // HARVEL_JOB_JOB_NAMES_H_

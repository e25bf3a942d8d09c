// What a layout file makes of a data file, in words, for harvel-check: the
// records of each type, the types never seen, the lines each rule skips,
// the lines no type takes (the first of them shown), the lines two types
// take (the first type wins), and the first rows of each type, each value
// in brackets.
#ifndef HARVEL_RECORD_TYPES_LAYOUT_REPORT_H_
#define HARVEL_RECORD_TYPES_LAYOUT_REPORT_H_

#include <string>

#include "record_types/file_layout.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"

namespace harvel::record_types {

struct LayoutReport {
  std::string text;
  // Something the layout's author probably does not mean: rejects, a type
  // never seen, lines two types take.
  bool findings = false;
};

Status reportLayout(const FileLayout& layout, TextInput& data, int previewRows, LayoutReport* report);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_LAYOUT_REPORT_H_

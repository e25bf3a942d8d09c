// Writing a layout file: the TOML that layout_file_reader.h reads back into
// the same layout, positions counted from 1, one field a line.
#ifndef HARVEL_RECORD_TYPES_LAYOUT_FILE_WRITER_H_
#define HARVEL_RECORD_TYPES_LAYOUT_FILE_WRITER_H_

#include <string>
#include <string_view>

#include "record_types/file_layout.h"

namespace harvel::record_types {

// `comment` (may be empty) opens the file as a comment line.
std::string formatLayoutFile(const FileLayout& layout, std::string_view comment);

// `text` as a TOML basic string, quotes included.
std::string tomlString(std::string_view text);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_LAYOUT_FILE_WRITER_H_

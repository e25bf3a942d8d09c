// The parts of a path: its folder and its last component.
#ifndef HARVEL_TEXTIO_FILES_PATH_H_
#define HARVEL_TEXTIO_FILES_PATH_H_

#include <string>
#include <string_view>

namespace harvel {

// Everything before the last "/": "." for a path without one, "/" for a
// name at the root.
std::string folderOf(std::string_view path);

// What follows the last "/" (the whole path when there is none).
std::string_view lastComponentOf(std::string_view path);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_PATH_H_

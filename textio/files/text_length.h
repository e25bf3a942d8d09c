// The longest text the system handles, in bytes: a line of a file, an item,
// a typed line, a file name.
#ifndef HARVEL_TEXTIO_FILES_TEXT_LENGTH_H_
#define HARVEL_TEXTIO_FILES_TEXT_LENGTH_H_

#include <cstddef>

namespace harvel {

inline constexpr std::size_t kMaxTextLength = 255;

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_TEXT_LENGTH_H_

// Taking one string item from a typed line.
#ifndef HARVEL_TEXTIO_FILES_STRING_ITEM_H_
#define HARVEL_TEXTIO_FILES_STRING_ITEM_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace harvel {

// The next string item of `line` from `position`, which moves past the item
// and a comma after it. Leading blanks, tabs and line feeds are skipped; a
// double-quoted item runs to the closing quote (or the line's end); any other
// item runs to the next comma or the line's end, unchanged.
std::string takeStringItemFrom(std::string_view line, std::size_t& position);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_STRING_ITEM_H_

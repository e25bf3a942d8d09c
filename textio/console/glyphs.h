// How a byte that takes a screen cell looks at a UTF-8 terminal: printable
// bytes as themselves, code 0 as a blank, the other codes below 32, 127 and
// the bytes 128 to 255 as the symbols of the classic PC character set.
#ifndef HARVEL_TEXTIO_CONSOLE_GLYPHS_H_
#define HARVEL_TEXTIO_CONSOLE_GLYPHS_H_

#include <string_view>

namespace harvel {

// The UTF-8 text of the one-cell symbol for `byte`.
std::string_view glyphFor(unsigned char byte);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_GLYPHS_H_

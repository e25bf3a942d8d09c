// The small line editor of the prompted line: keys are appended and shown
// through the screen writer, Backspace and Left take back the last one, Esc
// the whole line. No moving within the line, no history.
#ifndef HARVEL_TEXTIO_CONSOLE_LINE_EDITOR_H_
#define HARVEL_TEXTIO_CONSOLE_LINE_EDITOR_H_

#include <functional>
#include <string>

#include "textio/files/text_length.h"

namespace harvel {

// Gives the next key (keys.h); kNoMoreBytes when the input has ended, which
// ends the line like Enter.
using KeySource = std::function<int()>;
// Writes one byte through the screen writer.
using ByteWriter = std::function<void(unsigned char)>;

std::string editLine(const KeySource& nextKey, const ByteWriter& write);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_LINE_EDITOR_H_

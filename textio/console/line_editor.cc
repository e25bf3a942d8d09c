#include "textio/console/line_editor.h"

#include "textio/console/keys.h"
#include "textio/console/screen_model.h"

namespace harvel {
namespace {

// Erasing goes back one column per character, whatever the character did to
// the cursor when it was shown.
void eraseLast(std::string& line, const ByteWriter& write) {
  line.pop_back();
  write(control::kCursorLeft);
  write(' ');
  write(control::kCursorLeft);
}

}  // namespace

std::string editLine(const KeySource& nextKey, const ByteWriter& write) {
  std::string line;
  for (;;) {
    const int key = nextKey();
    if (key == kKeyEnter || key == kNoMoreBytes) return line;
    if (key == kKeyBackspace || key == kKeyLeft) {
      if (!line.empty()) eraseLast(line, write);
    } else if (key == kKeyEsc) {
      while (!line.empty()) eraseLast(line, write);
    } else if (line.size() < kMaxTextLength) {
      // Every other key is a character, control codes included; they take
      // effect on the screen as the writer makes them. Code 0 shows as a blank.
      const auto code = static_cast<unsigned char>(key);
      line.push_back(static_cast<char>(code));
      write(code);
    }
  }
}

}  // namespace harvel

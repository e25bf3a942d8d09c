// A line of data read by characters: its text in UTF-8, already cleaned as
// the run cleans a line (a control character is a blank; a byte the
// encoding does not know is U+FFFD), and where each character begins, so a
// field is cut by character positions whatever the bytes of its letters.
#ifndef HARVEL_ENCODING_CHARACTER_LINE_H_
#define HARVEL_ENCODING_CHARACTER_LINE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/files/text_length.h"

namespace harvel::encoding {

// The most bytes one character takes in UTF-8.
inline constexpr std::size_t kMostCharacterBytes = 4;

struct CharacterLine {
  // The UTF-8 text; a decoder writes each character's bytes as 4 whole
  // bytes, of which only its own count, so the room runs 4 bytes past.
  char text[kMaxTextLength * kMostCharacterBytes + kMostCharacterBytes] = {};
  // starts[i] is where character i begins; starts[characters] is the end.
  std::uint16_t starts[kMaxTextLength + 1] = {};
  std::uint16_t characters = 0;

  std::size_t bytes() const { return starts[characters]; }
  // The text of the characters [start, start + width), cut at the line's end.
  std::string_view piece(std::size_t start, std::size_t width) const {
    if (start >= characters) return {};
    const std::size_t end = std::min<std::size_t>(characters, start + width);
    return std::string_view(text + starts[start], starts[end] - starts[start]);
  }
};

// What a decoder met in one line that the encoding does not know: how many
// such characters, and the positions (0-based) of the first few.
struct UnknownCharacters {
  static constexpr int kShown = 3;
  int count = 0;
  std::uint16_t firstAt[kShown] = {};

  void add(std::size_t at) {
    if (count < kShown) firstAt[count] = static_cast<std::uint16_t>(at);
    ++count;
  }
};

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_CHARACTER_LINE_H_

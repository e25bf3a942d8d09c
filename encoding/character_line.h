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
  // bytes, and runs of ASCII as 8, of which only their own count, so the
  // room runs 8 bytes past.
  char text[kMaxTextLength * kMostCharacterBytes + 8] = {};
  // starts[i] is where character i begins; starts[characters] is the end.
  // A decoder writes the starts of a run of ASCII 8 at a time, of which only
  // the run's own count, so the room runs 8 past.
  std::uint16_t starts[kMaxTextLength + 1 + 8] = {};
  std::uint16_t characters = 0;
  // A line whose positions are its bytes: `text` holds the bytes as read
  // (plain ASCII, or a code page's bytes still to be converted as they are
  // written) and `starts` is not used.
  bool byBytes = false;

  // Keeps `bytes` (at most 255) as they are, positions being bytes.
  void storeBytes(std::string_view bytes) {
    const std::size_t length = std::min(bytes.size(), kMaxTextLength);
    bytes.copy(text, length);
    characters = static_cast<std::uint16_t>(length);
    byBytes = true;
  }

  std::size_t bytes() const { return byBytes ? characters : starts[characters]; }
  // The text of the characters [start, start + width), cut at the line's end.
  std::string_view piece(std::size_t start, std::size_t width) const {
    if (start >= characters) return {};
    const std::size_t end = std::min<std::size_t>(characters, start + width);
    if (byBytes) return std::string_view(text + start, end - start);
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

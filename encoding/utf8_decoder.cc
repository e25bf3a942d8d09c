#include "encoding/utf8_decoder.h"

#include <cstring>

#include "encoding/code_points.h"
#include "textio/files/utf8_units.h"

namespace harvel::encoding {

void decodeUtf8(std::string_view bytes, CharacterLine* line, UnknownCharacters* unknown) {
  char* out = line->text;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < bytes.size() && characters < kMaxTextLength) {
    line->starts[characters] = static_cast<std::uint16_t>(out - line->text);
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      *out++ = isControl(lead) ? ' ' : static_cast<char>(lead);
      ++i;
      ++characters;
      continue;
    }
    // The lead and the continuation bytes it announces, as far as they follow.
    std::size_t length = 1;
    const std::size_t most = 1 + static_cast<std::size_t>(utf8ContinuationsAfter(lead));
    while (length < most && i + length < bytes.size() &&
           isUtf8Continuation(static_cast<unsigned char>(bytes[i + length]))) {
      ++length;
    }
    const std::string_view character = bytes.substr(i, length);
    if (!isOneCharacter(character)) {
      std::memcpy(out, kReplacementCharacter.data(), kReplacementCharacter.size());
      out += kReplacementCharacter.size();
      unknown->add(characters);
    } else if (isControl(codePointOf(character))) {
      *out++ = ' ';
    } else {
      std::memcpy(out, character.data(), length);
      out += length;
    }
    i += length;
    ++characters;
  }
  line->starts[characters] = static_cast<std::uint16_t>(out - line->text);
  line->characters = static_cast<std::uint16_t>(characters);
}

}  // namespace harvel::encoding

#include "encoding/utf8_decoder.h"

#include <cstring>

#include "encoding/code_points.h"
#include "textio/files/utf8_units.h"

namespace harvel::encoding {

void decodeUtf8(std::string_view bytes, CharacterLine* line, UnknownCharacters* unknown) {
  // Most lines are printable ASCII throughout: their characters are their
  // bytes, kept as they are.
  if (bytes.size() <= kMaxTextLength && isPlainText(bytes)) {
    line->storeBytes(bytes);
    return;
  }
  line->byBytes = false;
  char* out = line->text;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < bytes.size() && characters < kMaxTextLength) {
    if (bytes.size() - i >= 8) {
      // The printable ASCII at the start of the next 8 bytes, copied at once.
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      std::size_t plain = static_cast<std::size_t>(plainBytesAtStart(word));
      if (plain > kMaxTextLength - characters) plain = kMaxTextLength - characters;
      if (plain > 0) {
        std::memcpy(out, &word, sizeof word);
        const auto at = static_cast<std::uint16_t>(out - line->text);
        // All 8 at once, which the compiler makes one vector store.
        std::uint16_t* const starts = line->starts + characters;
        for (std::size_t k = 0; k < 8; ++k) starts[k] = static_cast<std::uint16_t>(at + k);
        out += plain;
        i += plain;
        characters += plain;
        continue;
      }
    }
    line->starts[characters] = static_cast<std::uint16_t>(out - line->text);
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      *out++ = isControl(lead) ? ' ' : static_cast<char>(lead);
      ++i;
      ++characters;
      continue;
    }
    // Two bytes, the most common: a letter of a Latin, Greek or Cyrillic script.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < bytes.size() &&
        isUtf8Continuation(static_cast<unsigned char>(bytes[i + 1]))) {
      // U+0080 to U+009F, the C1 controls, are blanks.
      if (lead == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) {
        *out++ = ' ';
      } else {
        std::memcpy(out, bytes.data() + i, 2);
        out += 2;
      }
      i += 2;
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

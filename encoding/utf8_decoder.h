// UTF-8 data read by characters: a line's bytes cut into characters as
// utf8_units.h cuts them, each kept, cleaned or replaced.
#ifndef HARVEL_ENCODING_UTF8_DECODER_H_
#define HARVEL_ENCODING_UTF8_DECODER_H_

#include <string_view>

#include "encoding/character_line.h"

namespace harvel::encoding {

// The line `bytes` (at most 255 characters of them are kept) into `line`: a
// well-formed character as it is, a control character (C0, DEL, C1) a blank,
// and a character that is not well-formed (a stray byte, a lead byte
// without its continuation bytes, an overlong form, a surrogate) one U+FFFD,
// which goes to `unknown`.
void decodeUtf8(std::string_view bytes, CharacterLine* line, UnknownCharacters* unknown);

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_UTF8_DECODER_H_

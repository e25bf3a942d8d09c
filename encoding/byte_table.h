// A single-byte code page as a table of 256 entries, made once with iconv:
// each byte's character in UTF-8, so a line is converted a byte at a time
// with no call per byte and every position stays a byte.
#ifndef HARVEL_ENCODING_BYTE_TABLE_H_
#define HARVEL_ENCODING_BYTE_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/character_line.h"

namespace harvel::encoding {

struct ByteTable {
  struct alignas(8) Entry {
    char bytes[kMostCharacterBytes] = {};  // the character in UTF-8, copied whole
    std::uint8_t length = 1;
    bool unknown = false;  // a byte the code page leaves undefined, or one counted apart
  };
  Entry entry[256];
  // Printable ASCII (32 to 126) stays as it is, as in every code page but
  // EBCDIC: runs of it are copied without a look at the table.
  bool keepsPrintableAscii = false;
};

// The table of the code page `name` (any name iconv knows). Control
// characters (C0, DEL, C1) become a blank, as the run cleans them; a byte
// the code page leaves undefined becomes U+FFFD and is marked unknown. False,
// with the reason in words, for a name iconv does not know or a character
// set that is not one byte a character (UTF-16, Shift_JIS, ...).
bool buildByteTable(const std::string& name, ByteTable* table, std::string* error);

// The run's own cleaning as a table: bytes 32 to 126 as they are, every
// other byte a blank, those above 127 marked unknown so they are counted.
ByteTable cleaningTable();

// `bytes` converted through `table` and written at `to`, which has room
// for 4 bytes a byte and 8 more; returns the end of what was written. The
// 8 bytes past `bytes` must be readable (as they are in a CharacterLine):
// runs of ASCII are taken 8 bytes at a time. The unknown bytes (by their
// place in `bytes`) go to `unknown`.
char* convertBytes(const ByteTable& table, std::string_view bytes, char* to, UnknownCharacters* unknown);

// The line `bytes` (at most 255 of them) converted through `table` into
// `line`; the unknown bytes go to `unknown`.
void decodeBytes(const ByteTable& table, std::string_view bytes, CharacterLine* line, UnknownCharacters* unknown);

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_BYTE_TABLE_H_

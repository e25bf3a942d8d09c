// What a character of UTF-8 data is, for the reading of lines counted in
// characters and for the decoder that turns them into text: a lead byte and
// the continuation bytes (10xxxxxx) it announces, as far as they follow it.
// Every other byte (an ASCII byte, a stray continuation byte, a lead byte
// that cannot begin a character) is a character of one byte. Both the line
// reader and the decoder cut the bytes here, so a line of at most 255
// characters is the same 255 characters the decoder makes of it, valid or
// not.
#ifndef HARVEL_TEXTIO_FILES_UTF8_UNITS_H_
#define HARVEL_TEXTIO_FILES_UTF8_UNITS_H_

#include <cstddef>

namespace harvel {

// Which unit a line's bytes are counted in: bytes (the run's own reading)
// or UTF-8 characters.
enum class LineUnit { kByte, kUtf8Character };

// The continuation bytes a lead byte announces; 0 for a byte that is a
// character alone.
constexpr int utf8ContinuationsAfter(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

constexpr bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Cuts bytes into characters one byte at a time, across the pieces of a
// line that arrive apart.
class Utf8Units {
 public:
  // Whether `byte` begins a new character.
  constexpr bool begins(unsigned char byte) {
    if (pending_ > 0 && isUtf8Continuation(byte)) {
      --pending_;
      return false;
    }
    pending_ = utf8ContinuationsAfter(byte);
    return true;
  }
  // Whether the last character may still take continuation bytes.
  constexpr bool open() const { return pending_ > 0; }

 private:
  int pending_ = 0;
};

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_UTF8_UNITS_H_

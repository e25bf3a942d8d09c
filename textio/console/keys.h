// Keys as the line editor sees them, and how the bytes a terminal sends are
// turned into keys.
#ifndef HARVEL_TEXTIO_CONSOLE_KEYS_H_
#define HARVEL_TEXTIO_CONSOLE_KEYS_H_

#include <functional>

namespace harvel {

// A key is its character code 0..255, or one of these. Backspace also stands
// for the byte 127 that most terminals send for it; the keys without a
// character code (other arrows, function keys) come as code 0.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyLeft = 0x100;
inline constexpr int kNoMoreBytes = -1;  // from a byte source: nothing came in time

// How long to wait for the rest of an escape sequence before a lone ESC is
// taken for the Esc key.
inline constexpr int kEscapeWaitMs = 50;

// Gives the next byte, waiting at most `timeoutMs` (-1: as long as it takes),
// or kNoMoreBytes. An ended input gives kNoMoreBytes at once.
using ByteSource = std::function<int(int timeoutMs)>;

// What the decoder keeps between keys: a byte read ahead that belongs to the
// next key (ESC followed by a byte that starts no sequence is the Esc key,
// then that byte's key).
struct KeyDecoder {
  int readAhead = kNoMoreBytes;
};

// Reads one key. Returns kNoMoreBytes only when the input has ended. A cursor
// position report (ESC [ row ; column R) that arrives late is no key and is
// skipped.
int decodeKey(KeyDecoder& decoder, const ByteSource& nextByte);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_KEYS_H_

#include "textio/console/keys.h"

#include <string>

namespace harvel {
namespace {

constexpr int kEsc = 0x1b;

bool isCursorReport(const std::string& parameters, int finalByte) {
  if (finalByte != 'R') return false;
  const auto semicolon = parameters.find(';');
  if (semicolon == std::string::npos || semicolon == 0 ||
      semicolon + 1 == parameters.size()) {
    return false;
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i != semicolon && (parameters[i] < '0' || parameters[i] > '9')) return false;
  }
  return true;
}

// After ESC [: parameter bytes, intermediate bytes, one final byte.
// Returns the key, or kNoMoreBytes for a sequence that is no key.
int readControlSequence(const ByteSource& nextByte) {
  std::string parameters;
  for (;;) {
    const int byte = nextByte(kEscapeWaitMs);
    if (byte == kNoMoreBytes) return 0;  // cut short: still one key without a code
    if (byte >= 0x40 && byte <= 0x7e) {
      if (byte == 'D' && parameters.empty()) return kKeyLeft;
      if (isCursorReport(parameters, byte)) return kNoMoreBytes;
      return 0;
    }
    if (byte < 0x20 || byte > 0x3f) return 0;  // not a well-formed sequence; end it here
    parameters.push_back(static_cast<char>(byte));
  }
}

}  // namespace

int decodeKey(KeyDecoder& decoder, const ByteSource& nextByte) {
  for (;;) {
    int byte = decoder.readAhead;
    decoder.readAhead = kNoMoreBytes;
    if (byte == kNoMoreBytes) byte = nextByte(-1);
    if (byte == kNoMoreBytes) return kNoMoreBytes;
    if (byte == 127) return kKeyBackspace;
    if (byte != kEsc) return byte;

    const int second = nextByte(kEscapeWaitMs);
    if (second == kNoMoreBytes) return kKeyEsc;
    if (second == 'O') {
      const int third = nextByte(kEscapeWaitMs);
      return third == 'D' ? kKeyLeft : 0;
    }
    if (second != '[') {
      decoder.readAhead = second;
      return kKeyEsc;
    }
    const int key = readControlSequence(nextByte);
    if (key != kNoMoreBytes) return key;
  }
}

}  // namespace harvel

// What the bytes of a data file say of their encoding: plain ASCII, UTF-8
// with characters of more than one byte, or other bytes above 127, and then
// which code page they most likely are, from where those bytes fall.
#ifndef HARVEL_ENCODING_DETECTION_H_
#define HARVEL_ENCODING_DETECTION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace harvel::encoding {

enum class Found {
  kAscii,      // no byte above 127
  kUtf8,       // well-formed UTF-8 with characters of more than one byte
  kCodePage,   // bytes above 127 that are not UTF-8: a code page (ISO-8859, Windows, DOS)
  kEbcdic,     // mostly bytes above 127 where EBCDIC has its letters and digits
};

struct Guess {
  Found found = Found::kAscii;
  const char* name = "ASCII";  // in words, for a report
  const char* option = "";     // the --encoding value that reads it, empty for ASCII
};

// Counts a data file's bytes as they come, in pieces of any size; the ASCII
// runs between other bytes are passed over many bytes at a time.
class EncodingScan {
 public:
  // Counts `bytes` up to a byte 26, the data end; false when it met one
  // (what follows it is no data).
  bool add(std::string_view bytes);
  // The data has ended: a character still open is not well-formed.
  void finish();

  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t bytesAbove127() const { return high_; }
  std::uint64_t multibyteCharacters() const { return multibyte_; }
  std::uint64_t malformedCharacters() const { return malformed_; }

  // ASCII, UTF-8 (well-formed throughout and with a character of more than
  // one byte), else the code page the bytes above 127 most likely are.
  Guess guess() const;

 private:
  void judge();

  std::uint64_t bytes_ = 0;
  std::uint64_t high_ = 0;
  std::uint64_t multibyte_ = 0;
  std::uint64_t malformed_ = 0;
  std::uint64_t highCount_[128] = {};  // by byte - 128
  // A character begun in one piece and not yet ended.
  unsigned char character_[4] = {};
  int length_ = 0;
  int wanted_ = 0;
};

// Scans the open regular file `descriptor` from its start up to its first
// byte 26 (where the data ends), without moving its offset: a file of
// ASCII bytes alone is read once with vector instructions, any other is
// then counted. False, with errno set, when a read fails.
bool scanDescriptor(int descriptor, EncodingScan* scan);

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_DETECTION_H_

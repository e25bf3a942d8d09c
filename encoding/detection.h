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

  // Leaves out the count of each byte above 127 in runs of well-formed
  // UTF-8, which only the guess of a code page needs: for a caller that can
  // count the data again, fully, when the guess turns out to need them.
  void leaveOutCountsOfUtf8() { countsOfUtf8_ = false; }
  // Whether the guess may need counts that were left out.
  bool lacksCounts() const { return leftOut_ && (malformed_ > 0 || multibyte_ == 0); }

 private:
  void judge();
  // Counts the 64-byte windows from `bytes` on, up to `size` bytes, that
  // hold no byte 26 and are well-formed UTF-8 whose characters end in them,
  // up to the first that is not; returns the bytes counted.
  std::size_t addWellFormedWindows(const char* bytes, std::size_t size);
  template <bool kCounts>
  std::size_t addWellFormedWindowsAvx2(const char* bytes, std::size_t size);

  bool countsOfUtf8_ = true;
  bool leftOut_ = false;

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
// then counted, well-formed UTF-8 a window at a time, and counted again
// byte by byte only when it is not UTF-8. False, with errno set, when a
// read fails.
bool scanDescriptor(int descriptor, EncodingScan* scan);

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_DETECTION_H_

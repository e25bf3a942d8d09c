#include "encoding/detection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "encoding/code_points.h"
#include "encoding/utf8_check.h"
#include "textio/files/mapped_window.h"

namespace harvel::encoding {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The bytes of the 8 that are above 127 or 26, as the top bit of each.
std::uint64_t stopBytes(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  // A byte 26 is a 0 here (as is a byte 154, stopped at for its top bit).
  const std::uint64_t ends = (word & ~kHighBits) ^ (26 * kOnes);
  // 0x80 + x - 1 keeps its top bit for every x from 1 to 127, not for 0.
  const std::uint64_t zeros = ~((kHighBits | ends) - kOnes) & kHighBits;
  return (word & kHighBits) | zeros;
}

// The bytes at the start of `bytes` that lie in whole runs holding no byte
// above 127: many bytes an instruction where the processor has vectors, so
// the scan of ASCII data costs a small part of an instruction a byte. A
// byte 26 is looked for only once a byte above 127 is met.
#if defined(__x86_64__)
__attribute__((target("avx2"))) std::size_t asciiRunsAvx2(const char* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + 128 <= size; i += 128) {
    const auto* at = reinterpret_cast<const __m256i*>(bytes + i);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)),
                                        _mm256_or_si256(_mm256_loadu_si256(at + 2), _mm256_loadu_si256(at + 3)));
    if (_mm256_movemask_epi8(any) != 0) break;
  }
  return i;
}

std::size_t asciiRunsSse2(const char* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const auto* at = reinterpret_cast<const __m128i*>(bytes + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                     _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  return i;
}

std::size_t asciiRuns(const char* bytes, std::size_t size) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? asciiRunsAvx2(bytes, size) : asciiRunsSse2(bytes, size);
}
#else
std::size_t asciiRuns(const char*, std::size_t) { return 0; }
#endif

}  // namespace

#if defined(__x86_64__)
namespace {
bool hasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return avx2;
}

[[gnu::target("avx2")]] std::uint64_t bits(__m256i first, __m256i second) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(first)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(second))} << 32;
}
}  // namespace

// Compiled for AVX2 (and POPCNT, which every processor with it has), and
// reached only on a processor that has them. A window is taken when its
// characters are well-formed and end in it; its bytes are judged with the
// window before, which ended its characters.
template <bool kCounts>
[[gnu::target("avx2,popcnt")]] std::size_t EncodingScan::addWellFormedWindowsAvx2(const char* bytes,
                                                                                  std::size_t size) {
  const Utf8Tables tables;
  const __m256i dataEnd = _mm256_set1_epi8(26);
  // As signed bytes, continuation bytes are those below -64.
  const __m256i continuationsBelow = _mm256_set1_epi8(-64);
  // A lead among the last three bytes whose character goes on past them:
  // above EF, DF and BF there.
  const __m256i lastLeads = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                                             static_cast<char>(0xDF), static_cast<char>(0xBF));
  __m256i before = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    const char* const at = bytes + i;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(low, dataEnd), _mm256_cmpeq_epi8(high, dataEnd));
    const std::uint64_t above127 = bits(low, high);
    if (above127 == 0) {
      if (!_mm256_testz_si256(ends, ends)) break;
      before = high;
      continue;
    }
    const __m256i stops =
        _mm256_or_si256(_mm256_or_si256(utf8Breaks(tables, low, before), utf8Breaks(tables, high, low)),
                        _mm256_or_si256(ends, _mm256_subs_epu8(high, lastLeads)));
    if (!_mm256_testz_si256(stops, stops)) break;
    const std::uint64_t continuation = bits(_mm256_cmpgt_epi8(continuationsBelow, low),
                                            _mm256_cmpgt_epi8(continuationsBelow, high));
    high_ += static_cast<std::uint64_t>(__builtin_popcountll(above127));
    multibyte_ += static_cast<std::uint64_t>(__builtin_popcountll(above127 & ~continuation));
    if constexpr (kCounts) {
      for (std::uint64_t each = above127; each != 0; each &= each - 1) {
        ++highCount_[static_cast<unsigned char>(at[__builtin_ctzll(each)]) - 128];
      }
    } else {
      leftOut_ = true;
    }
    before = high;
  }
  return i;
}

std::size_t EncodingScan::addWellFormedWindows(const char* bytes, std::size_t size) {
  if (!hasAvx2()) return 0;
  return countsOfUtf8_ ? addWellFormedWindowsAvx2<true>(bytes, size) : addWellFormedWindowsAvx2<false>(bytes, size);
}
#else
std::size_t EncodingScan::addWellFormedWindows(const char*, std::size_t) { return 0; }
#endif

void EncodingScan::judge() {
  const std::string_view character(reinterpret_cast<const char*>(character_), static_cast<std::size_t>(length_));
  if (isOneCharacter(character)) {
    ++multibyte_;
  } else {
    ++malformed_;
  }
  length_ = 0;
}

bool EncodingScan::add(std::string_view piece) {
  const char* bytes = piece.data();
  const std::size_t size = piece.size();
  std::size_t i = 0;
  bool dataEnd = false;
  while (i < size) {
    if (length_ == 0) {
      // Well-formed UTF-8 a window at a time, while nothing says the data
      // is not UTF-8.
      if (malformed_ == 0) i += addWellFormedWindows(bytes + i, size - i);
      // The ASCII up to the next byte above 127 or byte 26, 8 bytes at a
      // time, and long runs of it by vector instructions.
      int plainWords = 0;
      while (i + 8 <= size) {
        const std::uint64_t stops = stopBytes(bytes + i);
        if (stops != 0) {
          i += static_cast<std::size_t>(__builtin_ctzll(stops) / 8);
          break;
        }
        i += 8;
        if (++plainWords == 2) {
          const std::size_t from = i;
          i += asciiRuns(bytes + i, size - i);
          // The runs passed over may hold the data end.
          const void* end = std::memchr(bytes + from, 26, i - from);
          if (end != nullptr) {
            i = static_cast<std::size_t>(static_cast<const char*>(end) - bytes);
            break;
          }
        }
      }
      if (i == size) break;
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 26) {
        dataEnd = true;
        break;
      }
      ++i;
      if (byte < 0x80) continue;
      ++high_;
      ++highCount_[byte - 128];
      // Two bytes whole in this piece, the most common: no overlong form
      // or surrogate is possible, so no more to judge.
      if (byte >= 0xC2 && byte <= 0xDF && i < size && isUtf8Continuation(static_cast<unsigned char>(bytes[i]))) {
        ++high_;
        ++highCount_[static_cast<unsigned char>(bytes[i]) - 128];
        ++multibyte_;
        ++i;
        continue;
      }
      wanted_ = utf8ContinuationsAfter(byte);
      if (wanted_ == 0) {
        ++malformed_;
        continue;
      }
      character_[0] = byte;
      length_ = 1;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!isUtf8Continuation(byte)) {
      // The character ended before its continuation bytes; the byte begins
      // the next one.
      ++malformed_;
      length_ = 0;
      continue;
    }
    ++i;
    ++high_;
    ++highCount_[byte - 128];
    character_[length_++] = byte;
    if (length_ == wanted_ + 1) judge();
  }
  bytes_ += i;
  return !dataEnd;
}

void EncodingScan::finish() {
  if (length_ > 0) {
    ++malformed_;
    length_ = 0;
  }
}

Guess EncodingScan::guess() const {
  if (high_ == 0) return Guess{};
  if (malformed_ == 0 && multibyte_ > 0) return Guess{Found::kUtf8, "UTF-8", "utf-8"};
  // EBCDIC has its capitals at C1-C9, D1-D9 and E2-E9, its small letters
  // at 81-89, 91-99 and A2-A9, its digits at F0-F9, and in it nearly every
  // byte of text is above 127.
  std::uint64_t ebcdicLetters = 0;
  for (int byte = 0x81; byte <= 0xF9; ++byte) {
    const int row = byte >> 4, low = byte & 0x0F;
    const bool letterRow = row == 0x8 || row == 0x9 || row == 0xA || row == 0xC || row == 0xD || row == 0xE;
    if ((letterRow && low >= 1 && low <= 9) || (row == 0xF && low <= 9)) ebcdicLetters += highCount_[byte - 128];
  }
  if (high_ * 2 > bytes_ && ebcdicLetters * 5 >= high_ * 4) return Guess{Found::kEbcdic, "EBCDIC", "cp037"};
  // Windows and ISO-8859 code pages keep their letters at C0-FF; the DOS
  // code pages have theirs at 80-A5 and their box drawing at B0-DF.
  std::uint64_t upper = 0;
  for (int byte = 0xC0; byte <= 0xFF; ++byte) upper += highCount_[byte - 128];
  if (upper * 2 >= high_) return Guess{Found::kCodePage, "a Windows or ISO-8859 code page", "cp1252"};
  return Guess{Found::kCodePage, "a DOS code page", "cp850"};
}

namespace {

// Reads the file from `offset` on in pieces of `buffer`, handing each to
// `take` until it says to stop. False, with errno set, when a read fails.
template <typename Take>
bool copyPieces(int descriptor, std::uint64_t offset, char* buffer, std::size_t size, const Take& take) {
  for (;;) {
    const ssize_t got = ::pread(descriptor, buffer, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0 || !take(std::string_view(buffer, static_cast<std::size_t>(got)))) return true;
    offset += static_cast<std::uint64_t>(got);
  }
}

// The file from its start, in pieces seen where the page cache holds them
// (mapped windows, as the reading of a regular file maps them), so a look
// at its bytes costs no copy; read into `buffer` where the system maps
// none. A file cut short meanwhile ends where it was cut.
template <typename Take>
bool readPieces(int descriptor, char* buffer, std::size_t size, const Take& take) {
  struct stat info;
  if (::fstat(descriptor, &info) != 0) return false;
  const auto length = static_cast<std::uint64_t>(info.st_size);
  for (std::uint64_t start = 0; start < length; start += kWindowSize) {
    MappedWindow window;
    const std::size_t windowBytes = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, length - start));
    if (!mapWindow(descriptor, start, windowBytes, &window)) return copyPieces(descriptor, start, buffer, size, take);
    bool more = true;
    for (std::size_t at = 0; more && at < windowBytes; at += kWindowPieceSize) {
      const std::size_t pieceBytes = std::min(kWindowPieceSize, windowBytes - at);
      holdWindowPiece(window, start + (at >= kWindowPieceSize ? at - kWindowPieceSize : 0), start + at, pieceBytes);
      more = take(std::string_view(window.at + at, pieceBytes));
      std::uint64_t cut = 0;
      if (windowCutAt(window, &cut)) more = false;  // the zeros past the cut are no data
    }
    unmapWindow(&window);
    if (!more) return true;
  }
  return true;
}

bool allBelow128(std::string_view piece) {
  std::size_t i = asciiRuns(piece.data(), piece.size());
  for (; i < piece.size(); ++i) {
    if (static_cast<unsigned char>(piece[i]) > 127) return false;
  }
  return true;
}

}  // namespace

bool scanDescriptor(int descriptor, EncodingScan* scan) {
  constexpr std::size_t kPiece = 256 << 10;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  // Most data is ASCII throughout, which a look for bytes above 127 alone
  // tells (a byte 26 in it changes nothing). Only other data is counted
  // from the start, up to its data end.
  bool ascii = true;
  if (!readPieces(descriptor, buffer.get(), kPiece, [&ascii](std::string_view piece) {
        ascii = allBelow128(piece);
        return ascii;
      })) {
    return false;
  }
  const auto count = [descriptor, &buffer](EncodingScan* counted) {
    if (!readPieces(descriptor, buffer.get(), kPiece, [counted](std::string_view piece) {
          return counted->add(piece);
        })) {
      return false;
    }
    counted->finish();
    return true;
  };
  if (ascii) {
    scan->finish();
    return true;
  }
  EncodingScan first;
  first.leaveOutCountsOfUtf8();
  if (!count(&first)) return false;
  if (!first.lacksCounts()) {
    *scan = first;
    return true;
  }
  return count(scan);
}

}  // namespace harvel::encoding

// One walk over the operations of a path (a portable one, and one of AVX2
// vectors), each entry point inlining every call (flatten), the vector
// path's compiled for AVX2 as the edition's kernel is, so a processor
// without it never runs its instructions.
//
// UTF-8 is looked over once, a stretch of windows at a time from a line's
// start, for CRs, continuation bytes and what a line cannot keep on this
// path (control bytes, malformed characters and C1 controls, checked 32
// bytes at a time by tables of what a byte may follow). Each line then
// reads its end and its verdict from those bits, and finds the byte of each
// character place it cuts at from the continuation bytes before it: by a
// list of them when they are few, by counting the bytes that begin
// characters, a word of 64 bytes at a time, when they are many.
#include "batch/character_blocks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "encoding/code_points.h"
#include "encoding/utf8_check.h"
#include "encoding/utf8_decoder.h"
#include "extractor/block_walk.h"

namespace harvel::batch {
namespace {

constexpr std::size_t kWindow = 64;
// A UTF-8 line of more bytes than this is read the general way.
constexpr std::size_t kMostLetterLineBytes = 8 * kWindow - 1;
// A line of 255 characters or more is read in pieces, which the general
// reading cuts.
constexpr std::size_t kMostCharacters = kMaxTextLength - 1;
// The bits of a line are found with those of the lines after it, this
// many windows at most at a time: a pass cut short wastes little, a long
// one goes back over few bytes.
constexpr std::size_t kFirstStretch = 16;
constexpr std::size_t kLongestStretch = 128;

// Boundaries are placed this many at a time.
constexpr std::size_t kBoundaryGroup = 16;

// A line of a record in the block: as read, for the record-by-record
// reading's buffer.
struct LetterLine {
  const char* raw;
  std::uint16_t bytes;
};

// Not cleared between records: every line and place a record reads is
// found first.
struct LetterRecord {
  LetterRecord() { place[0] = block::kEmptyLine; }
  // The lines of the record being read and of the one before, by turns.
  LetterLine line[2][kMaxRecordLines + 1];
  bool converts = false;  // a code page's line holds bytes past printable ASCII
  // Where the plan's boundaries lie in their lines' texts (UTF-8 as read or
  // cleaned, a code page's bytes); slot 0 is an empty text's.
  const char* place[2 * kMaxFields + 1 + kBoundaryGroup];
};

// The bytes of a stretch of the block from `base` as bits, byte i as bit
// i % 64 of word i / 64; one word more, zero, past the last found.
struct StretchBits {
  const char* base = nullptr;
  std::size_t covered = 0;  // the bytes from `base` whose bits are found
  // A line that starts this many bytes or more into the block is marked
  // from its start.
  const char* blockStart = nullptr;
  std::size_t markAgainAt = 0;
  std::size_t nextWindows = kFirstStretch;
  // The first refused byte from the line being read on (`covered` for none).
  std::size_t refusedAt = 0;
  std::uint64_t cr[kLongestStretch + 1];
  // A control byte other than CR, and where a malformed character or a C1
  // control shows (at the byte that breaks it, at most one past its last).
  std::uint64_t refused[kLongestStretch + 1];
  std::uint64_t continuation[kLongestStretch + 1];  // 10xxxxxx
};

// Follows UTF-8 a byte at a time, as the vector check does 32 at a time:
// whether a byte shows a malformed character, or a C1 control (C2 80 to
// C2 9F, which the reading makes blanks).
class Utf8Follower {
 public:
  bool breaks(unsigned char byte) {
    if (pending_ > 0) {
      if (byte >= low_ && byte <= high_) {
        --pending_;
        low_ = 0x80;
        high_ = 0xBF;
        return false;
      }
      pending_ = 0;
      begin(byte);
      return true;
    }
    return !begin(byte);
  }

 private:
  // Whether `byte` may begin a character; a lead's first continuation byte
  // is held to the range that keeps out overlong forms, surrogates, code
  // points past U+10FFFF and the C1 controls.
  bool begin(unsigned char byte) {
    low_ = 0x80;
    high_ = 0xBF;
    if (byte < 0x80) return true;
    if (byte < 0xC2 || byte > 0xF4) return false;
    pending_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    if (byte == 0xC2 || byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
    return true;
  }

  int pending_ = 0;
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

// 64 bytes of a code page's line as bits, byte i as bit i.
struct LineWindow {
  std::uint64_t cr;
  std::uint64_t unprintable;  // below 32, 127 and above
};

struct PortableOps {
  // The bits of `windows` windows of UTF-8 from `at`, which starts a line.
  static void markStretch(const char* at, std::size_t windows, StretchBits& found) {
    Utf8Follower follower;
    for (std::size_t w = 0; w < windows; ++w) {
      std::uint64_t cr = 0, refused = 0, continuation = 0;
      for (std::size_t i = 0; i < kWindow; ++i) {
        const auto byte = static_cast<unsigned char>(at[w * kWindow + i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        const bool control = !encoding::isPrintableAscii(byte) && byte != '\r' && byte < 0x80;
        cr |= byte == '\r' ? bit : 0;
        refused |= control || follower.breaks(byte) ? bit : 0;
        continuation |= (byte & 0xC0) == 0x80 ? bit : 0;
      }
      found.cr[w] = cr;
      found.refused[w] = refused;
      found.continuation[w] = continuation;
    }
  }
  static LineWindow lineWindow(const char* at) {
    LineWindow found{0, 0};
    for (std::size_t i = 0; i < kWindow; ++i) {
      const auto byte = static_cast<unsigned char>(at[i]);
      found.cr |= byte == '\r' ? std::uint64_t{1} << i : 0;
      found.unprintable |= encoding::isPrintableAscii(byte) ? 0 : std::uint64_t{1} << i;
    }
    return found;
  }
  // Where the `rank`th bit (from 0) of `bits` is; it has more.
  static std::size_t select(std::uint64_t bits, std::size_t rank) {
    for (; rank > 0; --rank) bits &= bits - 1;
    return static_cast<std::size_t>(std::countr_zero(bits));
  }
  static std::uint32_t unprintableInChunk(const char* at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kTextChunk; ++i) {
      bits |= std::uint32_t{!encoding::isPrintableAscii(static_cast<unsigned char>(at[i]))} << i;
    }
    return bits;
  }
  static void copyChunk(char* to, const char* from) { block::PortableOps::copyChunk(to, from); }
  static void copyRawChunk(char* to, const char* from) { block::PortableOps::copyRawChunk(to, from); }
  // Where `count` boundaries (character places, in order) lie in a line
  // of `length` bytes at `at` whose continuation bytes are in the
  // characters `before` (in order): a boundary's byte is its place plus
  // the continuation bytes of the characters before it, and one at or past
  // the line's end is its end.
  static void placeBoundaries(const std::uint16_t* boundary, std::size_t count, const std::uint16_t* before,
                              std::size_t continuations, std::size_t length, const char* at, const char** place) {
    std::size_t passed = 0;
    for (std::size_t i = 0; i < count; ++i) {
      while (passed < continuations && before[passed] <= boundary[i]) ++passed;
      place[i] = at + std::min<std::size_t>(boundary[i] + passed, length);
    }
  }
};

#if defined(__x86_64__)
struct VectorOps {
  [[gnu::target("avx2")]] static std::uint64_t bits(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
  }
  // A byte plus 96 is, as a signed byte, below -33 just when it is printable.
  [[gnu::target("avx2")]] static __m256i printable(__m256i bytes) {
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(-33), _mm256_add_epi8(bytes, _mm256_set1_epi8(96)));
  }
  // What the marking of a stretch holds in registers, made once a
  // stretch and hidden from the compiler, which would otherwise make them
  // anew for each chunk that holds letters.
  struct Marks {
    encoding::Utf8Tables tables;
    __m256i cr, below32, del, c2, belowA0, continuationsBelow;
    [[gnu::target("avx2")]] Marks()
        : cr(_mm256_set1_epi8('\r')), below32(_mm256_set1_epi8(31)), del(_mm256_set1_epi8(127)),
          c2(_mm256_set1_epi8(static_cast<char>(0xC2))), belowA0(_mm256_set1_epi8(-96)),
          continuationsBelow(_mm256_set1_epi8(-64)) {
      asm("" : "+x"(cr), "+x"(below32), "+x"(del), "+x"(c2), "+x"(belowA0), "+x"(continuationsBelow));
    }
  };
  // Non-zero bytes where `bytes`, after `before`, break a character or
  // show a C1 control (C2 80 to C2 9F, which the reading makes blanks).
  [[gnu::target("avx2")]] static __m256i breaks(const Marks& marks, __m256i bytes, __m256i before) {
    const __m256i back1 = encoding::bytesBack<1>(bytes, _mm256_permute2x128_si256(before, bytes, 0x21));
    const __m256i c1 =
        _mm256_and_si256(_mm256_cmpeq_epi8(back1, marks.c2), _mm256_cmpgt_epi8(marks.belowA0, bytes));
    return _mm256_or_si256(encoding::utf8Breaks(marks.tables, bytes, before), c1);
  }
  // Each half of a window: its CRs, continuation bytes and refused
  // bytes; a chunk of ASCII that no lead before it reaches is not checked
  // as UTF-8.
  [[gnu::target("avx2")]] static void markHalf(const Marks& marks, const char* at, __m256i& before,
                                               std::uint32_t& highBefore, std::uint32_t* cr, std::uint32_t* refused,
                                               std::uint32_t* continuation) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i crs = _mm256_cmpeq_epi8(bytes, marks.cr);
    *cr = static_cast<std::uint32_t>(_mm256_movemask_epi8(crs));
    // Below 32 (unsigned) or 127, and not CR.
    const __m256i control = _mm256_andnot_si256(
        crs, _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, marks.below32), marks.below32),
                             _mm256_cmpeq_epi8(bytes, marks.del)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
    __m256i refusedBytes = control;
    *continuation = 0;
    // A lead among the last three bytes before may call for bytes here.
    if ((high | (highBefore >> 29)) != 0) {
      refusedBytes = _mm256_or_si256(control, breaks(marks, bytes, before));
      *continuation =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(marks.continuationsBelow, bytes)));
    }
    *refused =
        ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(refusedBytes, _mm256_setzero_si256())));
    before = bytes;
    highBefore = high;
  }
  [[gnu::target("avx2")]] static void markStretch(const char* at, std::size_t windows, StretchBits& found) {
    const Marks marks;
    __m256i before = _mm256_setzero_si256();
    std::uint32_t highBefore = 0;
    for (std::size_t w = 0; w < windows; ++w) {
      std::uint32_t cr[2], refused[2], continuation[2];
      markHalf(marks, at + w * kWindow, before, highBefore, &cr[0], &refused[0], &continuation[0]);
      markHalf(marks, at + w * kWindow + 32, before, highBefore, &cr[1], &refused[1], &continuation[1]);
      found.cr[w] = cr[0] | std::uint64_t{cr[1]} << 32;
      found.refused[w] = refused[0] | std::uint64_t{refused[1]} << 32;
      found.continuation[w] = continuation[0] | std::uint64_t{continuation[1]} << 32;
    }
  }
  [[gnu::target("avx2")]] static LineWindow lineWindow(const char* at) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i cr = _mm256_set1_epi8('\r');
    return LineWindow{bits(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)),
                      ~bits(printable(low), printable(high))};
  }
  [[gnu::target("avx2,bmi,bmi2")]] static std::size_t select(std::uint64_t bits, std::size_t rank) {
    return static_cast<std::size_t>(_tzcnt_u64(_pdep_u64(std::uint64_t{1} << rank, bits)));
  }
  [[gnu::target("avx2")]] static std::uint32_t unprintableInChunk(const char* at) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(printable(bytes)));
  }
  [[gnu::target("avx2")]] static void copyChunk(char* to, const char* from) { block::VectorOps::copyChunk(to, from); }
  [[gnu::target("avx2")]] static void copyRawChunk(char* to, const char* from) {
    block::VectorOps::copyRawChunk(to, from);
  }
  // As the portable one, 16 boundaries at a time: each continuation byte
  // adds one to the boundaries from its character on. Reads and writes up
  // to 15 boundaries and places past `count`.
  [[gnu::target("avx2")]] static void placeBoundaries(const std::uint16_t* boundary, std::size_t count,
                                                      const std::uint16_t* before, std::size_t continuations,
                                                      std::size_t length, const char* at, const char** place) {
    const __m256i end = _mm256_set1_epi16(static_cast<short>(length));
    const __m256i base = _mm256_set1_epi64x(static_cast<long long>(reinterpret_cast<std::uintptr_t>(at)));
    for (std::size_t group = 0; group < count; group += 16) {
      const __m256i places = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(boundary + group));
      __m256i passed = _mm256_setzero_si256();
      for (std::size_t k = 0; k < continuations; ++k) {
        // -1 in each lane at or past the character.
        passed = _mm256_sub_epi16(passed,
                                  _mm256_cmpgt_epi16(places, _mm256_set1_epi16(static_cast<short>(before[k] - 1))));
      }
      const __m256i bytes = _mm256_min_epu16(_mm256_add_epi16(places, passed), end);
      const __m128i low = _mm256_castsi256_si128(bytes);
      const __m128i high = _mm256_extracti128_si256(bytes, 1);
      auto* const to = reinterpret_cast<__m256i*>(place + group);
      _mm256_storeu_si256(to, _mm256_add_epi64(base, _mm256_cvtepu16_epi64(low)));
      _mm256_storeu_si256(to + 1, _mm256_add_epi64(base, _mm256_cvtepu16_epi64(_mm_srli_si128(low, 8))));
      _mm256_storeu_si256(to + 2, _mm256_add_epi64(base, _mm256_cvtepu16_epi64(high)));
      _mm256_storeu_si256(to + 3, _mm256_add_epi64(base, _mm256_cvtepu16_epi64(_mm_srli_si128(high, 8))));
    }
  }
};
#endif

// The bits of the bytes before `count` of a window.
inline std::uint64_t bitsBelow(std::size_t count) {
  return count >= kWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The 64 bits from bit `from` on; the word after it is read.
inline std::uint64_t wordAt(const std::uint64_t* bits, std::size_t from) {
  const std::size_t shift = from % kWindow;
  const std::uint64_t* const word = bits + from / kWindow;
  return (word[0] >> shift) | ((word[1] << 1) << (kWindow - 1 - shift));
}

// The first bit set from `from` on, below `limit` (`limit` when none);
// `bits` hold words up to `limit`'s, and the word after it.
inline std::size_t nextBit(const std::uint64_t* bits, std::size_t from, std::size_t limit) {
  std::size_t w = from / kWindow;
  std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from % kWindow));
  while (word == 0) {
    if (++w * kWindow >= limit) return limit;
    word = bits[w];
  }
  return std::min(w * kWindow + static_cast<std::size_t>(std::countr_zero(word)), limit);
}

[[gnu::noinline]] bool holdsHighBytes(const char* at, std::size_t size) {
  return std::any_of(at, at + size, [](char byte) { return static_cast<unsigned char>(byte) > 127; });
}

// The bits of the stretch from `at`, a line's start; `available` bytes
// follow it in the block.
template <typename Ops>
[[gnu::noinline]] void markFrom(const char* at, std::size_t available, StretchBits& bits) {
  const std::size_t windows = std::min(bits.nextWindows, (available + kWindow - 1) / kWindow);
  Ops::markStretch(at, windows, bits);
  bits.cr[windows] = bits.refused[windows] = bits.continuation[windows] = 0;
  bits.base = at;
  bits.covered = std::min(windows * kWindow, available);
  // A line that starts there may end past the bits.
  bits.markAgainAt = bits.covered == available
                         ? static_cast<std::size_t>(-1)
                         : static_cast<std::size_t>(at - bits.blockStart) + bits.covered - kMostLetterLineBytes;
  bits.nextWindows = std::min(2 * bits.nextWindows, kLongestStretch);
  bits.refusedAt = nextBit(bits.refused, 0, bits.covered);
}

// Each line's room for its text cleaned, and a chunk's reach
// past it.
constexpr std::size_t kLineRoom = kMaxTextLength + 2 * kTextChunk;

// Lines with more continuation bytes than this find their boundaries by
// counting the bytes that begin characters.
constexpr std::size_t kListedContinuations = 24;

// Where the boundaries of a UTF-8 line of `length` bytes at `at` lie, by
// the bytes that begin characters: at the byte that begins the character
// of each place, or at the line's end. `continuation` holds the line's
// bits from bit `from`.
template <typename Ops>
void placeByCharacters(const std::uint64_t* continuation, std::size_t from, std::size_t length, const char* at,
                       const std::uint16_t* boundary, const std::uint16_t* boundaryEnd, const char** place) {
  constexpr std::size_t kLineWindows = (kMostLetterLineBytes + kWindow) / kWindow;
  std::uint64_t starts[kLineWindows];
  std::size_t counts[kLineWindows];
  const std::size_t windows = (length + kWindow - 1) / kWindow;
  for (std::size_t w = 0; w < windows; ++w) {
    starts[w] = ~wordAt(continuation, from + w * kWindow) & bitsBelow(length - w * kWindow);
    counts[w] = static_cast<std::size_t>(std::popcount(starts[w]));
  }
  std::size_t w = 0;
  std::size_t before = 0;  // the characters of the windows before w
  for (; boundary != boundaryEnd; ++boundary, ++place) {
    const std::size_t character = *boundary;
    while (character >= before + counts[w]) {
      before += counts[w];
      if (++w == windows) {
        for (; boundary != boundaryEnd; ++boundary, ++place) *place = at + length;
        return;
      }
    }
    *place = at + w * kWindow + Ops::select(starts[w], character - before);
  }
}

// Where the line of `length` bytes at `at`, ended by CR, is followed by
// the next (the line feeds after its CR passed over); false when the
// general reading sorts out its end: an LF right before the CR, or line
// feeds that may go on past `end`.
inline bool nextLine(const char* at, std::size_t length, const char* end, bool toDataEnd, const char** next) {
  if (length > 0 && at[length - 1] == block::kLf) return false;
  const char* after = at + length + 1;
  if (end - after > 1 && after[0] == block::kLf && after[1] != block::kLf) {
    *next = after + 1;  // mostly a line ends in CR LF
    return true;
  }
  while (after < end && *after == block::kLf) ++after;
  if (after == end && !toDataEnd) return false;
  *next = after;
  return true;
}

// The UTF-8 line at `at` as the general reading finds it, its boundaries
// placed, or false when its record is left to that reading: a line that
// may go on past `end`, one of 512 bytes or 255 characters or more, a line
// end the general reading sorts out, or a control character or a malformed
// one among letters. `room` is where a line of ASCII with control bytes
// goes cleaned.
template <typename Ops>
bool findUtf8Line(StretchBits& bits, const char* at, const char* end, bool toDataEnd, char* room, LetterLine* line,
                  const char** next, const std::uint16_t* boundary, const std::uint16_t* boundaryEnd,
                  const char** place) {
  const std::size_t available = static_cast<std::size_t>(end - at);
  if (static_cast<std::size_t>(at - bits.blockStart) >= bits.markAgainAt) markFrom<Ops>(at, available, bits);
  const std::size_t from = static_cast<std::size_t>(at - bits.base);
  const std::size_t limit = from + std::min(available, kMostLetterLineBytes + 1);
  const std::size_t lineEnd = nextBit(bits.cr, from, limit);
  if (lineEnd == limit) return false;
  const std::size_t length = lineEnd - from;
  if (!nextLine(at, length, end, toDataEnd, next)) return false;
  line->raw = at;
  line->bytes = static_cast<std::uint16_t>(length);
  if (bits.refusedAt < from) bits.refusedAt = nextBit(bits.refused, from, bits.covered);
  const std::size_t count = static_cast<std::size_t>(boundaryEnd - boundary);
  // A malformed character shows at most at the CR after it.
  if (bits.refusedAt <= lineEnd) {
    if (holdsHighBytes(at, length) || length > kMostCharacters) return false;
    for (std::size_t done = 0; done < length; done += kTextChunk) Ops::copyChunk(room + done, at + done);
    Ops::placeBoundaries(boundary, count, nullptr, 0, length, room, place);
    return true;
  }
  // The line's continuation bits from bit 0, a word for each 64 bytes.
  constexpr std::size_t kLineWindows = (kMostLetterLineBytes + kWindow) / kWindow;
  std::uint64_t words[kLineWindows];
  std::size_t continuations = 0;
  for (std::size_t w = 0; w * kWindow < length; ++w) {
    words[w] = wordAt(bits.continuation, from + w * kWindow) & bitsBelow(length - w * kWindow);
    continuations += static_cast<std::size_t>(std::popcount(words[w]));
  }
  if (length - continuations > kMostCharacters) return false;
  if (continuations > kListedContinuations) {
    placeByCharacters<Ops>(bits.continuation, from, length, at, boundary, boundaryEnd, place);
    return true;
  }
  // Each continuation byte by the place of the character it is in: the
  // continuation bytes before a character's byte are those of the
  // characters before it.
  std::uint16_t before[kListedContinuations];
  std::size_t k = 0;
  for (std::size_t w = 0; k < continuations; ++w) {
    for (std::uint64_t word = words[w]; word != 0; word &= word - 1, ++k) {
      before[k] = static_cast<std::uint16_t>(w * kWindow + static_cast<std::size_t>(std::countr_zero(word)) - k);
    }
  }
  Ops::placeBoundaries(boundary, count, before, continuations, length, at, place);
  return true;
}

// The same for a code page's line, of at most 254 bytes, looked over 64
// bytes at a time for its CR and its bytes past printable ASCII, which set
// `converts`: its texts are converted as they are written.
template <typename Ops>
bool findCodePageLine(const char* at, const char* end, bool toDataEnd, LetterRecord& record, LetterLine* line,
                      const char** next, const std::uint16_t* boundary, const std::uint16_t* boundaryEnd,
                      const char** place) {
  const std::size_t available = static_cast<std::size_t>(end - at);
  std::uint64_t unprintable = 0;
  std::size_t length = static_cast<std::size_t>(-1);
  for (std::size_t i = 0; i < available && i <= kMostCharacters; i += kWindow) {
    const LineWindow found = Ops::lineWindow(at + i);
    std::uint64_t inLine = bitsBelow(available - i);
    const std::uint64_t cr = found.cr & inLine;
    if (cr != 0) {
      inLine = (cr & (~cr + 1)) - 1;
      length = i + static_cast<std::size_t>(std::countr_zero(cr));
    }
    unprintable |= found.unprintable & inLine;
    if (cr != 0) break;
  }
  if (length > kMostCharacters || !nextLine(at, length, end, toDataEnd, next)) return false;
  line->raw = at;
  line->bytes = static_cast<std::uint16_t>(length);
  record.converts |= unprintable != 0;
  Ops::placeBoundaries(boundary, static_cast<std::size_t>(boundaryEnd - boundary), nullptr, 0, length, at, place);
  return true;
}

// The lines of the last record read, decoded into `record` as the
// record-by-record reading keeps them.
template <bool kUtf8>
void keepLastRecord(const LetterLine* lines, int linesPerRecord, CharacterRecord& record) {
  for (int j = 1; j <= linesPerRecord; ++j) {
    const std::string_view bytes(lines[j].raw, std::size_t{lines[j].bytes});
    if constexpr (kUtf8) {
      encoding::UnknownCharacters unknown;
      encoding::decodeUtf8(bytes, &record.line[j], &unknown);
    } else {
      record.line[j].storeBytes(bytes);
    }
  }
}


// Writes, through `write`, the records that lie whole in `bytes` while
// `write.hasRoom()`; `write(letters)` writes one and says whether the pass
// goes on.
template <bool kUtf8, typename Ops, typename Write>
BlockPass walkLetters(const LetterBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                      CharacterRecord& kept, Write& write) {
  const std::uint16_t* const boundaries = plan.boundaries.data();
  const std::uint32_t* const lineBoundaries = plan.lineBoundaries.data();
  std::vector<char>& rooms = kept.letterText;
  rooms.resize(std::max(rooms.size(), (static_cast<std::size_t>(linesPerRecord) + 1) * kLineRoom));
  char* const room = rooms.data();
  LetterRecord letters;
  StretchBits bits;
  bits.base = bytes.at;
  bits.blockStart = bytes.at;
  const char* const end = bytes.at + bytes.size;
  BlockPass pass;
  const char* record = bytes.at;
  int turn = 0;  // the lines of the record being read
  for (;;) {
    if (!write.hasRoom()) {
      pass.atRecordOutsideBytes = false;
      break;
    }
    letters.converts = false;
    const char* at = record;
    int j = 1;
    for (; j <= linesPerRecord; ++j) {
      const std::uint16_t* const first = boundaries + lineBoundaries[j];
      const std::uint16_t* const last = boundaries + lineBoundaries[j + 1];
      const char** const place = letters.place + lineBoundaries[j];
      LetterLine* const line = &letters.line[turn][j];
      bool found;
      if constexpr (kUtf8) {
        found = findUtf8Line<Ops>(bits, at, end, bytes.toDataEnd, room + static_cast<std::size_t>(j) * kLineRoom, line,
                                  &at, first, last, place);
      } else {
        found = findCodePageLine<Ops>(at, end, bytes.toDataEnd, letters, line, &at, first, last, place);
      }
      if (!found) break;
    }
    if (j <= linesPerRecord) break;
    ++pass.records;
    record = at;
    turn ^= 1;
    if (!write(static_cast<const LetterRecord&>(letters), pass.records)) break;
  }
  if (pass.records > 0) keepLastRecord<kUtf8>(letters.line[turn ^ 1], linesPerRecord, kept);
  pass.bytesTaken = static_cast<std::size_t>(record - bytes.at);
  pass.bytesWritten = write.written();
  return pass;
}

// Where an unknown byte of a code page's text is counted and placed.
struct UnknownsAt {
  CharacterFindings* findings;
  long recordsBefore;
};

[[gnu::noinline]] void noteUnknownByte(const UnknownsAt& unknowns, long record, const TextSlots& slots,
                                       std::size_t offset) {
  encoding::UnknownCharacters unknown;
  unknown.add(offset);
  noteUnknown(unknown, unknowns.recordsBefore + record, slots.textLine, std::size_t{slots.textStart} + 1,
              unknowns.findings);
}

// A code page's text, `size` bytes at `from`, written at `out` with each
// byte past printable ASCII as its character in the table and the ASCII
// between them copied in whole chunks. Writes up to a chunk past the end
// it returns.
template <typename Ops>
char* convertText(const Ops& ops, const encoding::ByteTable& table, const char* from, std::size_t size,
                  const UnknownsAt& unknowns, long record, const TextSlots& slots, char* out) {
  std::size_t i = 0;
  for (;;) {
    Ops::copyRawChunk(out, from + i);
    const std::size_t left = size - i;
    std::uint32_t others = ops.unprintableInChunk(from + i);
    if (left < kTextChunk) others &= (std::uint32_t{1} << left) - 1;
    if (others == 0) {
      if (left <= kTextChunk) return out + left;
      out += kTextChunk;
      i += kTextChunk;
      continue;
    }
    const auto plain = static_cast<std::size_t>(std::countr_zero(others));
    out += plain;
    i += plain;
    const encoding::ByteTable::Entry& entry = table.entry[static_cast<unsigned char>(from[i])];
    std::memcpy(out, entry.bytes, encoding::kMostCharacterBytes);
    out += entry.length;
    if (entry.unknown) noteUnknownByte(unknowns, record, slots, i);
    if (++i == size) return out;
  }
}

// The text of `slots` in the record, written at `out`; kConvert: through
// the code page's table.
template <bool kConvert, typename Ops>
char* writeText(const Ops& ops, const LetterRecord& letters, const TextSlots& slots, const encoding::ByteTable* table,
                const UnknownsAt& unknowns, long record, char* out) {
  const char* const from = letters.place[slots.start];
  const auto size = static_cast<std::size_t>(letters.place[slots.end] - from);
  if constexpr (kConvert) {
    if (size == 0) return out;
    return convertText(ops, *table, from, size, unknowns, record, slots, out);
  }
  Ops::copyRawChunk(out, from);
  for (std::size_t done = kTextChunk; done < size; done += kTextChunk) Ops::copyRawChunk(out + done, from + done);
  return out + size;
}

template <typename Ops>
struct EditionWrite {
  const Ops& ops;
  const FieldStep* steps;
  const FieldStep* stepsEnd;
  const TextSlots* slots;
  const encoding::ByteTable* table;
  UnknownsAt unknowns;
  const OutputRoom& room;
  char* out;
  std::size_t recordsBelow;  // a record is written only while the room holds its most bytes

  bool hasRoom() const { return static_cast<std::size_t>(out - room.at) < recordsBelow; }
  std::size_t written() const { return static_cast<std::size_t>(out - room.at); }
  template <bool kConvert>
  char* writeFields(const LetterRecord& letters, long record, char* to) const {
    const TextSlots* slot = slots;
    for (const FieldStep* step = steps; step != stepsEnd; ++step, ++slot) {
      *to = '"';
      to += step->openingQuote;
      to = writeText<kConvert>(ops, letters, *slot, table, unknowns, record, to);
      std::memcpy(to, step->after, sizeof step->after);
      to += step->afterLength;
    }
    return to;
  }
  bool operator()(const LetterRecord& letters, long record) {
    out = letters.converts ? writeFields<true>(letters, record, out) : writeFields<false>(letters, record, out);
    // Counted at once: a write-out from a signal handler ends after it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (room.made != nullptr) room.made->store(room.before + written(), std::memory_order_relaxed);
    return true;
  }
};

template <typename Ops>
struct RowWrite {
  const Ops& ops;
  const CsvPlan& plan;
  const TextSlots* slots;
  const encoding::ByteTable* table;
  UnknownsAt unknowns;
  CsvWriter& writer;
  CharacterRecord& record;
  Status* failed;

  bool hasRoom() const { return true; }
  std::size_t written() const { return 0; }
  bool operator()(const LetterRecord& letters, long number) {
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
      const TextSlots& slot = slots[i];
      const char* const from = letters.place[slot.start];
      const auto size = static_cast<std::size_t>(letters.place[slot.end] - from);
      if (!letters.converts) {
        record.texts[i] = std::string_view(from, size);
        continue;
      }
      std::string& text = record.converted[i];
      text.resize(encoding::kMostCharacterBytes * size + kTextChunk);
      char* const end = writeText<true>(ops, letters, slot, table, unknowns, number, text.data());
      record.texts[i] = std::string_view(text.data(), static_cast<std::size_t>(end - text.data()));
    }
    *failed = writer.writeRecordTexts(record.texts);
    return failed->ok();
  }
};

// Rows written by the row kernel from each record's texts, a code page's
// converted first.
template <typename Ops>
struct CutRowWrite {
  const Ops& ops;
  const LetterBlockPlan& plan;
  UnknownsAt unknowns;
  const OutputRoom& room;
  CharacterRecord& record;
  KernelPath path;
  char* out;
  std::size_t recordsBelow;  // a record is written only while the room holds its most bytes
  CutTexts texts;

  bool hasRoom() const { return static_cast<std::size_t>(out - room.at) < recordsBelow; }
  std::size_t written() const { return static_cast<std::size_t>(out - room.at); }
  bool operator()(const LetterRecord& letters, long number) {
    const std::size_t steps = plan.slots.size();
    for (std::size_t i = 0; i < steps; ++i) {
      const TextSlots& slot = plan.slots[i];
      const char* const from = letters.place[slot.start];
      const auto size = static_cast<std::size_t>(letters.place[slot.end] - from);
      if (!letters.converts) {
        texts.at[i + 1] = from;
        texts.size[i + 1] = static_cast<std::uint16_t>(size);
        continue;
      }
      std::string& text = record.converted[i];
      text.resize(encoding::kMostCharacterBytes * size + kTextChunk);
      char* const end = writeText<true>(ops, letters, slot, plan.table, unknowns, number, text.data());
      texts.at[i + 1] = text.data();
      texts.size[i + 1] = static_cast<std::uint16_t>(end - text.data());
    }
    out = writeCutRows(path, plan.cutRows, texts, out);
    // Counted at once: a write-out from a signal handler ends after it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (room.made != nullptr) room.made->store(room.before + written(), std::memory_order_relaxed);
    return true;
  }
};

template <bool kUtf8, typename Ops>
BlockPass cutRowPass(KernelPath path, const LetterBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                     const OutputRoom& room, const LetterPassState& state) {
  const Ops ops;
  state.record->converted.resize(plan.slots.size());
  const std::size_t most = plan.cutRows.mostBytes;
  CutRowWrite<Ops> write{ops,      plan,    UnknownsAt{state.findings, state.recordsBefore},
                         room,     *state.record, path, room.at, room.size >= most ? room.size - most + 1 : 0, {}};
  write.texts.at[0] = block::kEmptyLine;
  write.texts.size[0] = 0;
  return walkLetters<kUtf8, Ops>(plan, linesPerRecord, bytes, *state.record, write);
}

template <bool kUtf8, typename Ops>
BlockPass editionPass(const LetterBlockPlan& plan, const OutputPlan& output, int linesPerRecord,
                      const BlockBytes& bytes, const OutputRoom& room, const LetterPassState& state) {
  const Ops ops;
  EditionWrite<Ops> write{ops,
                          output.fields.data(),
                          output.fields.data() + output.fields.size(),
                          plan.slots.data(),
                          plan.table,
                          UnknownsAt{state.findings, state.recordsBefore},
                          room,
                          room.at,
                          room.size >= plan.mostBytes ? room.size - plan.mostBytes + 1 : 0};
  return walkLetters<kUtf8, Ops>(plan, linesPerRecord, bytes, *state.record, write);
}

template <bool kUtf8, typename Ops>
BlockPass rowPass(const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord, const BlockBytes& bytes,
                  CsvWriter& writer, const LetterPassState& state, Status* failed) {
  const Ops ops;
  state.record->texts.resize(rows.steps.size());
  state.record->converted.resize(rows.steps.size());
  RowWrite<Ops> write{ops, rows, plan.slots.data(), plan.table, UnknownsAt{state.findings, state.recordsBefore},
                      writer, *state.record, failed};
  return walkLetters<kUtf8, Ops>(plan, linesPerRecord, bytes, *state.record, write);
}

template <typename Ops>
BlockPass editionPassOf(const LetterBlockPlan& plan, const OutputPlan& output, int linesPerRecord,
                        const BlockBytes& bytes, const OutputRoom& room, const LetterPassState& state) {
  return plan.table == nullptr ? editionPass<true, Ops>(plan, output, linesPerRecord, bytes, room, state)
                               : editionPass<false, Ops>(plan, output, linesPerRecord, bytes, room, state);
}

template <typename Ops>
BlockPass rowPassOf(const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord, const BlockBytes& bytes,
                    CsvWriter& writer, const LetterPassState& state, Status* failed) {
  return plan.table == nullptr ? rowPass<true, Ops>(plan, rows, linesPerRecord, bytes, writer, state, failed)
                               : rowPass<false, Ops>(plan, rows, linesPerRecord, bytes, writer, state, failed);
}

template <typename Ops>
BlockPass cutRowPassOf(KernelPath path, const LetterBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                       const OutputRoom& room, const LetterPassState& state) {
  return plan.table == nullptr ? cutRowPass<true, Ops>(path, plan, linesPerRecord, bytes, room, state)
                               : cutRowPass<false, Ops>(path, plan, linesPerRecord, bytes, room, state);
}

[[gnu::flatten]] BlockPass cutRowsPortable(const LetterBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                                           const OutputRoom& room, const LetterPassState& state) {
  return cutRowPassOf<PortableOps>(KernelPath::kPortable, plan, linesPerRecord, bytes, room, state);
}

[[gnu::flatten]] BlockPass editionPortable(const LetterBlockPlan& plan, const OutputPlan& output, int linesPerRecord,
                                           const BlockBytes& bytes, const OutputRoom& room,
                                           const LetterPassState& state) {
  return editionPassOf<PortableOps>(plan, output, linesPerRecord, bytes, room, state);
}

[[gnu::flatten]] BlockPass rowsPortable(const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord,
                                        const BlockBytes& bytes, CsvWriter& writer, const LetterPassState& state,
                                        Status* failed) {
  return rowPassOf<PortableOps>(plan, rows, linesPerRecord, bytes, writer, state, failed);
}

#if defined(__x86_64__)
// The vector path counts and picks out bits by BMI2 and POPCNT as well,
// which every processor with AVX2 but the odd virtual one has.
bool runsVectorLetters(KernelPath path) {
  return path == KernelPath::kVector && runsKernelPath(path) && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] BlockPass editionVector(const LetterBlockPlan& plan, const OutputPlan& output,
                                                             int linesPerRecord, const BlockBytes& bytes,
                                                             const OutputRoom& room, const LetterPassState& state) {
  return editionPassOf<VectorOps>(plan, output, linesPerRecord, bytes, room, state);
}

[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] BlockPass cutRowsVector(const LetterBlockPlan& plan,
                                                                              int linesPerRecord,
                                                                              const BlockBytes& bytes,
                                                                              const OutputRoom& room,
                                                                              const LetterPassState& state) {
  return cutRowPassOf<VectorOps>(KernelPath::kVector, plan, linesPerRecord, bytes, room, state);
}

[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] BlockPass rowsVector(const LetterBlockPlan& plan, const CsvPlan& rows,
                                                          int linesPerRecord, const BlockBytes& bytes,
                                                          CsvWriter& writer, const LetterPassState& state,
                                                          Status* failed) {
  return rowPassOf<VectorOps>(plan, rows, linesPerRecord, bytes, writer, state, failed);
}
#endif

}  // namespace

namespace {

// The boundaries of the texts `sources` cut from the lines of a record of
// `lines` lines, and each one's slots.
void placeTexts(const std::vector<const FieldSource*>& sources, int lines, LetterBlockPlan* plan) {
  std::vector<std::vector<std::uint16_t>> byLine(static_cast<std::size_t>(lines) + 1);
  const auto reach = [](std::size_t place) { return static_cast<std::uint16_t>(std::min(place, kMaxTextLength)); };
  const auto takes = [lines](const FieldSource& source) {
    return source.takesText && source.textWidth > 0 && source.textLine >= 1 && source.textLine <= lines;
  };
  for (const FieldSource* source : sources) {
    if (!takes(*source)) continue;
    std::vector<std::uint16_t>& places = byLine[static_cast<std::size_t>(source->textLine)];
    places.push_back(reach(source->textStart));
    places.push_back(reach(std::size_t{source->textStart} + source->textWidth));
  }
  plan->boundaries.assign(1, 0);
  plan->lineBoundaries.assign(static_cast<std::size_t>(lines) + 2, 1);
  for (int j = 1; j <= lines; ++j) {
    std::vector<std::uint16_t>& places = byLine[static_cast<std::size_t>(j)];
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    plan->lineBoundaries[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(plan->boundaries.size());
    plan->boundaries.insert(plan->boundaries.end(), places.begin(), places.end());
  }
  plan->lineBoundaries[static_cast<std::size_t>(lines) + 1] = static_cast<std::uint32_t>(plan->boundaries.size());
  // A group of boundaries is read whole past the last line's.
  plan->boundaries.insert(plan->boundaries.end(), kBoundaryGroup, 0);
  for (const FieldSource* source : sources) {
    TextSlots slots;
    slots.textLine = source->textLine;
    slots.textStart = source->textStart;
    if (takes(*source)) {
      const std::size_t j = static_cast<std::size_t>(source->textLine);
      const auto first = plan->boundaries.begin() + plan->lineBoundaries[j];
      const auto last = plan->boundaries.begin() + plan->lineBoundaries[j + 1];
      const auto slotOf = [&](std::uint16_t place) {
        return static_cast<std::uint16_t>(std::lower_bound(first, last, place) - plan->boundaries.begin());
      };
      slots.start = slotOf(reach(source->textStart));
      slots.end = slotOf(reach(std::size_t{source->textStart} + source->textWidth));
    }
    plan->slots.push_back(slots);
  }
}

}  // namespace

LetterBlockPlan planLetterBlocks(const BatchSettings& settings, const CharacterReading& reading) {
  LetterBlockPlan plan;
  const int lines = settings.definitions->linesPerRecord;
  if (!reading.byBlocks || reading.recordLength > 0 || reading.output != nullptr) return plan;
  if (reading.table != nullptr && !reading.table->keepsPrintableAscii) return plan;
  if (lines <= 0 || lines > kMaxRecordLines) return plan;
  plan.table = reading.table;
  if (settings.rows != nullptr) {
    for (const CsvStep& step : settings.rows->values.steps) {
      if (!step.source.failure.ok()) return plan;
    }
    std::vector<const FieldSource*> sources;
    for (const CsvStep& step : settings.rows->values.steps) sources.push_back(&step.source);
    placeTexts(sources, lines, &plan);
    plan.cutRows = planCutRows(settings.rows->values, *settings.rows->form, settings.rows->trim,
                               encoding::kMostCharacterBytes);
    plan.usable = true;
    return plan;
  }
  const OutputPlan& output = settings.loopPlan->output;
  if (output.wholeFields != output.fields.size()) return plan;
  std::size_t most = 2 * kTextChunk + 8;
  for (const FieldStep& step : output.fields) {
    most += 1 + encoding::kMostCharacterBytes * std::min<std::size_t>(step.source.textWidth, kMaxTextLength) +
            sizeof step.after;
  }
  plan.mostBytes = most;
  std::vector<const FieldSource*> sources;
  for (const FieldStep& step : output.fields) sources.push_back(&step.source);
  placeTexts(sources, lines, &plan);
  plan.usable = most <= kLeastOutputRoom;
  return plan;
}

BlockPass writeEditionLetters(KernelPath path, const LetterBlockPlan& plan, const OutputPlan& output,
                              int linesPerRecord, const BlockBytes& bytes, const OutputRoom& room,
                              const LetterPassState& state) {
#if defined(__x86_64__)
  if (runsVectorLetters(path)) {
    return editionVector(plan, output, linesPerRecord, bytes, room, state);
  }
#endif
  return editionPortable(plan, output, linesPerRecord, bytes, room, state);
}

BlockPass writeCutRowLetters(KernelPath path, const LetterBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                             const OutputRoom& room, const LetterPassState& state) {
#if defined(__x86_64__)
  if (runsVectorLetters(path)) return cutRowsVector(plan, linesPerRecord, bytes, room, state);
#endif
  return cutRowsPortable(plan, linesPerRecord, bytes, room, state);
}

BlockPass writeRowLetters(KernelPath path, const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord,
                          const BlockBytes& bytes, CsvWriter& writer, const LetterPassState& state, Status* failed) {
#if defined(__x86_64__)
  if (runsVectorLetters(path)) {
    return rowsVector(plan, rows, linesPerRecord, bytes, writer, state, failed);
  }
#endif
  return rowsPortable(plan, rows, linesPerRecord, bytes, writer, state, failed);
}

}  // namespace harvel::batch

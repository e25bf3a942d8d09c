// One walk over the operations of a path (a portable one, and one of AVX2
// vectors), each entry point inlining every call (flatten), the vector
// path's compiled for AVX2 as the edition's kernel is, so a processor
// without it never runs its instructions.
#include "batch/character_blocks.h"

#include <algorithm>
#include <array>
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
#include "encoding/utf8_decoder.h"
#include "extractor/block_walk.h"
#include "textio/files/utf8_units.h"

namespace harvel::batch {
namespace {

constexpr std::size_t kWindow = 64;
// A UTF-8 line is looked over in at most this many windows; a longer one
// is read the general way.
constexpr std::size_t kWindows = 8;
constexpr std::size_t kMostLetterLineBytes = kWindows * kWindow - 1;
// A line of 255 characters or more is read in pieces, which the general
// reading cuts.
constexpr std::size_t kMostCharacters = kMaxTextLength - 1;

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
  LetterLine line[kMaxRecordLines + 1];
  bool converts = false;  // a code page's line holds bytes past printable ASCII
  // Where the plan's boundaries lie in their lines' texts (UTF-8 as read or
  // cleaned, a code page's bytes); slot 0 is an empty text's.
  const char* place[2 * kMaxFields + 1 + kBoundaryGroup];
};

// 64 bytes as bits, byte i as bit i.
struct Window {
  std::uint64_t cr;
  std::uint64_t unprintable;   // below 32, 127 and above
  std::uint64_t high;          // above 127
  std::uint64_t continuation;  // 10xxxxxx
};

struct LongLeads {
  std::uint64_t fromE0;
  std::uint64_t fromF0;
};

struct PortableOps {
  static Window window(const char* at) {
    Window found{0, 0, 0, 0};
    for (std::size_t i = 0; i < kWindow; ++i) {
      const auto byte = static_cast<unsigned char>(at[i]);
      const std::uint64_t bit = std::uint64_t{1} << i;
      found.cr |= byte == '\r' ? bit : 0;
      found.unprintable |= encoding::isPrintableAscii(byte) ? 0 : bit;
      found.high |= byte > 127 ? bit : 0;
      found.continuation |= isUtf8Continuation(byte) ? bit : 0;
    }
    return found;
  }
  // The bytes from E0 on (leads of three bytes or more) and from F0 on (of
  // four or more).
  static LongLeads longLeads(const char* at) {
    LongLeads found{0, 0};
    for (std::size_t i = 0; i < kWindow; ++i) {
      const auto byte = static_cast<unsigned char>(at[i]);
      found.fromE0 |= byte >= 0xE0 ? std::uint64_t{1} << i : 0;
      found.fromF0 |= byte >= 0xF0 ? std::uint64_t{1} << i : 0;
    }
    return found;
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
  __m256i cr;
  __m256i plus96;
  __m256i below;
  __m256i topTwo;
  __m256i continuation;

  // Made once per pass and hidden from the compiler, which would otherwise
  // make them anew for every window.
  [[gnu::target("avx2")]] VectorOps()
      : cr(_mm256_set1_epi8('\r')), plus96(_mm256_set1_epi8(96)), below(_mm256_set1_epi8(-33)),
        topTwo(_mm256_set1_epi8(static_cast<char>(0xC0))), continuation(_mm256_set1_epi8(static_cast<char>(0x80))) {
    asm("" : "+x"(cr), "+x"(plus96), "+x"(below), "+x"(topTwo), "+x"(continuation));
  }
  [[gnu::target("avx2")]] static std::uint64_t bits(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
  }
  // A byte plus 96 is, as a signed byte, below -33 just when it is printable.
  [[gnu::target("avx2")]] __m256i printable(__m256i bytes) const {
    return _mm256_cmpgt_epi8(below, _mm256_add_epi8(bytes, plus96));
  }
  [[gnu::target("avx2")]] __m256i continuations(__m256i bytes) const {
    return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, topTwo), continuation);
  }
  [[gnu::target("avx2")]] Window window(const char* at) const {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    Window found;
    found.cr = bits(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
    found.unprintable = ~bits(printable(low), printable(high));
    found.high = bits(low, high);
    found.continuation = bits(continuations(low), continuations(high));
    return found;
  }
  [[gnu::target("avx2")]] static LongLeads longLeads(const char* at) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    // As signed bytes, E0 on is above -33 and F0 on above -17.
    const __m256i belowE0 = _mm256_set1_epi8(-33);
    const __m256i belowF0 = _mm256_set1_epi8(-17);
    return LongLeads{bits(_mm256_cmpgt_epi8(low, belowE0), _mm256_cmpgt_epi8(high, belowE0)),
                     bits(_mm256_cmpgt_epi8(low, belowF0), _mm256_cmpgt_epi8(high, belowF0))};
  }
  [[gnu::target("avx2")]] std::uint32_t unprintableInChunk(const char* at) const {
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
        passed = _mm256_sub_epi16(passed, _mm256_cmpgt_epi16(places, _mm256_set1_epi16(static_cast<short>(before[k] - 1))));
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

// The lead bytes of UTF-8 whose first continuation byte is held to a
// range of its own (keeping out overlong forms, surrogates, code points
// past U+10FFFF and the C1 controls C2 80 to C2 9F, which the reading makes
// blanks), and the bytes that lead no character.
constexpr std::array<bool, 256> specialLeads() {
  std::array<bool, 256> special{};
  for (int byte = 0xC0; byte < 256; ++byte) {
    special[static_cast<std::size_t>(byte)] = utf8ContinuationsAfter(static_cast<unsigned char>(byte)) == 0;
  }
  for (const int byte : {0xC2, 0xE0, 0xED, 0xF0, 0xF4}) special[static_cast<std::size_t>(byte)] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecialLeads = specialLeads();

// Whether the letters of a UTF-8 line, its bytes above 127 by window, are
// well-formed characters that the reading keeps as they are: each lead byte
// followed by just the continuation bytes it announces, the first of them
// in its range. One lead at a time.
[[gnu::noinline]] bool wellFormedOneByOne(const char* at, const std::uint64_t* high,
                                          const std::uint64_t* continuation, std::size_t windows) {
  std::uint64_t expected[kWindows + 1] = {};
  for (std::size_t w = 0; w < windows; ++w) {
    for (std::uint64_t leads = high[w] & ~continuation[w]; leads != 0; leads &= leads - 1) {
      const std::size_t place = w * kWindow + static_cast<std::size_t>(std::countr_zero(leads));
      const auto lead = static_cast<unsigned char>(at[place]);
      const auto second = static_cast<unsigned char>(at[place + 1]);
      const int after = utf8ContinuationsAfter(lead);
      if (after == 0) return false;
      if ((lead == 0xC2 && second < 0xA0) || (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
          (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return false;
      }
      for (std::size_t k = 1; k <= static_cast<std::size_t>(after); ++k) {
        expected[(place + k) / kWindow] |= std::uint64_t{1} << ((place + k) % kWindow);
      }
    }
  }
  for (std::size_t w = 0; w < windows; ++w) {
    if (expected[w] != continuation[w]) return false;
  }
  return expected[windows] == 0;
}

// The same a window at a time: the continuation bytes the leads of a
// window announce are its leads (C0 on) moved on by one byte, those from E0
// on by two as well and those from F0 on by three, and must be just its
// continuation bytes. A line with a special lead is looked at one by one.
template <typename Ops>
bool wellFormedLetters(const Ops& ops, const char* at, const std::uint64_t* high, const std::uint64_t* continuation,
                       std::size_t windows) {
  std::uint64_t carried = 0;  // announced by the window before
  for (std::size_t w = 0; w < windows; ++w) {
    const std::uint64_t leads = high[w] & ~continuation[w];
    std::uint64_t expected = carried;
    carried = 0;
    if (leads != 0) {
      for (std::uint64_t each = leads; each != 0; each &= each - 1) {
        const char lead = at[w * kWindow + static_cast<std::size_t>(std::countr_zero(each))];
        if (kSpecialLeads[static_cast<unsigned char>(lead)]) return wellFormedOneByOne(at, high, continuation, windows);
      }
      const LongLeads longer = ops.longLeads(at + w * kWindow);
      const std::uint64_t three = longer.fromE0 & leads;
      const std::uint64_t four = longer.fromF0 & leads;
      expected |= (leads << 1) | (three << 2) | (four << 3);
      carried = (leads >> 63) | (three >> 62) | (four >> 61);
    }
    if (expected != continuation[w]) return false;
  }
  return carried == 0;
}

// The line at `at` as the general reading finds it (ended by CR, the line
// feeds after it passed over), or false when its record is left to that
// reading: a line that may go on past `end`, an LF right before its CR, a
// line of a piece or more, or in UTF-8 a control character or a malformed
// one among letters. kUtf8: UTF-8, else a code page. `room` is where the
// line goes when its text is not its bytes (UTF-8 with control bytes,
// cleaned); `converts` is set for a code page's line with bytes past
// printable ASCII.
template <bool kUtf8, typename Ops>
bool findLetterLine(const Ops& ops, const char* at, const char* end, bool toDataEnd, LetterRecord& record, char* room,
                    LetterLine* line, const char** next, const std::uint16_t* boundary,
                    const std::uint16_t* boundaryEnd, const char** place) {
  const std::size_t available = static_cast<std::size_t>(end - at);
  const std::size_t most = kUtf8 ? kMostLetterLineBytes : kMostCharacters;
  std::uint64_t high[kWindows];
  std::uint64_t continuation[kWindows];
  std::uint64_t unprintable = 0;
  std::uint64_t control = 0;
  std::uint64_t anyHigh = 0;
  std::size_t length = static_cast<std::size_t>(-1);
  std::size_t windows = 0;
  for (std::size_t i = 0; i < available && i <= most; i += kWindow) {
    const Window found = ops.window(at + i);
    std::uint64_t inLine = bitsBelow(available - i);
    const std::uint64_t cr = found.cr & inLine;
    if (cr != 0) {
      inLine = (cr & (~cr + 1)) - 1;
      length = i + static_cast<std::size_t>(std::countr_zero(cr));
    }
    unprintable |= found.unprintable & inLine;
    if constexpr (kUtf8) {
      control |= found.unprintable & ~found.high & inLine;
      anyHigh |= found.high & inLine;
      high[windows] = found.high & inLine;
      continuation[windows] = found.continuation & inLine;
    }
    ++windows;
    if (cr != 0) break;
  }
  if (length > most) return false;
  if (length > 0 && at[length - 1] == block::kLf) return false;
  const char* after = at + length + 1;
  if (end - after > 1 && after[0] == block::kLf && after[1] != block::kLf) {
    *next = after + 1;  // mostly a line ends in CR LF
  } else {
    while (after < end && *after == block::kLf) ++after;
    if (after == end && !toDataEnd) return false;
    *next = after;
  }
  line->raw = at;
  line->bytes = static_cast<std::uint16_t>(length);
  const char* text = at;
  if constexpr (!kUtf8) {
    record.converts |= unprintable != 0;
  } else if (anyHigh == 0) {
    if (length > kMostCharacters) return false;
    if (control != 0) {
      for (std::size_t done = 0; done < length; done += kTextChunk) Ops::copyChunk(room + done, at + done);
      text = room;
    }
  } else {
    if (control != 0 || !wellFormedLetters(ops, at, high, continuation, windows)) return false;
    // Each continuation byte by the place of the character it is in: the
    // continuation bytes before a character's byte are those of the
    // characters before it.
    std::uint16_t before[kWindows * kWindow];
    std::size_t count = 0;
    for (std::size_t w = 0; w < windows; ++w) {
      for (std::uint64_t bits = continuation[w]; bits != 0; bits &= bits - 1, ++count) {
        before[count] = static_cast<std::uint16_t>(w * kWindow + static_cast<std::size_t>(std::countr_zero(bits)) - count);
      }
    }
    if (length - count > kMostCharacters) return false;
    ops.placeBoundaries(boundary, static_cast<std::size_t>(boundaryEnd - boundary), before, count, length, at, place);
    return true;
  }
  ops.placeBoundaries(boundary, static_cast<std::size_t>(boundaryEnd - boundary), nullptr, 0, length, text, place);
  return true;
}

// The lines of the record at `at`, found again, decoded into `record` as
// the record-by-record reading keeps them.
template <bool kUtf8, typename Ops>
void keepLastRecord(const Ops& ops, const char* at, const char* end, bool toDataEnd, int linesPerRecord, char* room,
                    CharacterRecord& record) {
  LetterRecord letters;
  for (int j = 1; j <= linesPerRecord; ++j) {
    LetterLine line;
    if (!findLetterLine<kUtf8>(ops, at, end, toDataEnd, letters, room, &line, &at, nullptr, nullptr, nullptr)) break;
    const std::string_view bytes(line.raw, std::size_t{line.bytes});
    if constexpr (kUtf8) {
      encoding::UnknownCharacters unknown;
      encoding::decodeUtf8(bytes, &record.line[j], &unknown);
    } else {
      record.line[j].storeBytes(bytes);
    }
  }
}

// Each line's room for its text cleaned, and a chunk's reach past it.
constexpr std::size_t kLineRoom = kMaxTextLength + 2 * kTextChunk;

// Writes, through `write`, the records that lie whole in `bytes` while
// `write.hasRoom()`; `write(letters)` writes one and says whether the pass
// goes on.
template <bool kUtf8, typename Ops, typename Write>
BlockPass walkLetters(const Ops& ops, const LetterBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                      CharacterRecord& kept, Write& write) {
  const std::uint16_t* const boundaries = plan.boundaries.data();
  const std::uint32_t* const lineBoundaries = plan.lineBoundaries.data();
  std::vector<char>& rooms = kept.letterText;
  rooms.resize(std::max(rooms.size(), (static_cast<std::size_t>(linesPerRecord) + 1) * kLineRoom));
  char* const room = rooms.data();
  LetterRecord letters;
  const char* const end = bytes.at + bytes.size;
  BlockPass pass;
  const char* record = bytes.at;
  const char* last = nullptr;
  for (;;) {
    if (!write.hasRoom()) {
      pass.atRecordOutsideBytes = false;
      break;
    }
    letters.converts = false;
    const char* at = record;
    int j = 1;
    for (; j <= linesPerRecord; ++j) {
      const bool found = findLetterLine<kUtf8>(ops, at, end, bytes.toDataEnd, letters,
                                               room + static_cast<std::size_t>(j) * kLineRoom, &letters.line[j], &at,
                                               boundaries + lineBoundaries[j], boundaries + lineBoundaries[j + 1],
                                               letters.place + lineBoundaries[j]);
      if (!found) break;
    }
    if (j <= linesPerRecord) break;
    ++pass.records;
    last = record;
    record = at;
    if (!write(static_cast<const LetterRecord&>(letters), pass.records)) break;
  }
  if (last != nullptr) keepLastRecord<kUtf8>(ops, last, end, bytes.toDataEnd, linesPerRecord, room, kept);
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
  return walkLetters<kUtf8>(ops, plan, linesPerRecord, bytes, *state.record, write);
}

template <bool kUtf8, typename Ops>
BlockPass rowPass(const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord, const BlockBytes& bytes,
                  CsvWriter& writer, const LetterPassState& state, Status* failed) {
  const Ops ops;
  state.record->texts.resize(rows.steps.size());
  state.record->converted.resize(rows.steps.size());
  RowWrite<Ops> write{ops, rows, plan.slots.data(), plan.table, UnknownsAt{state.findings, state.recordsBefore},
                      writer, *state.record, failed};
  return walkLetters<kUtf8>(ops, plan, linesPerRecord, bytes, *state.record, write);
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
[[gnu::target("avx2"), gnu::flatten]] BlockPass editionVector(const LetterBlockPlan& plan, const OutputPlan& output,
                                                             int linesPerRecord, const BlockBytes& bytes,
                                                             const OutputRoom& room, const LetterPassState& state) {
  return editionPassOf<VectorOps>(plan, output, linesPerRecord, bytes, room, state);
}

[[gnu::target("avx2"), gnu::flatten]] BlockPass rowsVector(const LetterBlockPlan& plan, const CsvPlan& rows,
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
  if (path == KernelPath::kVector && runsKernelPath(path)) {
    return editionVector(plan, output, linesPerRecord, bytes, room, state);
  }
#endif
  return editionPortable(plan, output, linesPerRecord, bytes, room, state);
}

BlockPass writeRowLetters(KernelPath path, const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord,
                          const BlockBytes& bytes, CsvWriter& writer, const LetterPassState& state, Status* failed) {
#if defined(__x86_64__)
  if (path == KernelPath::kVector && runsKernelPath(path)) {
    return rowsVector(plan, rows, linesPerRecord, bytes, writer, state, failed);
  }
#endif
  return rowsPortable(plan, rows, linesPerRecord, bytes, writer, state, failed);
}

}  // namespace harvel::batch

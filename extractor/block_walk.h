// The walk over an input block that the fast writers of records share: the
// records that lie whole in the bytes found line by line, by the processor's
// vector instructions where it has them (AVX2) or by a portable path beside
// it, and each handed with its lines to the writer of its output. The
// operations that differ between the paths (finding a line's first byte that
// is not printable, mostly its CR, or its CR; copying a chunk of text
// cleaned or as it is) are the Ops of a path; a writer may bring Ops of its
// own made from them. A caller instantiates walkBlock with its writer inside
// an entry point of its own that inlines every call (flatten), the vector
// path's entry compiled for AVX2, so that entry is the only code holding
// AVX2 instructions and a processor without them never reaches it. The
// edition's kernel (record_kernel.cc) has the same walk written out.
#ifndef HARVEL_EXTRACTOR_BLOCK_WALK_H_
#define HARVEL_EXTRACTOR_BLOCK_WALK_H_

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "extractor/field_definitions.h"
#include "extractor/record_kernel.h"
#include "extractor/record_reader.h"
#include "textio/files/text_length.h"
#include "textio/files/text_output.h"

namespace harvel::block {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kDataEnd = 26;

// Line 0 and the lines beyond the record: always empty, and a chunk may be
// read from them.
inline constexpr char kEmptyLine[kTextChunk] = {};

struct PortableOps {
  static void copyChunk(char* to, const char* from) {
    for (std::size_t i = 0; i < kTextChunk; ++i) to[i] = cleanedByte(from[i]);
  }
  static void copyRawChunk(char* to, const char* from) { std::memcpy(to, from, kTextChunk); }
  // The first CR or byte 26 (the data end).
  static std::size_t findCrOrDataEnd(const char* at, std::size_t limit) {
    if (limit == 0) return 0;  // an empty block may have no bytes at all
    const void* cr = std::memchr(at, kCr, limit);
    const std::size_t found = cr == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(cr) - at);
    const void* dataEnd = found == 0 ? nullptr : std::memchr(at, kDataEnd, found);
    return dataEnd == nullptr ? found : static_cast<std::size_t>(static_cast<const char*>(dataEnd) - at);
  }
  // Reads whole words: up to 7 bytes past `at + limit`.
  static std::size_t findUnprintable(const char* at, std::size_t limit) {
    if constexpr (std::endian::native == std::endian::little) {
      // Each byte's top bit flags it: below 32 (it borrows), 127 (it
      // carries into the top bit) or above (the top bit is its own). A
      // borrow or carry only runs on from a flagged byte, so the lowest
      // flag, the first byte, is exact.
      constexpr std::uint64_t kOnes = 0x0101010101010101u;
      constexpr std::uint64_t kTops = 0x8080808080808080u;
      for (std::size_t i = 0; i < limit; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, at + i, sizeof word);
        const std::uint64_t flags = (((word - 32 * kOnes) & ~word) | word | (word + kOnes)) & kTops;
        if (flags != 0) {
          const std::size_t offset = i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
          return offset < limit ? offset : limit;
        }
      }
      return limit;
    } else {
      for (std::size_t i = 0; i < limit; ++i) {
        if (static_cast<unsigned char>(at[i] - 32) > 94) return i;
      }
      return limit;
    }
  }
};

#if defined(__x86_64__)
static_assert(kTextChunk == sizeof(__m256i));

struct VectorOps {
  // A byte is printable when, less 32, it is at most 94 (unsigned).
  [[gnu::target("avx2")]] static void copyChunk(char* to, const char* from) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i less32 = _mm256_sub_epi8(bytes, _mm256_set1_epi8(32));
    const __m256i printable = _mm256_cmpeq_epi8(_mm256_min_epu8(less32, _mm256_set1_epi8(94)), less32);
    const __m256i cleaned = _mm256_blendv_epi8(_mm256_set1_epi8(' '), bytes, printable);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), cleaned);
  }
  [[gnu::target("avx2")]] static void copyRawChunk(char* to, const char* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  }
  // The first CR or byte 26 (the data end). Reads whole chunks: up to a
  // chunk past `at + limit`.
  [[gnu::target("avx2")]] static std::size_t findCrOrDataEnd(const char* at, std::size_t limit) {
    const __m256i cr = _mm256_set1_epi8(kCr);
    const __m256i dataEnd = _mm256_set1_epi8(kDataEnd);
    for (std::size_t i = 0; i < limit; i += kTextChunk) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
      const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, dataEnd));
      const unsigned found = static_cast<unsigned>(_mm256_movemask_epi8(ends));
      if (found != 0) {
        const std::size_t offset = i + static_cast<std::size_t>(__builtin_ctz(found));
        return offset < limit ? offset : limit;
      }
    }
    return limit;
  }
  // The constants of the search for bytes that are not printable, made once
  // per block and hidden from the compiler, which would otherwise make them
  // anew for every line.
  __m256i plus96;
  __m256i below;
  __m256i ones;
  [[gnu::target("avx2")]] VectorOps()
      : plus96(_mm256_set1_epi8(96)), below(_mm256_set1_epi8(-33)), ones(_mm256_set1_epi8(-1)) {
    asm("" : "+x"(plus96), "+x"(below), "+x"(ones));
  }
  // The bytes of the chunk at `at` that are printable: a byte plus 96 is,
  // as a signed byte, below -33 just when it is printable.
  [[gnu::target("avx2")]] __m256i printableIn(const char* at) const {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_cmpgt_epi8(below, _mm256_add_epi8(bytes, plus96));
  }
  // The first byte from `at` that `ops.keptIn` (the bytes of a chunk it
  // keeps: here the printable ones) does not keep. Reads two chunks at a
  // time: up to 63 bytes past `at + limit`, and may find a byte there.
  template <typename Self>
  [[gnu::target("avx2")]] static std::size_t findFirstNotKept(const Self& ops, const char* at, std::size_t limit) {
    for (std::size_t i = 0; i < limit; i += 2 * kTextChunk) {
      const __m256i low = ops.keptIn(at + i);
      const __m256i high = ops.keptIn(at + i + kTextChunk);
      if (!_mm256_testc_si256(_mm256_and_si256(low, high), ops.ones)) {
        const std::uint64_t kept =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
        return i + static_cast<unsigned>(__builtin_ctzll(~kept));
      }
    }
    return limit;
  }
  [[gnu::target("avx2")]] __m256i keptIn(const char* at) const { return printableIn(at); }
  [[gnu::target("avx2")]] std::size_t findUnprintable(const char* at, std::size_t limit) const {
    return findFirstNotKept(*this, at, limit);
  }
};
#endif

// The lines of the record being written, where they lie in the input bytes,
// as writeFields reads them.
template <typename Ops>
struct BlockLines {
  const char* at[kMaxRecordLines + 1];
  std::uint16_t size[kMaxRecordLines + 1];

  const char* text(std::int16_t j) const { return at[j]; }
  std::size_t length(std::int16_t j) const { return size[j]; }
  static void copyChunk(char* to, const char* from) { Ops::copyChunk(to, from); }
};

enum class LineFound {
  kNotWhole,   // the line may go on past the bytes, or the general reading sorts it out
  kPrintable,  // every byte of the line is printable
  kToClean,    // some byte of the line is cleaned to a blank
};

// The line at `at` by the line rules: its length and where the next line
// starts. kNotWhole when the line or the line feeds after its CR may go on
// past `end`, when an LF stands right before its CR (the CR then belongs to
// the line), or when a byte 26 stands before its CR (or its 255th byte): the
// general reading, which ends the data there, sorts these out. The search is
// for the first byte that is not printable: mostly it is the CR, and the
// line then needs no cleaning. Every byte from `at` up to the next line's
// start is looked at, so a walk from line to line stops at the first byte
// 26 of the bytes it walks, and the bytes need not be searched for one
// before (InputReader::peekUnsearched).
template <typename Ops>
inline LineFound findLine(const Ops& ops, const char* at, const char* end, bool toDataEnd, std::size_t* length,
                   const char** next) {
  const std::size_t available = static_cast<std::size_t>(end - at);
  const std::size_t limit = available < kMaxTextLength ? available : kMaxTextLength;
  LineFound found = LineFound::kPrintable;
  std::size_t cr = ops.findUnprintable(at, limit);
  if (cr < limit && at[cr] != kCr) {
    found = LineFound::kToClean;
    cr += Ops::findCrOrDataEnd(at + cr, limit - cr);
    if (cr < limit && (at[cr] == kDataEnd || at[cr - 1] == kLf)) return LineFound::kNotWhole;
  }
  if (cr >= limit) {
    // 255 bytes without a CR are a line, and the next one starts right
    // after them; fewer (none included) may go on past the bytes.
    if (limit < kMaxTextLength) return LineFound::kNotWhole;
    *length = limit;
    *next = at + limit;
    return found;
  }
  const char* after = at + cr + 1;
  if (end - after > 1 && after[0] == kLf && after[1] != kLf) {
    // Mostly a line ends in CR LF.
    *length = cr;
    *next = after + 1;
    return found;
  }
  while (after < end && *after == kLf) ++after;
  if (after == end && !toDataEnd) return LineFound::kNotWhole;
  *length = cr;
  *next = after;
  return found;
}

// The buffer as readRecord would leave it after the block's last record
// written, the one at `last`: its lines, found again (they lie whole in the
// bytes up to `end`).
template <typename Ops>
void keepLastRecord(const Ops& ops, const char* last, const char* end, bool toDataEnd, int linesPerRecord,
                    RecordBuffer& buffer) {
  const int stored = linesPerRecord < kMaxRecordLines ? linesPerRecord : kMaxRecordLines;
  const char* at = last;
  for (int j = 1; j <= stored; ++j) {
    std::size_t length = 0;
    const char* next = end;
    if (findLine(ops, at, end, toDataEnd, &length, &next) == LineFound::kNotWhole) break;
    storeCleanLine(std::string_view(at, length), buffer.line[j]);
    at = next;
  }
}

// The writer of one record's output, as `makeWriter()` makes it for a
// block: `ops` are the walk's operations (an Ops of a path, or one made
// from it), `mostBytes` is the most bytes it writes for a record, `needs()`
// gives, by line, the bytes the line needs for every field on it to be
// whole, and
//   char* operator()(const BlockLines<Ops>& lines, bool holds, bool printable, char* out) const
// writes the record whose lines `lines` holds at `out` and returns the end
// of what it wrote; `holds` tells that every line is as long as `needs()`
// asks, `printable` that every line was found printable by `ops` (which may
// find more bytes than the unprintable ones).
//
// Writes, in `room`, the records that lie whole in `bytes` (as
// writeRecordsInBlock tells) while the room holds the writer's most bytes,
// counting each one through `room.made`; the buffer then holds the last
// one's lines.
// kOneLine: the records are of one line, which the compiler then knows.
template <typename Ops, bool kOneLine, typename MakeWriter>
BlockPass walkBlock(const MakeWriter& makeWriter, int linesOfRecord, const BlockBytes& bytes,
                    const OutputRoom& room, RecordBuffer& buffer) {
  const int linesPerRecord = kOneLine ? 1 : linesOfRecord;
  BlockLines<Ops> lines;
  for (int j = 0; j <= kMaxRecordLines; ++j) {
    lines.at[j] = kEmptyLine;
    lines.size[j] = 0;
  }
  const char* const end = bytes.at + bytes.size;
  const bool toDataEnd = bytes.toDataEnd;
  // Made here, a local the output's stores cannot reach, so what it reads
  // of its plan stays in registers from record to record.
  const auto write = makeWriter();
  const std::size_t mostBytes = write.mostBytes;
  const std::uint16_t* const needs = write.needs();
  const Ops& ops = write.ops;
  char* out = room.at;
  char* const start = out;
  // A record is written only while its most bytes fit (and the room's
  // `enough` is not reached): at an offset below this.
  const std::size_t recordsBelow = std::min(room.size >= mostBytes ? room.size - mostBytes + 1 : 0, room.enough);
  BlockPass pass;
  const char* record = bytes.at;
  const char* last = nullptr;  // the last record written
  for (;;) {
    if (static_cast<std::size_t>(out - start) >= recordsBelow) {
      pass.atRecordOutsideBytes = false;
      break;
    }
    const char* at = record;
    bool printable = true;
    bool holds = true;
    int j = 1;
    for (; j <= linesPerRecord; ++j) {
      std::size_t length = 0;
      const char* next = end;
      const LineFound found = findLine(ops, at, end, toDataEnd, &length, &next);
      if (found == LineFound::kNotWhole) break;
      printable &= found == LineFound::kPrintable;
      if (j <= kMaxRecordLines) {
        lines.at[j] = at;
        lines.size[j] = static_cast<std::uint16_t>(length);
        holds &= length >= needs[j];
      }
      at = next;
    }
    if (j <= linesPerRecord) break;
    out = write(lines, holds, printable, out);
    ++pass.records;
    last = record;
    record = at;
    // Counted at once: a write-out from a signal handler ends after it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    room.made->store(room.before + static_cast<std::size_t>(out - start), std::memory_order_relaxed);
  }
  if (last != nullptr) keepLastRecord(ops, last, end, bytes.toDataEnd, linesPerRecord, buffer);
  pass.bytesTaken = static_cast<std::size_t>(record - bytes.at);
  pass.bytesWritten = static_cast<std::size_t>(out - start);
  return pass;
}

}  // namespace harvel::block

#endif  // HARVEL_EXTRACTOR_BLOCK_WALK_H_

// Both paths are one template over the operations that differ: finding a
// line's first byte that is not printable (mostly its CR) or its CR, and
// copying a chunk of text cleaned or as it is. Each path's entry point
// has every call inlined into it (flatten), so the vector path's entry,
// compiled for AVX2, is the only code that holds AVX2 instructions, and a
// processor without them never reaches it.
#include "extractor/record_kernel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace harvel {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The fixed layout's copies are made this many at a time.
constexpr std::size_t kCopiesAtOnce = 4;

// A field of the fixed layout, as it is laid out before it is made into
// copies: its text's place in the lines, where the text goes in the
// record's output, and what follows it (its closing quote, separator and
// the next field's opening quote), copied whole after the text.
struct FixedField {
  std::int16_t textLine = 0;  // 0 for a text that is always empty
  std::uint16_t textStart = 0;
  std::uint16_t textWidth = 0;
  std::uint32_t at = 0;
  char after[4] = {};
};

// Line 0 and the lines beyond the record: always empty, and a chunk may be
// read from them.
constexpr char kEmptyLine[kTextChunk] = {};

struct PortableOps {
  static void copyChunk(char* to, const char* from) {
    for (std::size_t i = 0; i < kTextChunk; ++i) to[i] = cleanedByte(from[i]);
  }
  static void copyRawChunk(char* to, const char* from) { std::memcpy(to, from, kTextChunk); }
  static std::size_t findCr(const char* at, std::size_t limit) {
    if (limit == 0) return 0;  // an empty block may have no bytes at all
    const void* cr = std::memchr(at, kCr, limit);
    return cr == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(cr) - at);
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
  // Reads whole chunks: up to a chunk past `at + limit`.
  [[gnu::target("avx2")]] static std::size_t findCr(const char* at, std::size_t limit) {
    const __m256i cr = _mm256_set1_epi8(kCr);
    for (std::size_t i = 0; i < limit; i += kTextChunk) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
      const unsigned found = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)));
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
  // Reads two chunks at a time: up to 63 bytes past `at + limit`, and may
  // find a byte there.
  [[gnu::target("avx2")]] std::size_t findUnprintable(const char* at, std::size_t limit) const {
    for (std::size_t i = 0; i < limit; i += 2 * kTextChunk) {
      const __m256i low = printableIn(at + i);
      const __m256i high = printableIn(at + i + kTextChunk);
      if (!_mm256_testc_si256(_mm256_and_si256(low, high), ones)) {
        const std::uint64_t printable =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
        return i + static_cast<unsigned>(__builtin_ctzll(~printable));
      }
    }
    return limit;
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
// past `end`, or when an LF stands right before its CR (the CR then belongs
// to the line, which the general reading sorts out). The search is for the
// first byte that is not printable: mostly it is the CR, and the line then
// needs no cleaning.
template <typename Ops>
LineFound findLine(const Ops& ops, const char* at, const char* end, bool toDataEnd, std::size_t* length,
                   const char** next) {
  const std::size_t available = static_cast<std::size_t>(end - at);
  const std::size_t limit = available < kMaxTextLength ? available : kMaxTextLength;
  LineFound found = LineFound::kPrintable;
  std::size_t cr = ops.findUnprintable(at, limit);
  if (cr < limit && at[cr] != kCr) {
    found = LineFound::kToClean;
    cr += Ops::findCr(at + cr, limit - cr);
    if (cr < limit && at[cr - 1] == kLf) return LineFound::kNotWhole;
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

// What a record reads of the fixed layout, copied where the output's stores
// cannot reach it (a store through a char pointer might change anything in
// the layout), so that it stays in registers from record to record.
struct FixedRun {
  const std::uint16_t* needs;
  const FixedCopy* copies;
  const FixedCopy* copiesEnd;
  std::size_t recordBytes;

  explicit FixedRun(const FixedLayout& layout)
      : needs(layout.needs.data()),
        copies(layout.copies.data()),
        copiesEnd(layout.copies.data() + layout.copies.size()),
        recordBytes(layout.recordBytes) {}
};

// The record's fields by the copies of the fixed layout; the lines hold
// every text whole. Each piece is written in turn, so the bytes a chunk or
// an `after` writes past its own are written over by the next one's. The
// texts are cleaned as they are copied (kClean) or, when the lines are
// printable throughout, copied as they are.
template <typename Ops, bool kOneLine, bool kClean>
char* writeFixed(const FixedRun& run, const BlockLines<Ops>& lines, char* out) {
  // The first field's opening quote, which a first field without one
  // writes over.
  *out = '"';
  const char* const lineOne = lines.at[1];
  const auto copyOne = [&](const FixedCopy& copy) {
    const char* text = (kOneLine ? lineOne : lines.at[copy.textLine]) + copy.textStart;
    if constexpr (kClean) {
      Ops::copyChunk(out + copy.to, text);
    } else {
      Ops::copyRawChunk(out + copy.to, text);
    }
    std::memcpy(out + copy.afterAt, copy.after, sizeof copy.after);
  };
  for (const FixedCopy* copy = run.copies; copy != run.copiesEnd; copy += kCopiesAtOnce) {
    static_assert(kCopiesAtOnce == 4);
    copyOne(copy[0]);
    copyOne(copy[1]);
    copyOne(copy[2]);
    copyOne(copy[3]);
  }
  return out + run.recordBytes;
}

// The record the fastest way its lines allow: `holds` when they hold every
// field's text whole, `printable` when they are printable throughout.
template <typename Ops, bool kOneLine>
char* writeFixedOrNot(const FixedRun& run, const FieldStep* steps, const FieldStep* stepsEnd,
                      const BlockLines<Ops>& lines, bool holds, bool printable, char* out) {
  if (!holds) return writeFields(steps, stepsEnd, lines, out);
  if (!printable) return writeFixed<Ops, kOneLine, true>(run, lines, out);
  return writeFixed<Ops, kOneLine, false>(run, lines, out);
}

// kOneLine: the records are of one line, which the compiler then knows.
template <typename Ops, bool kOneLine>
BlockPass writeBlock(const OutputPlan& plan, const FixedLayout& fixed, int linesOfRecord,
                     const BlockBytes& bytes, const OutputRoom& room, RecordBuffer& buffer) {
  const int linesPerRecord = kOneLine ? 1 : linesOfRecord;
  BlockLines<Ops> lines;
  for (int j = 0; j <= kMaxRecordLines; ++j) {
    lines.at[j] = kEmptyLine;
    lines.size[j] = 0;
  }
  const FieldStep* steps = plan.fields.data();
  const FieldStep* stepsEnd = steps + plan.fields.size();
  const char* const end = bytes.at + bytes.size;
  const bool toDataEnd = bytes.toDataEnd;
  const std::size_t mostBytes = plan.mostBytes;
  const FixedRun run(fixed);
  const Ops ops;
  char* out = room.at;
  char* const start = out;
  // A record is written only while the plan's most bytes fit: at an offset
  // below this.
  const std::size_t recordsBelow = room.size >= mostBytes ? room.size - mostBytes + 1 : 0;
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
        holds &= length >= run.needs[j];
      }
      at = next;
    }
    if (j <= linesPerRecord) break;
    out = writeFixedOrNot<Ops, kOneLine>(run, steps, stepsEnd, lines, holds, printable, out);
    ++pass.records;
    last = record;
    record = at;
    // Counted at once: a write-out from a signal handler ends after it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    room.made->store(room.before + static_cast<std::size_t>(out - start), std::memory_order_relaxed);
  }
  if (last != nullptr) {
    // The buffer as readRecord would leave it: the last record's lines,
    // found again (they lie whole in the bytes).
    const int stored = linesPerRecord < kMaxRecordLines ? linesPerRecord : kMaxRecordLines;
    const char* at = last;
    for (int j = 1; j <= stored; ++j) {
      std::size_t length = 0;
      const char* next = end;
      if (findLine(ops, at, end, bytes.toDataEnd, &length, &next) == LineFound::kNotWhole) break;
      storeCleanLine(std::string_view(at, length), buffer.line[j]);
      at = next;
    }
  }
  pass.bytesTaken = static_cast<std::size_t>(record - bytes.at);
  pass.bytesWritten = static_cast<std::size_t>(out - start);
  return pass;
}

[[gnu::flatten]] BlockPass writeBlockPortable(const OutputPlan& plan, const FixedLayout& fixed,
                                              int linesPerRecord, const BlockBytes& bytes,
                                              const OutputRoom& room, RecordBuffer& buffer) {
  return linesPerRecord == 1 ? writeBlock<PortableOps, true>(plan, fixed, 1, bytes, room, buffer)
                             : writeBlock<PortableOps, false>(plan, fixed, linesPerRecord, bytes, room, buffer);
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::flatten]] BlockPass writeBlockVector(const OutputPlan& plan, const FixedLayout& fixed,
                                                                int linesPerRecord, const BlockBytes& bytes,
                                                                const OutputRoom& room, RecordBuffer& buffer) {
  return linesPerRecord == 1 ? writeBlock<VectorOps, true>(plan, fixed, 1, bytes, room, buffer)
                             : writeBlock<VectorOps, false>(plan, fixed, linesPerRecord, bytes, room, buffer);
}
#endif

}  // namespace

bool runsKernelPath(KernelPath path) {
  if (path == KernelPath::kPortable) return true;
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

KernelPath fastestKernelPath() {
  return runsKernelPath(KernelPath::kVector) ? KernelPath::kVector : KernelPath::kPortable;
}

FixedLayout layOutFixed(const OutputPlan& plan, int linesPerRecord) {
  FixedLayout fixed;
  bool usable = true;  // false when some field can never be whole
  std::size_t at = 0;
  std::uint16_t need[kMaxRecordLines + 1] = {};
  std::vector<FixedField> fields;
  for (std::size_t i = 0; i < plan.fields.size(); ++i) {
    const FieldStep& step = plan.fields[i];
    const FieldSource& source = step.source;
    if (i == 0) at = step.openingQuote ? 1 : 0;
    FixedField field;
    // A line beyond the record is never filled: its texts are always empty.
    if (source.textLine <= linesPerRecord && source.textWidth > 0) {
      const std::size_t end = static_cast<std::size_t>(source.textStart) + source.textWidth;
      if (end > kMaxTextLength) usable = false;
      field.textLine = source.textLine;
      field.textStart = source.textStart;
      field.textWidth = source.textWidth;
      if (end > need[source.textLine]) need[source.textLine] = static_cast<std::uint16_t>(end);
    }
    field.at = static_cast<std::uint32_t>(at);
    // After the text: the field's own `after`, then the next field's
    // opening quote.
    const bool nextQuote = i + 1 < plan.fields.size() && plan.fields[i + 1].openingQuote;
    if (step.afterLength + (nextQuote ? 1u : 0u) > sizeof field.after) usable = false;
    std::memcpy(field.after, step.after, std::min<std::size_t>(step.afterLength, sizeof field.after));
    if (nextQuote && step.afterLength < sizeof field.after) field.after[step.afterLength] = '"';
    at += field.textWidth + step.afterLength + (nextQuote ? 1 : 0);
    fields.push_back(field);
  }
  // A layout that is not usable needs more of line 1 than any line holds.
  if (!usable) need[1] = kMaxTextLength + 1;
  fixed.needs.assign(need, need + kMaxRecordLines + 1);
  for (const FixedField& field : fields) {
    // An empty text copies a chunk from the start of line 1, which is
    // always there.
    const bool empty = field.textWidth == 0;
    FixedCopy copy;
    copy.textLine = empty ? 1 : field.textLine;
    copy.textStart = empty ? 0 : field.textStart;
    std::memcpy(copy.after, field.after, sizeof copy.after);
    const std::size_t chunks = empty ? 1 : (field.textWidth + kTextChunk - 1) / kTextChunk;
    for (std::size_t k = chunks; k-- > 1;) {
      FixedCopy piece = copy;
      piece.textStart = static_cast<std::uint16_t>(copy.textStart + k * kTextChunk);
      piece.to = static_cast<std::uint32_t>(field.at + k * kTextChunk);
      piece.afterAt = piece.to - kTextChunk;
      fixed.copies.push_back(piece);
    }
    copy.to = field.at;
    copy.afterAt = field.at + field.textWidth;
    fixed.copies.push_back(copy);
  }
  // Whole groups of copies: the last is followed by copies from the start
  // of line 1 to the record's end, past what is counted (and within the
  // chunk and the `after` that the plan's most bytes allow past it).
  FixedCopy past;
  past.textLine = 1;
  past.to = past.afterAt = static_cast<std::uint32_t>(at);
  while (fixed.copies.size() % kCopiesAtOnce != 0) fixed.copies.push_back(past);
  fixed.recordBytes = at;
  return fixed;
}

BlockPass writeRecordsInBlock(KernelPath path, const OutputPlan& plan, const FixedLayout& fixed,
                              int linesPerRecord, const BlockBytes& bytes, const OutputRoom& room,
                              RecordBuffer& buffer) {
#if defined(__x86_64__)
  if (path == KernelPath::kVector && runsKernelPath(path)) {
    return writeBlockVector(plan, fixed, linesPerRecord, bytes, room, buffer);
  }
#endif
  return writeBlockPortable(plan, fixed, linesPerRecord, bytes, room, buffer);
}

}  // namespace harvel

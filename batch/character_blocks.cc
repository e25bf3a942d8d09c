// One walk over the operations of a path (a portable one, and one of AVX2
// vectors), each entry point inlining every call (flatten), the vector
// path's compiled for AVX2 as the edition's kernel is, so a processor
// without it never runs its instructions.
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
// The continuation bytes of one record's lines; a record of more is read
// the general way.
constexpr std::size_t kMostContinuations = 4096;

enum class LineKind : std::uint8_t {
  kPlain,    // printable ASCII: a character a byte, copied as it is
  kClean,    // UTF-8 with control bytes and nothing past ASCII: a character a byte, cleaned in the copy
  kLetters,  // well-formed UTF-8 with letters past ASCII and no control character: copied as it is
  kConvert,  // a code page's bytes with some past printable ASCII, converted in the copy
};

struct LetterLine {
  const char* at = block::kEmptyLine;
  std::uint16_t bytes = 0;
  std::uint16_t characters = 0;
  LineKind kind = LineKind::kPlain;
  // kLetters: the places of its continuation bytes, in the record's list.
  std::uint16_t firstContinuation = 0;
  std::uint16_t continuations = 0;
};

struct LetterRecord {
  LetterLine line[kMaxRecordLines + 1];
  std::uint16_t continuation[kMostContinuations];
  std::size_t continuationsUsed = 0;
};

// 64 bytes as bits, byte i as bit i.
struct Window {
  std::uint64_t cr;
  std::uint64_t unprintable;   // below 32, 127 and above
  std::uint64_t high;          // above 127
  std::uint64_t continuation;  // 10xxxxxx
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
  static std::uint32_t unprintableInChunk(const char* at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kTextChunk; ++i) {
      bits |= std::uint32_t{!encoding::isPrintableAscii(static_cast<unsigned char>(at[i]))} << i;
    }
    return bits;
  }
  static void copyChunk(char* to, const char* from) { block::PortableOps::copyChunk(to, from); }
  static void copyRawChunk(char* to, const char* from) { block::PortableOps::copyRawChunk(to, from); }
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
  [[gnu::target("avx2")]] std::uint32_t unprintableInChunk(const char* at) const {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(printable(bytes)));
  }
  [[gnu::target("avx2")]] static void copyChunk(char* to, const char* from) { block::VectorOps::copyChunk(to, from); }
  [[gnu::target("avx2")]] static void copyRawChunk(char* to, const char* from) {
    block::VectorOps::copyRawChunk(to, from);
  }
};
#endif

// The bits of the bytes before `count` of a window.
inline std::uint64_t bitsBelow(std::size_t count) {
  return count >= kWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// Whether the letters of a UTF-8 line, its bytes above 127 by window, are
// well-formed characters that the reading keeps as they are: each lead byte
// followed by just the continuation bytes it announces, no overlong form,
// surrogate or code point past U+10FFFF, no C1 control (a blank). Counts
// the continuation bytes.
inline bool wellFormedLetters(const char* at, const std::uint64_t* high, const std::uint64_t* continuation,
                              std::size_t windows, std::size_t* continuations) {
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
  std::size_t count = 0;
  for (std::size_t w = 0; w < windows; ++w) {
    if (expected[w] != continuation[w]) return false;
    count += static_cast<std::size_t>(std::popcount(continuation[w]));
  }
  *continuations = count;
  return expected[windows] == 0;
}

// The line at `at` as the general reading finds it (ended by CR, the line
// feeds after it passed over), or false when its record is left to that
// reading: a line that may go on past `end`, an LF right before its CR, a
// line longer than a piece, or (in UTF-8) one whose reading changes bytes
// among its letters.
template <typename Ops>
bool findLetterLine(const Ops& ops, bool utf8, const char* at, const char* end, bool toDataEnd, LetterRecord& record,
                    LetterLine* line, const char** next) {
  const std::size_t available = static_cast<std::size_t>(end - at);
  const std::size_t most = utf8 ? kMostLetterLineBytes : kMostCharacters;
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
    control |= found.unprintable & ~found.high & inLine;
    anyHigh |= found.high & inLine;
    high[windows] = found.high & inLine;
    continuation[windows] = found.continuation & inLine;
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
  line->at = at;
  line->bytes = static_cast<std::uint16_t>(length);
  line->characters = static_cast<std::uint16_t>(length);
  if (!utf8) {
    line->kind = unprintable != 0 ? LineKind::kConvert : LineKind::kPlain;
    return true;
  }
  if (anyHigh == 0) {
    if (length > kMostCharacters) return false;
    line->kind = control != 0 ? LineKind::kClean : LineKind::kPlain;
    return true;
  }
  std::size_t continuations = 0;
  if (control != 0 || !wellFormedLetters(at, high, continuation, windows, &continuations)) return false;
  if (length - continuations > kMostCharacters) return false;
  if (record.continuationsUsed + continuations > kMostContinuations) return false;
  line->kind = LineKind::kLetters;
  line->characters = static_cast<std::uint16_t>(length - continuations);
  line->firstContinuation = static_cast<std::uint16_t>(record.continuationsUsed);
  line->continuations = static_cast<std::uint16_t>(continuations);
  std::uint16_t* place = record.continuation + record.continuationsUsed;
  for (std::size_t w = 0; w < windows; ++w) {
    for (std::uint64_t bits = continuation[w]; bits != 0; bits &= bits - 1) {
      *place++ = static_cast<std::uint16_t>(w * kWindow + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
  record.continuationsUsed += continuations;
  return true;
}

// Where an unknown byte of a code page's text is noted.
struct UnknownPlace {
  CharacterFindings* findings;
  long recordNumber;
  int lineNumber;
  std::size_t firstColumn;  // of the text, from 1
};

[[gnu::noinline]] void noteUnknownByte(const UnknownPlace& place, std::size_t offset) {
  encoding::UnknownCharacters unknown;
  unknown.add(offset);
  noteUnknown(unknown, place.recordNumber, place.lineNumber, place.firstColumn, place.findings);
}

template <typename Ops, bool kClean>
char* copyBytes(const char* from, std::size_t size, char* out) {
  for (std::size_t done = 0; done < size; done += kTextChunk) {
    if constexpr (kClean) {
      Ops::copyChunk(out + done, from + done);
    } else {
      Ops::copyRawChunk(out + done, from + done);
    }
  }
  return out + size;
}

// A code page's text: the printable ASCII copied in whole chunks, each
// other byte by its character in the table. Writes up to a chunk past the
// end it returns.
template <typename Ops>
char* convertText(const Ops& ops, const encoding::ByteTable& table, const char* from, std::size_t size,
                  const UnknownPlace& place, char* out) {
  std::size_t i = 0;
  while (i < size) {
    Ops::copyRawChunk(out, from + i);
    const std::size_t left = size - i;
    std::uint32_t others = ops.unprintableInChunk(from + i);
    if (left < kTextChunk) others &= (std::uint32_t{1} << left) - 1;
    if (others == 0) {
      const std::size_t copied = std::min(left, kTextChunk);
      out += copied;
      i += copied;
      continue;
    }
    const auto plain = static_cast<std::size_t>(std::countr_zero(others));
    out += plain;
    i += plain;
    const encoding::ByteTable::Entry& entry = table.entry[static_cast<unsigned char>(from[i])];
    std::memcpy(out, entry.bytes, encoding::kMostCharacterBytes);
    out += entry.length;
    if (entry.unknown) noteUnknownByte(place, i);
    ++i;
  }
  return out;
}

// The bytes [from, to) of the `size` characters from `start` of a line of
// letters: a character's byte is its place plus the continuation bytes
// before it.
inline void letterBytes(const LetterRecord& record, const LetterLine& line, std::size_t start, std::size_t size,
                        std::size_t* from, std::size_t* to) {
  const std::uint16_t* place = record.continuation + line.firstContinuation;
  const std::uint16_t* const placesEnd = place + line.continuations;
  std::size_t at = start;
  for (; place != placesEnd && *place <= at; ++place) ++at;
  *from = at;
  at += size;
  for (; place != placesEnd && *place <= at; ++place) ++at;
  *to = at;
}

// The text `source` cuts from the record, written at `out`, which has room
// for 4 bytes a character and a chunk more; returns its end.
template <typename Ops>
char* writeLetterText(const Ops& ops, const LetterRecord& record, const FieldSource& source,
                      const encoding::ByteTable* table, CharacterFindings* findings, long recordNumber, char* out) {
  const LetterLine& line = record.line[source.textLine];
  if (source.textStart >= line.characters) return out;
  const std::size_t size = std::min<std::size_t>(source.textWidth, line.characters - source.textStart);
  switch (line.kind) {
    case LineKind::kPlain:
      return copyBytes<Ops, false>(line.at + source.textStart, size, out);
    case LineKind::kClean:
      return copyBytes<Ops, true>(line.at + source.textStart, size, out);
    case LineKind::kLetters: {
      std::size_t from = 0, to = 0;
      letterBytes(record, line, source.textStart, size, &from, &to);
      return copyBytes<Ops, false>(line.at + from, to - from, out);
    }
    case LineKind::kConvert:
      break;
  }
  const UnknownPlace place{findings, recordNumber, source.textLine, std::size_t{source.textStart} + 1};
  return convertText(ops, *table, line.at + source.textStart, size, place, out);
}

// The lines of the record at `at`, found again, decoded into `record` as
// the record-by-record reading keeps them.
template <typename Ops>
void keepLastRecord(const Ops& ops, bool utf8, const char* at, const char* end, bool toDataEnd, int linesPerRecord,
                    CharacterRecord& record) {
  LetterRecord letters;
  for (int j = 1; j <= linesPerRecord; ++j) {
    LetterLine line;
    if (!findLetterLine(ops, utf8, at, end, toDataEnd, letters, &line, &at)) break;
    const std::string_view bytes(line.at, line.bytes);
    if (utf8) {
      encoding::UnknownCharacters unknown;
      encoding::decodeUtf8(bytes, &record.line[j], &unknown);
    } else {
      record.line[j].storeBytes(bytes);
    }
  }
}

// Writes, through `write`, the records that lie whole in `bytes` while
// `write.hasRoom()`; `write(letters, number)` writes one and says whether
// the pass goes on.
template <typename Ops, typename Write>
BlockPass walkLetters(const Ops& ops, bool utf8, int linesPerRecord, const BlockBytes& bytes,
                      const LetterPassState& state, Write& write) {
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
    letters.continuationsUsed = 0;
    const char* at = record;
    int j = 1;
    for (; j <= linesPerRecord; ++j) {
      if (!findLetterLine(ops, utf8, at, end, bytes.toDataEnd, letters, &letters.line[j], &at)) break;
    }
    if (j <= linesPerRecord) break;
    ++pass.records;
    last = record;
    record = at;
    if (!write(static_cast<const LetterRecord&>(letters), state.recordsBefore + pass.records)) break;
  }
  if (last != nullptr) keepLastRecord(ops, utf8, last, end, bytes.toDataEnd, linesPerRecord, *state.record);
  pass.bytesTaken = static_cast<std::size_t>(record - bytes.at);
  pass.bytesWritten = write.written();
  return pass;
}

template <typename Ops>
struct EditionWrite {
  const Ops& ops;
  const FieldStep* steps;
  const FieldStep* stepsEnd;
  const encoding::ByteTable* table;
  CharacterFindings* findings;
  const OutputRoom& room;
  char* out;
  std::size_t recordsBelow;  // a record is written only while the room holds its most bytes

  bool hasRoom() const { return static_cast<std::size_t>(out - room.at) < recordsBelow; }
  std::size_t written() const { return static_cast<std::size_t>(out - room.at); }
  bool operator()(const LetterRecord& letters, long number) {
    char* to = out;
    for (const FieldStep* step = steps; step != stepsEnd; ++step) {
      *to = '"';
      to += step->openingQuote;
      to = writeLetterText(ops, letters, step->source, table, findings, number, to);
      std::memcpy(to, step->after, sizeof step->after);
      to += step->afterLength;
    }
    out = to;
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
  CsvWriter& writer;
  CharacterRecord& record;
  const encoding::ByteTable* table;
  CharacterFindings* findings;
  Status* failed;

  bool hasRoom() const { return true; }
  std::size_t written() const { return 0; }
  bool operator()(const LetterRecord& letters, long number) {
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
      const FieldSource& source = plan.steps[i].source;
      const LetterLine& line = letters.line[source.textLine];
      if (line.kind == LineKind::kPlain || line.kind == LineKind::kLetters) {
        // Its text is the line's bytes as they are.
        std::size_t from = 0, to = 0;
        if (source.textStart < line.characters) {
          const std::size_t size = std::min<std::size_t>(source.textWidth, line.characters - source.textStart);
          from = source.textStart;
          to = from + size;
          if (line.kind == LineKind::kLetters) letterBytes(letters, line, source.textStart, size, &from, &to);
        }
        record.texts[i] = std::string_view(line.at + from, to - from);
        continue;
      }
      std::string& text = record.converted[i];
      text.resize(encoding::kMostCharacterBytes * std::min<std::size_t>(source.textWidth, kMaxTextLength) +
                  kTextChunk + encoding::kMostCharacterBytes);
      char* const end = writeLetterText(ops, letters, source, table, findings, number, text.data());
      record.texts[i] = std::string_view(text.data(), static_cast<std::size_t>(end - text.data()));
    }
    *failed = writer.writeRecordTexts(record.texts);
    return failed->ok();
  }

};

template <typename Ops>
BlockPass editionPass(const LetterBlockPlan& plan, const OutputPlan& output, int linesPerRecord,
                      const BlockBytes& bytes, const OutputRoom& room, const LetterPassState& state) {
  const Ops ops;
  EditionWrite<Ops> write{ops,
                          output.fields.data(),
                          output.fields.data() + output.fields.size(),
                          plan.table,
                          state.findings,
                          room,
                          room.at,
                          room.size >= plan.mostBytes ? room.size - plan.mostBytes + 1 : 0};
  return walkLetters(ops, plan.table == nullptr, linesPerRecord, bytes, state, write);
}

template <typename Ops>
BlockPass rowPass(const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord, const BlockBytes& bytes,
                  CsvWriter& writer, const LetterPassState& state, Status* failed) {
  const Ops ops;
  state.record->texts.resize(rows.steps.size());
  RowWrite<Ops> write{ops, rows, writer, *state.record, plan.table, state.findings, failed};
  return walkLetters(ops, plan.table == nullptr, linesPerRecord, bytes, state, write);
}

[[gnu::flatten]] BlockPass editionPortable(const LetterBlockPlan& plan, const OutputPlan& output, int linesPerRecord,
                                           const BlockBytes& bytes, const OutputRoom& room,
                                           const LetterPassState& state) {
  return editionPass<PortableOps>(plan, output, linesPerRecord, bytes, room, state);
}

[[gnu::flatten]] BlockPass rowsPortable(const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord, const BlockBytes& bytes,
                       CsvWriter& writer, const LetterPassState& state, Status* failed) {
  return rowPass<PortableOps>(plan, rows, linesPerRecord, bytes, writer, state, failed);
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::flatten]] BlockPass editionVector(const LetterBlockPlan& plan, const OutputPlan& output,
                                                             int linesPerRecord, const BlockBytes& bytes,
                                                             const OutputRoom& room, const LetterPassState& state) {
  return editionPass<VectorOps>(plan, output, linesPerRecord, bytes, room, state);
}

[[gnu::target("avx2"), gnu::flatten]] BlockPass rowsVector(const LetterBlockPlan& plan, const CsvPlan& rows, int linesPerRecord,
                                             const BlockBytes& bytes, CsvWriter& writer,
                                             const LetterPassState& state, Status* failed) {
  return rowPass<VectorOps>(plan, rows, linesPerRecord, bytes, writer, state, failed);
}
#endif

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

// One template over the walk's operations (extractor/block_walk.h) and the
// look over a value's bytes, each path's entry point inlining every call
// (flatten), the vector path's compiled for AVX2, as the edition's kernel
// does. The bytes a value is looked over for are those of its copied texts,
// which are printable (cleaned, or printable throughout): a control byte
// never reaches this path.
#include "batch/row_kernel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "extractor/block_walk.h"
#include "extractor/field_definitions.h"

namespace harvel::batch {
namespace {

constexpr std::size_t kNothing = static_cast<std::size_t>(-1);

// The fixed layout's copies are made this many at a time.
constexpr std::size_t kCopiesAtOnce = 4;

// What a value's bytes hold: marked bytes, and where the bytes that are not
// blanks start and end (kNothing when all are blanks), when that is asked.
struct ValueLook {
  bool marked = false;
  std::size_t first = kNothing;
  std::size_t end = 0;
};

struct PortableLook {
  std::array<bool, 256> isMarked{};

  explicit PortableLook(const MarkedBytes& marked) {
    isMarked[static_cast<unsigned char>(marked.first)] = true;
    isMarked[static_cast<unsigned char>(marked.second)] = true;
  }
  // Bit i of `bits` (from the lowest of bits[0]) tells whether byte i of
  // the chunks at `at` is no blank.
  static void wordBits(const char* at, std::size_t chunks, std::uint32_t* bits) {
    for (std::size_t k = 0; k < chunks; ++k) {
      std::uint32_t word = 0;
      for (std::size_t i = 0; i < kTextChunk; ++i) word |= std::uint32_t{at[k * kTextChunk + i] != ' '} << i;
      bits[k] = word;
    }
  }
  template <bool kEnds>
  ValueLook look(const char* at, std::size_t size) const {
    ValueLook found;
    for (std::size_t i = 0; i < size; ++i) {
      found.marked |= isMarked[static_cast<unsigned char>(at[i])];
      if (kEnds && at[i] != ' ') {
        if (found.first == kNothing) found.first = i;
        found.end = i + 1;
      }
    }
    return found;
  }
};

#if defined(__x86_64__)
struct VectorLook {
  __m256i first;
  __m256i second;
  __m256i blank;

  [[gnu::target("avx2")]] explicit VectorLook(const MarkedBytes& marked)
      : first(_mm256_set1_epi8(marked.first)), second(_mm256_set1_epi8(marked.second)),
        blank(_mm256_set1_epi8(' ')) {}
  // Reads whole chunks: up to a chunk past `at + size`. Most values take
  // one chunk, looked at on its own.
  template <bool kEnds>
  [[gnu::target("avx2")]] ValueLook look(const char* at, std::size_t size) const {
    if (size <= kTextChunk) return lookAtChunk<kEnds>(at, size);
    ValueLook found;
    std::uint32_t marked = 0;
    for (std::size_t i = 0; i < size; i += kTextChunk) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
      // The chunk's bytes that are the value's.
      const std::size_t left = std::min<std::size_t>(size - i, kTextChunk);
      const auto mine = static_cast<std::uint32_t>((std::uint64_t{1} << left) - 1);
      const __m256i hits = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, first), _mm256_cmpeq_epi8(bytes, second));
      marked |= static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)) & mine;
      if constexpr (kEnds) {
        const std::uint32_t words =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, blank))) & mine;
        if (words != 0) {
          if (found.first == kNothing) found.first = i + static_cast<std::size_t>(std::countr_zero(words));
          found.end = i + kTextChunk - static_cast<std::size_t>(std::countl_zero(words));
        }
      }
    }
    found.marked = marked != 0;
    return found;
  }
  [[gnu::target("avx2")]] void wordBits(const char* at, std::size_t chunks, std::uint32_t* bits) const {
    for (std::size_t k = 0; k < chunks; ++k) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k * kTextChunk));
      bits[k] = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, blank)));
    }
  }
  template <bool kEnds>
  [[gnu::target("avx2")]] ValueLook lookAtChunk(const char* at, std::size_t size) const {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const auto mine = static_cast<std::uint32_t>((std::uint64_t{1} << size) - 1);
    const __m256i hits = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, first), _mm256_cmpeq_epi8(bytes, second));
    ValueLook found;
    found.marked = (static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)) & mine) != 0;
    if constexpr (kEnds) {
      const std::uint32_t words =
          ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, blank))) & mine;
      if (words != 0) {
        found.first = static_cast<std::size_t>(std::countr_zero(words));
        found.end = kTextChunk - static_cast<std::size_t>(std::countl_zero(words));
      }
    }
    return found;
  }
};
#endif

// The walk's operations with the search for a line's first byte that is
// not printable stopping at a marked byte as well: a line found printable
// then holds no marked byte either, and a record of such lines is written
// without a look at its values.
struct MarkingPortableOps : block::PortableOps {
  std::uint64_t first;
  std::uint64_t second;

  explicit MarkingPortableOps(const MarkedBytes& marked)
      : first(kOnes * static_cast<unsigned char>(marked.first)),
        second(kOnes * static_cast<unsigned char>(marked.second)) {}
  // Reads whole words: up to 7 bytes past `at + limit`.
  std::size_t findUnprintable(const char* at, std::size_t limit) const {
    if constexpr (std::endian::native == std::endian::little) {
      for (std::size_t i = 0; i < limit; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, at + i, sizeof word);
        // As the walk's own search, and a byte equal to a marked one is a
        // zero byte of the word xor it. Each kind's lowest flag is exact,
        // so the lowest of them all is.
        const std::uint64_t flags = ((((word - 32 * kOnes) & ~word) | word | (word + kOnes)) | zeroFlags(word ^ first) |
                                     zeroFlags(word ^ second)) &
                                    kTops;
        if (flags != 0) {
          const std::size_t offset = i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
          return offset < limit ? offset : limit;
        }
      }
      return limit;
    } else {
      for (std::size_t i = 0; i < limit; ++i) {
        const unsigned char byte = static_cast<unsigned char>(at[i]);
        if (static_cast<unsigned char>(byte - 32) > 94 || byte == (first & 0xff) || byte == (second & 0xff)) return i;
      }
      return limit;
    }
  }

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101u;
  static constexpr std::uint64_t kTops = 0x8080808080808080u;
  static std::uint64_t zeroFlags(std::uint64_t word) { return (word - kOnes) & ~word; }
};

#if defined(__x86_64__)
struct MarkingVectorOps : block::VectorOps {
  __m256i first;
  __m256i second;

  [[gnu::target("avx2")]] explicit MarkingVectorOps(const MarkedBytes& marked)
      : first(_mm256_set1_epi8(marked.first)), second(_mm256_set1_epi8(marked.second)) {
    asm("" : "+x"(first), "+x"(second));
  }
  // The bytes of the chunk at `at` that are printable and not marked.
  [[gnu::target("avx2")]] __m256i plainIn(const char* at) const {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i printable = _mm256_cmpgt_epi8(below, _mm256_add_epi8(bytes, plus96));
    const __m256i marked = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, first), _mm256_cmpeq_epi8(bytes, second));
    return _mm256_andnot_si256(marked, printable);
  }
  [[gnu::target("avx2")]] __m256i keptIn(const char* at) const { return plainIn(at); }
  [[gnu::target("avx2")]] std::size_t findUnprintable(const char* at, std::size_t limit) const {
    return findFirstNotKept(*this, at, limit);
  }
};
#endif

// What a record reads of the plan, copied where the output's stores cannot
// reach it, so that it stays in registers from record to record.
struct RowRun {
  const FixedCopy* fixedCopies;
  const FixedCopy* fixedCopiesEnd;
  std::size_t fixedBytes;
  bool fixedUsable;
  bool fixedPlanBytes;
  const RowForm* form;
  const BlockPiece* pieces;
  const BlockValue* values;
  const BlockValue* valuesEnd;
  const char* bytes;
  std::uint32_t startLength;
  const TrimLine* trimLines;  // null when no value is trimmed by bits
  const TrimLine* trimLinesEnd;
  const FixedTypedStep* fixedSteps;  // null when the fixed layout has no typed value
  const FixedTypedStep* fixedStepsLast;
  long* counts;  // of the typed values copied, by column, or null

  explicit RowRun(const RowBlockPlan& plan)
      : fixedCopies(plan.fixedCopies.data()),
        fixedCopiesEnd(plan.fixedCopies.data() + plan.fixedCopies.size()),
        fixedBytes(plan.fixedBytes),
        fixedUsable(plan.fixedUsable),
        fixedPlanBytes(plan.fixedPlanBytes),
        form(plan.form),
        pieces(plan.pieces.data()),
        values(plan.values.data()),
        valuesEnd(plan.values.data() + plan.values.size()),
        bytes(plan.bytes.data()),
        startLength(plan.startLength),
        trimLines(plan.trimLines.empty() ? nullptr : plan.trimLines.data()),
        trimLinesEnd(plan.trimLines.data() + plan.trimLines.size()),
        fixedSteps(plan.fixedSteps.empty() ? nullptr : plan.fixedSteps.data()),
        fixedStepsLast(plan.fixedSteps.empty() ? nullptr : &plan.fixedSteps.back()),
        counts(plan.counter != nullptr ? plan.counter->valueCounts() : nullptr) {}
};

// `size` bytes of the plan's, which a chunk past them may be read of.
template <typename Ops>
char* copyPlanBytes(char* out, const char* from, std::size_t size) {
  if (size <= 8) {
    std::memcpy(out, from, 8);
  } else {
    for (std::size_t done = 0; done < size; done += kTextChunk) Ops::copyRawChunk(out + done, from + done);
  }
  return out + size;
}

// The value whose text is at [text, end) made again by the form, in place.
[[gnu::noinline]] char* remadeValue(const RowForm& form, const BlockValue& value, char* text, char* end) {
  thread_local std::string kept;
  thread_local std::string made;
  kept.assign(text, end);
  made.clear();
  form.writeValue(value.column, kept, value.onlyInRow, made);
  std::memcpy(text, made.data(), made.size());
  return text + made.size();
}

}  // namespace

char* ColumnValueWriter::writeAt(const char* text, std::size_t size, char* out) const {
  thread_local std::string kept;
  thread_local std::string made;
  kept.assign(text, size);
  made.clear();
  write(kept, made);
  std::memcpy(out, made.data(), made.size());
  return out + made.size();
}

namespace {

// A typed value from its text, which may be where it is stored: a number
// copied inline where it can be, else by the column's writer.
inline char* writeTyped(const RowRun& run, const BlockValue& value, const char* text, std::size_t size, char* out) {
  if (value.number != nullptr) {
    if (char* end = types::copyNumber(*value.number, text, size, out)) {
      if (run.counts != nullptr) ++run.counts[value.countIndex];
      return end;
    }
  }
  return value.typed->writeAt(text, size, out);
}

// One record's rows. kHolds: its lines hold every text whole; kClean: some
// byte of its lines is to be cleaned as it is copied.
template <typename Ops, bool kHolds, bool kClean, typename Lines>
char* copyText(const Lines& lines, std::int16_t textLine, std::size_t textStart, std::size_t size, char* out) {
  if constexpr (!kHolds) {
    const std::size_t length = lines.size[textLine];
    size = textStart < length ? std::min(size, length - textStart) : 0;
  }
  const char* from = lines.at[textLine] + textStart;
  for (std::size_t done = 0; done < size; done += kTextChunk) {
    if constexpr (kClean) {
      Ops::copyChunk(out + done, from + done);
    } else {
      Ops::copyRawChunk(out + done, from + done);
    }
  }
  return out + size;
}

// One value, its text copied, looked over, trimmed and made again where
// it must be, then the bytes after it.
template <typename Ops, typename Look, bool kTrim, bool kHolds, bool kClean, typename Lines>
char* writeValue(const RowRun& run, const Look& look, const Lines& lines, const BlockValue* value, char* out) {
  char* const text = out;
  if constexpr (!kTrim && !kClean) {
    // Lines printable throughout hold no marked byte: a text of one field
    // is written as it is, and a typed one by its writer from the line.
    if (value->onePiece) {
      if (value->remadeAlways) {
        std::size_t size = value->textWidth;
        if constexpr (!kHolds) {
          const std::size_t length = lines.size[value->textLine];
          size = value->textStart < length ? std::min(size, length - value->textStart) : 0;
        }
        out = writeTyped(run, *value, lines.at[value->textLine] + value->textStart, size, out);
      } else {
        out = copyText<Ops, kHolds, false>(lines, value->textLine, value->textStart, value->textWidth, out);
        if (out == text && value->remadeWhenEmpty) out = remadeValue(*run.form, *value, text, out);
      }
      return copyPlanBytes<Ops>(out, run.bytes + value->afterAt, value->afterLength);
    }
  }
  if (value->onePiece) {
    out = copyText<Ops, kHolds, kClean>(lines, value->textLine, value->textStart, value->textWidth, out);
  } else {
    const BlockPiece* const piecesEnd = run.pieces + value->pieceEnd;
    for (const BlockPiece* piece = run.pieces + value->firstPiece; piece != piecesEnd; ++piece) {
      out = copyText<Ops, kHolds, kClean>(lines, piece->textLine, piece->textStart, piece->textWidth, out);
      std::memcpy(out, piece->kept, sizeof piece->kept);
      out += piece->keptLength;
    }
  }
  // A typed value's writer looks its bytes over itself, once trimmed.
  if (!kTrim && value->remadeAlways) {
    out = writeTyped(run, *value, text, static_cast<std::size_t>(out - text), text);
    return copyPlanBytes<Ops>(out, run.bytes + value->afterAt, value->afterLength);
  }
  const ValueLook found = look.template look<kTrim>(text, static_cast<std::size_t>(out - text));
  if constexpr (kTrim) {
    if (found.first == kNothing) {
      out = text;
    } else {
      const std::size_t size = found.end - found.first;
      // Forward, a chunk at a time: each chunk is read whole before its
      // store, and no store reaches a chunk still to be read.
      if (found.first != 0) {
        for (std::size_t done = 0; done < size; done += kTextChunk) {
          char chunk[kTextChunk];
          std::memcpy(chunk, text + found.first + done, kTextChunk);
          std::memcpy(text + done, chunk, kTextChunk);
        }
      }
      out = text + size;
    }
  }
  if (value->remadeAlways) {
    out = writeTyped(run, *value, text, static_cast<std::size_t>(out - text), text);
  } else if (found.marked || (out == text && value->remadeWhenEmpty)) {
    out = remadeValue(*run.form, *value, text, out);
  }
  return copyPlanBytes<Ops>(out, run.bytes + value->afterAt, value->afterLength);
}

template <typename Ops, typename Look, bool kTrim, bool kHolds, bool kClean, typename Lines>
char* writeRows(const RowRun& run, const Look& look, const Lines& lines, char* out) {
  out = copyPlanBytes<Ops>(out, run.bytes, run.startLength);
  for (const BlockValue* value = run.values; value != run.valuesEnd; ++value) {
    out = writeValue<Ops, Look, kTrim, kHolds, kClean>(run, look, lines, value, out);
  }
  return out;
}

// The record's rows with --trim, its lines holding every text whole,
// printable and without a marked byte: a text of one field found between
// its first and last byte that is no blank by the bits of its line's
// blanks, and copied from there.
template <typename Ops, typename Look>
char* writeTrimmedRows(const RowRun& run, const Look& look, const block::BlockLines<Ops>& lines, char* out) {
  // A line's bits, and room for a word read whole past them.
  std::uint32_t bits[kMostTrimLines][kMaxTextLength / kTextChunk + 3];
  for (const TrimLine* line = run.trimLines; line != run.trimLinesEnd; ++line) {
    look.wordBits(lines.at[line->line], line->chunks, bits[line - run.trimLines]);
  }
  out = copyPlanBytes<Ops>(out, run.bytes, run.startLength);
  for (const BlockValue* value = run.values; value != run.valuesEnd; ++value) {
    if (!value->bitTrimmed) {
      out = writeValue<Ops, Look, true, true, false>(run, look, lines, value, out);
      continue;
    }
    std::uint64_t window;
    std::memcpy(&window, reinterpret_cast<const char*>(bits[value->trimSlot]) + value->textStart / 8, sizeof window);
    window = (window >> (value->textStart % 8)) & ((std::uint64_t{1} << value->textWidth) - 1);
    std::size_t size = 0;
    if (window != 0) {
      const std::size_t first = static_cast<std::size_t>(std::countr_zero(window));
      size = 64 - static_cast<std::size_t>(std::countl_zero(window)) - first;
      const char* from = lines.at[value->textLine] + value->textStart + first;
      for (std::size_t done = 0; done < size; done += kTextChunk) Ops::copyRawChunk(out + done, from + done);
    } else if (value->remadeWhenEmpty) {
      out = remadeValue(*run.form, *value, out, out);
    }
    out = copyPlanBytes<Ops>(out + size, run.bytes + value->afterAt, value->afterLength);
  }
  return out;
}

// One fixed copy of a text and the bytes after it, at their places from `out`.
template <typename Ops, bool kOneLine, bool kPlanBytes>
inline void copyFixed(const RowRun& run, const char* lineOne, const block::BlockLines<Ops>& lines,
                      const FixedCopy& copy, char* out) {
  const char* const line = kPlanBytes && copy.textLine < 0 ? run.bytes
                           : kOneLine                     ? lineOne
                                                          : lines.at[copy.textLine];
  Ops::copyRawChunk(out + copy.to, line + copy.textStart);
  std::memcpy(out + copy.afterAt, copy.after, sizeof copy.after);
}

// The record's rows by the fixed layout: its lines hold every text whole,
// printable, with no marked byte. kPlanBytes: some copy is of the plan's
// bytes; kOneLine: every other is of line 1.
template <typename Ops, bool kOneLine, bool kPlanBytes>
char* writeFixedRows(const RowRun& run, const block::BlockLines<Ops>& lines, char* out) {
  const char* const lineOne = lines.at[1];
  const auto copyOne = [&](const FixedCopy& copy) {
    copyFixed<Ops, kOneLine, kPlanBytes>(run, lineOne, lines, copy, out);
  };
  for (const FixedCopy* copy = run.fixedCopies; copy != run.fixedCopiesEnd; copy += kCopiesAtOnce) {
    static_assert(kCopiesAtOnce == 4);
    copyOne(copy[0]);
    copyOne(copy[1]);
    copyOne(copy[2]);
    copyOne(copy[3]);
  }
  return out + run.fixedBytes;
}

// The same with typed values between the runs of copies: each run copied
// from where the value before it ended, each value made by its step.
template <typename Ops, bool kOneLine, bool kPlanBytes>
char* writeFixedTypedRows(const RowRun& run, const block::BlockLines<Ops>& lines, char* out) {
  const char* const lineOne = lines.at[1];
  const auto copyOne = [&](const FixedCopy& copy) {
    copyFixed<Ops, kOneLine, kPlanBytes>(run, lineOne, lines, copy, out);
  };
  // Kept where the output's stores cannot reach them, to stay in registers.
  const FixedCopy* const copies = run.fixedCopies;
  const FixedTypedStep* const last = run.fixedStepsLast;
  long* const counts = run.counts;
  const FixedCopy* copy = copies;
  for (const FixedTypedStep* step = run.fixedSteps;; ++step) {
    // Most runs between typed values are a copy or two: one at a time.
    for (const FixedCopy* end = copies + step->copiesEnd; copy != end; ++copy) copyOne(*copy);
    out += step->bytesBefore;
    if (step == last) return out;
    const char* const text = (kOneLine ? lineOne : lines.at[step->textLine]) + step->textStart;
    char* const made = types::writeFixedWidth(step->copy, text, out);
    if (made != nullptr) {
      if (counts != nullptr) ++counts[step->countIndex];
      out = made;
    } else {
      out = writeTyped(run, run.values[step->valueIndex], text, step->textWidth, out);
    }
    std::memcpy(out, step->after, sizeof step->after);
    out += step->afterLength;
  }
}

// `printable`: the lines are printable and hold no marked byte.
template <typename Ops, typename Look, bool kOneLine, bool kTrim>
struct RowWriter {
  std::size_t mostBytes;
  const std::uint16_t* needsByLine;
  Ops ops;
  RowRun run;
  Look look;

  const std::uint16_t* needs() const { return needsByLine; }
  char* operator()(const block::BlockLines<Ops>& lines, bool holds, bool printable, char* out) const {
    if (holds) {
      if (!kTrim && printable && run.fixedUsable) {
        if (run.fixedSteps != nullptr) {
          return run.fixedPlanBytes ? writeFixedTypedRows<Ops, false, true>(run, lines, out)
                                    : writeFixedTypedRows<Ops, kOneLine, false>(run, lines, out);
        }
        return run.fixedPlanBytes ? writeFixedRows<Ops, false, true>(run, lines, out)
                                  : writeFixedRows<Ops, kOneLine, false>(run, lines, out);
      }
      if (kTrim && printable && run.trimLines != nullptr) return writeTrimmedRows(run, look, lines, out);
      return printable ? writeRows<Ops, Look, kTrim, true, false>(run, look, lines, out)
                       : writeRows<Ops, Look, kTrim, true, true>(run, look, lines, out);
    }
    return printable ? writeRows<Ops, Look, kTrim, false, false>(run, look, lines, out)
                     : writeRows<Ops, Look, kTrim, false, true>(run, look, lines, out);
  }
};

template <typename Ops, typename Look, bool kOneLine, bool kTrim>
BlockPass writeBlock(const RowBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes, const OutputRoom& room,
                     RecordBuffer& buffer) {
  const auto makeWriter = [&plan] {
    return RowWriter<Ops, Look, kOneLine, kTrim>{plan.mostBytes, plan.needs.data(), Ops(plan.marked), RowRun(plan),
                                                 Look(plan.marked)};
  };
  return block::walkBlock<Ops, kOneLine>(makeWriter, linesPerRecord, bytes, room, buffer);
}

template <typename Ops, typename Look>
BlockPass writeBlockAsPlanned(const RowBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                              const OutputRoom& room, RecordBuffer& buffer) {
  if (linesPerRecord == 1) {
    return plan.trim ? writeBlock<Ops, Look, true, true>(plan, 1, bytes, room, buffer)
                     : writeBlock<Ops, Look, true, false>(plan, 1, bytes, room, buffer);
  }
  return plan.trim ? writeBlock<Ops, Look, false, true>(plan, linesPerRecord, bytes, room, buffer)
                   : writeBlock<Ops, Look, false, false>(plan, linesPerRecord, bytes, room, buffer);
}

[[gnu::flatten]] BlockPass writeRowsPortable(const RowBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                                             const OutputRoom& room, RecordBuffer& buffer) {
  return writeBlockAsPlanned<MarkingPortableOps, PortableLook>(plan, linesPerRecord, bytes, room, buffer);
}

// Cut texts are copied as they are, their bytes past ASCII letters, and
// every one is looked over for the form's marked bytes, as a text to clean
// is.
struct CutOps : MarkingPortableOps {
  static void copyChunk(char* to, const char* from) { copyRawChunk(to, from); }
};

// The rows of one record of cut texts.
template <typename Look>
char* writeCut(const RowBlockPlan& plan, const CutTexts& texts, char* out) {
  const RowRun run(plan);
  const Look look(plan.marked);
  return plan.trim ? writeRows<CutOps, Look, true, false, true>(run, look, texts, out)
                   : writeRows<CutOps, Look, false, false, true>(run, look, texts, out);
}

[[gnu::flatten]] char* writeCutPortable(const RowBlockPlan& plan, const CutTexts& texts, char* out) {
  return writeCut<PortableLook>(plan, texts, out);
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::flatten]] char* writeCutVector(const RowBlockPlan& plan, const CutTexts& texts,
                                                          char* out) {
  return writeCut<VectorLook>(plan, texts, out);
}

[[gnu::target("avx2"), gnu::flatten]] BlockPass writeRowsVector(const RowBlockPlan& plan, int linesPerRecord,
                                                               const BlockBytes& bytes, const OutputRoom& room,
                                                               RecordBuffer& buffer) {
  return writeBlockAsPlanned<MarkingVectorOps, VectorLook>(plan, linesPerRecord, bytes, room, buffer);
}
#endif

// The bytes of a text at most: its width, and no more than a line holds
// from its start.
std::size_t mostTextBytes(const BlockPiece& piece) {
  if (piece.textStart >= kMaxTextLength) return 0;
  return std::min<std::size_t>(piece.textWidth, kMaxTextLength - piece.textStart);
}

// The bytes of the plan's from `at`, as copies at `to` on: whole chunks,
// the last one's first 4 bytes past it, `after`, taken from what follows.
// `to` counts from the start of the run of copies since the last typed
// value, `runStart` the first of them.
struct FixedRowsLayout {
  RowBlockPlan* plan;
  std::size_t to = 0;
  std::size_t runStart = 0;
  bool fits = true;  // every copy's numbers fit its fields

  void copyText(std::int16_t line, std::size_t start, std::size_t width, std::string_view after) {
    for (std::size_t done = 0; done < width || done == 0; done += kTextChunk) {
      FixedCopy copy;
      copy.textLine = line;
      copy.textStart = static_cast<std::uint16_t>(start + done);
      copy.to = static_cast<std::uint32_t>(to + done);
      const bool last = done + kTextChunk >= width;
      // A chunk not the last one puts its `after` where the next chunk goes.
      copy.afterAt = static_cast<std::uint32_t>(last ? to + width : to + done + kTextChunk);
      if (last) after.copy(copy.after, sizeof copy.after);
      fits &= start + done <= UINT16_MAX;
      plan->fixedCopies.push_back(copy);
    }
    to += width + std::min(after.size(), sizeof(FixedCopy::after));
  }
  // The plan's bytes [at, at + size): the first four as the `after` of the
  // copy before, the rest copies of their own.
  void copyBytes(std::size_t at, std::size_t size) {
    if (size == 0) return;
    if (plan->fixedCopies.size() == runStart) {
      copyText(-1, at, size, {});
      return;
    }
    FixedCopy& before = plan->fixedCopies.back();
    const std::size_t inAfter = std::min(size, sizeof before.after - (to - before.afterAt));
    std::memcpy(before.after + (to - before.afterAt), plan->bytes.data() + at, inAfter);
    to += inAfter;
    if (size > inAfter) copyText(-1, at + inAfter, size - inAfter, {});
  }
  // The copies in whole groups, when no typed value parts them into runs:
  // the spare ones copy from the start of line 1 to the record's end, past
  // what is counted.
  void inGroups() {
    FixedCopy past;
    past.textLine = 1;
    past.to = past.afterAt = static_cast<std::uint32_t>(to);
    while ((plan->fixedCopies.size() - runStart) % kCopiesAtOnce != 0) plan->fixedCopies.push_back(past);
  }
  // The typed value `index` after the copies so far, and the first of the
  // plan's bytes after it; the rest start the next run.
  void typedValue(std::size_t index) {
    const BlockValue& value = plan->values[index];
    FixedTypedStep step;
    step.copiesEnd = static_cast<std::uint32_t>(plan->fixedCopies.size());
    step.bytesBefore = static_cast<std::uint32_t>(to);
    if (value.textWidth > 0) {
      step.textLine = value.textLine;
      step.textStart = value.textStart;
      step.textWidth = value.textWidth;
      step.copy = value.typed->fixedWidthCopy(value.textWidth);
    }
    step.valueIndex = static_cast<std::uint32_t>(index);
    step.countIndex = value.countIndex;
    const std::size_t inStep = std::min<std::size_t>(value.afterLength, sizeof step.after);
    std::memcpy(step.after, plan->bytes.data() + value.afterAt, inStep);
    step.afterLength = static_cast<std::uint8_t>(inStep);
    plan->fixedSteps.push_back(step);
    runStart = plan->fixedCopies.size();
    to = 0;
    copyBytes(value.afterAt + inStep, value.afterLength - inStep);
  }
};

// The fixed layout of the rows, usable when the plan's bytes lie where a
// copy reaches them and no value is made again the general way when its
// lines hold every text (a typed value of several fields; an only value
// with no text). A typed value of one field is a step of its own.
void layOutFixedRows(bool everWhole, RowBlockPlan* plan) {
  bool usable = everWhole;
  FixedRowsLayout layout{plan};
  layout.copyBytes(0, plan->startLength);
  for (std::size_t index = 0; index < plan->values.size(); ++index) {
    const BlockValue& value = plan->values[index];
    if (value.remadeAlways) {
      if (!value.onePiece) usable = false;
      layout.typedValue(index);
      continue;
    }
    std::size_t textBytes = 0;
    for (std::uint32_t i = value.firstPiece; i < value.pieceEnd; ++i) {
      const BlockPiece& piece = plan->pieces[i];
      if (piece.textWidth > 0) {
        layout.copyText(piece.textLine, piece.textStart, piece.textWidth, {});
      }
      if (piece.keptLength > 0) {
        const std::size_t at = plan->bytes.size();
        plan->bytes.append(piece.kept, piece.keptLength);
        layout.copyBytes(at, piece.keptLength);
      }
      textBytes += piece.textWidth + piece.keptLength;
    }
    if (textBytes == 0 && value.remadeWhenEmpty) usable = false;
    layout.copyBytes(value.afterAt, value.afterLength);
  }
  for (const FixedCopy& copy : plan->fixedCopies) plan->fixedPlanBytes |= copy.textLine < 0;
  if (plan->fixedSteps.empty()) layout.inGroups();
  if (!plan->fixedSteps.empty()) {
    FixedTypedStep last;
    last.copiesEnd = static_cast<std::uint32_t>(plan->fixedCopies.size());
    last.bytesBefore = static_cast<std::uint32_t>(layout.to);
    plan->fixedSteps.push_back(last);
  }
  plan->fixedBytes = layout.to;
  plan->fixedUsable = usable && layout.fits && plan->bytes.size() <= UINT16_MAX;
}

// The values trimmed by their line's bits, and the lines whose bits they
// take, each as far as its values reach.
void slotTrimLines(RowBlockPlan* plan) {
  for (BlockValue& value : plan->values) {
    if (!value.onePiece || value.textWidth == 0 || value.textWidth > kMostBitTrimmed || value.remadeAlways) continue;
    std::size_t slot = 0;
    while (slot < plan->trimLines.size() && plan->trimLines[slot].line != value.textLine) ++slot;
    if (slot == kMostTrimLines) continue;
    if (slot == plan->trimLines.size()) plan->trimLines.push_back({value.textLine, 0});
    const std::size_t end = std::size_t{value.textStart} + value.textWidth;
    TrimLine& line = plan->trimLines[slot];
    line.chunks = std::max(line.chunks, static_cast<std::uint8_t>((end + kTextChunk - 1) / kTextChunk));
    value.bitTrimmed = true;
    value.trimSlot = static_cast<std::uint8_t>(slot);
  }
}

}  // namespace

RowBlockPlan planRowBlocks(const CsvPlan& plan, const RowForm& form, int linesPerRecord, bool trim) {
  RowBlockPlan block;
  block.form = &form;
  block.trim = trim;
  block.marked = form.marked();
  if (!plan.rowsEndWithRecords || linesPerRecord <= 0) return block;
  for (const CsvStep& step : plan.steps) {
    if (!step.source.failure.ok()) return block;
  }
  std::uint16_t need[kMaxRecordLines + 1] = {};
  bool everWhole = true;  // false when some text can never be whole
  std::size_t column = 0;
  block.bytes = form.before(0);
  block.startLength = static_cast<std::uint32_t>(block.bytes.size());
  std::size_t most = block.bytes.size();
  bool valueOpen = false;
  BlockValue value;
  std::size_t valueBytes = 0;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const CsvStep& step = plan.steps[i];
    if (!valueOpen) {
      value = BlockValue();
      value.firstPiece = static_cast<std::uint32_t>(block.pieces.size());
      value.column = static_cast<std::uint32_t>(column);
      valueBytes = 0;
      valueOpen = true;
    }
    BlockPiece piece;
    const FieldSource& source = step.source;
    // A line beyond the record is never filled: its texts are always empty.
    if (source.takesText && source.textWidth > 0 && source.textLine >= 1 && source.textLine <= linesPerRecord) {
      piece.textLine = source.textLine;
      piece.textStart = source.textStart;
      piece.textWidth = source.textWidth;
      const std::size_t end = std::size_t{source.textStart} + source.textWidth;
      if (end > kMaxTextLength) everWhole = false;
      const auto reach = static_cast<std::uint16_t>(std::min(end, kMaxTextLength));
      need[source.textLine] = std::max(need[source.textLine], reach);
    }
    if (step.after == CsvStep::After::kSameValue) {
      step.kept.copy(piece.kept, sizeof piece.kept);
      piece.keptLength = static_cast<std::uint8_t>(std::min(step.kept.size(), sizeof piece.kept));
    }
    valueBytes += mostTextBytes(piece) + piece.keptLength;
    block.pieces.push_back(piece);
    if (step.after == CsvStep::After::kSameValue) continue;

    value.pieceEnd = static_cast<std::uint32_t>(block.pieces.size());
    if (value.pieceEnd - value.firstPiece == 1) {
      value.onePiece = true;
      value.textLine = piece.textLine;
      value.textStart = piece.textStart;
      value.textWidth = piece.textWidth;
    }
    value.onlyInRow = column == 0 && step.after == CsvStep::After::kNextRow;
    const ColumnValueWriter* typed = form.columnWriter(column);
    value.remadeAlways = typed != nullptr;
    value.typed = typed;
    if (typed != nullptr) {
      value.number = typed->numberCopy();
      value.countIndex = static_cast<std::uint32_t>(typed->countIndex());
      if (block.counter == nullptr || block.counter->countIndex() < typed->countIndex()) block.counter = typed;
    }
    value.remadeWhenEmpty = value.onlyInRow && !form.emptyOnlyValue().empty();
    most += std::max(valueBytes, typed != nullptr ? typed->mostBytes(valueBytes) : form.mostTextBytes(valueBytes));
    std::string after = form.after(column);
    if (step.after == CsvStep::After::kNextRow) {
      after += form.rowEnd();
      column = 0;
    } else {
      ++column;
    }
    if (i + 1 < plan.steps.size()) after += form.before(column);
    value.afterAt = static_cast<std::uint32_t>(block.bytes.size());
    value.afterLength = static_cast<std::uint32_t>(after.size());
    block.bytes += after;
    most += after.size();
    block.values.push_back(value);
    valueOpen = false;
  }
  // A layout some text of which can never be whole needs more of line 1
  // than any line holds.
  if (!everWhole) need[1] = kMaxTextLength + 1;
  block.needs.assign(need, need + kMaxRecordLines + 1);
  layOutFixedRows(everWhole, &block);
  if (trim && everWhole && std::endian::native == std::endian::little) slotTrimLines(&block);
  // Copies in whole chunks read up to a chunk past the plan's bytes.
  block.bytes.append(kTextChunk, '\0');
  // Chunks and the plan's short byte runs are written whole, up to a chunk
  // past what counts.
  block.mostBytes = most + 2 * kTextChunk + 8;
  block.usable = block.mostBytes <= kLeastOutputRoom;
  return block;
}

RowBlockPlan planCutRows(const CsvPlan& plan, const RowForm& form, bool trim, std::size_t bytesPerCharacter) {
  if (plan.steps.size() > static_cast<std::size_t>(kMaxRecordLines)) return RowBlockPlan();
  for (std::size_t column = 0; column < plan.columns; ++column) {
    if (form.columnWriter(column) != nullptr) return RowBlockPlan();
  }
  CsvPlan cut = plan;
  for (std::size_t i = 0; i < cut.steps.size(); ++i) {
    FieldSource& source = cut.steps[i].source;
    source.textLine = static_cast<std::int16_t>(i + 1);
    source.textStart = 0;
    source.textWidth = static_cast<std::uint16_t>(std::min<std::size_t>(source.textWidth, kMaxTextLength) *
                                                  bytesPerCharacter);
  }
  RowBlockPlan block = planRowBlocks(cut, form, static_cast<int>(cut.steps.size()), trim);
  // A text is as long as its width, not as a line of the run holds.
  std::size_t most = block.bytes.size() + 2 * kTextChunk + 8;
  for (const BlockValue& value : block.values) {
    std::size_t valueBytes = 0;
    for (std::uint32_t i = value.firstPiece; i < value.pieceEnd; ++i) {
      valueBytes += block.pieces[i].textWidth + block.pieces[i].keptLength;
    }
    most += std::max(valueBytes, form.mostTextBytes(valueBytes));
  }
  block.mostBytes = most;
  block.usable = block.usable && most <= kLeastOutputRoom;
  return block;
}

char* writeCutRows(KernelPath path, const RowBlockPlan& plan, const CutTexts& texts, char* out) {
#if defined(__x86_64__)
  if (path == KernelPath::kVector && runsKernelPath(path)) return writeCutVector(plan, texts, out);
#endif
  return writeCutPortable(plan, texts, out);
}

BlockPass writeRowsInBlock(KernelPath path, const RowBlockPlan& plan, int linesPerRecord, const BlockBytes& bytes,
                           const OutputRoom& room, RecordBuffer& buffer) {
#if defined(__x86_64__)
  if (path == KernelPath::kVector && runsKernelPath(path)) {
    return writeRowsVector(plan, linesPerRecord, bytes, room, buffer);
  }
#endif
  return writeRowsPortable(plan, linesPerRecord, bytes, room, buffer);
}

}  // namespace harvel::batch

// The edition's writer of a block's records: the fixed layout's copies
// where the lines hold every field whole, the plan's steps where they do
// not, over the walk that finds the records (block_walk.h).
#include "extractor/record_kernel.h"

#include <algorithm>
#include <cstring>

#include "extractor/block_walk.h"

namespace harvel {
namespace {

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
char* writeFixed(const FixedRun& run, const block::BlockLines<Ops>& lines, char* out) {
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
                      const block::BlockLines<Ops>& lines, bool holds, bool printable, char* out) {
  if (!holds) return writeFields(steps, stepsEnd, lines, out);
  if (!printable) return writeFixed<Ops, kOneLine, true>(run, lines, out);
  return writeFixed<Ops, kOneLine, false>(run, lines, out);
}

// kOneLine: the records are of one line, which the compiler then knows.
// The loop is the walk of block_walk.h written out for the fixed layout:
// over a writer object GCC 12 gives it an instruction a record more.
template <typename Ops, bool kOneLine>
BlockPass writeBlock(const OutputPlan& plan, const FixedLayout& fixed, int linesOfRecord,
                     const BlockBytes& bytes, const OutputRoom& room, RecordBuffer& buffer) {
  const int linesPerRecord = kOneLine ? 1 : linesOfRecord;
  block::BlockLines<Ops> lines;
  for (int j = 0; j <= kMaxRecordLines; ++j) {
    lines.at[j] = block::kEmptyLine;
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
  // A record is written only while the plan's most bytes fit (and the room's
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
      const block::LineFound found = block::findLine(ops, at, end, toDataEnd, &length, &next);
      if (found == block::LineFound::kNotWhole) break;
      printable &= found == block::LineFound::kPrintable;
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
      if (block::findLine(ops, at, end, bytes.toDataEnd, &length, &next) == block::LineFound::kNotWhole) break;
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
  return linesPerRecord == 1 ? writeBlock<block::PortableOps, true>(plan, fixed, 1, bytes, room, buffer)
                             : writeBlock<block::PortableOps, false>(plan, fixed, linesPerRecord, bytes, room, buffer);
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::flatten]] BlockPass writeBlockVector(const OutputPlan& plan, const FixedLayout& fixed,
                                                                int linesPerRecord, const BlockBytes& bytes,
                                                                const OutputRoom& room, RecordBuffer& buffer) {
  return linesPerRecord == 1 ? writeBlock<block::VectorOps, true>(plan, fixed, 1, bytes, room, buffer)
                             : writeBlock<block::VectorOps, false>(plan, fixed, linesPerRecord, bytes, room, buffer);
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

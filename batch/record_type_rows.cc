// The chunks are of 16 bytes, which every x86-64 processor compares at once
// (SSE2); elsewhere the marked bytes are looked for one by one. A chunk is
// read and written whole: up to 15 bytes past a value's text (within the
// line's padding) and past what a row counts (within the room the row
// asks for).
#include "batch/record_type_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "extractor/places.h"

namespace harvel::batch {
namespace {

constexpr std::size_t kChunk = 16;
static_assert(record_types::kLinePadding >= kChunk);

// Returns the end of the bytes asked for, not of those written: for 20 bytes it writes 32 and
// returns out + 20, and the next write covers the 12 spare ones. Both sides need room up to a
// whole chunk, and may not overlap.
char* copyChunks(char* out, const char* from, std::size_t size) {
  for (std::size_t done = 0; done < size; done += kChunk) std::memcpy(out + done, from + done, kChunk);
  return out + size;
}

// The field's bytes of `line`, as many as it holds.
std::string_view textOf(std::string_view line, std::size_t start, std::size_t width) {
  // A line of 10 bytes gives 2 bytes for a field of 5 at 8, and nothing for one that starts at 10
  // or later.
  if (start >= line.size()) return {};
  return std::string_view(line.data() + start, std::min(width, line.size() - start));
}

}  // namespace

RecordTypeRows::RecordTypeRows(const record_types::RecordType& type, const RowForm& form, bool trim,
                               TextOutput& output, TextRows& rows, KernelPath path)
    : type_(type), form_(form), trim_(trim), output_(output), rows_(rows) {
  // The constructor works out once what does not depend on the line, so that a row is little more
  // than copies. The wide kernel needs both the caller's wish and runsKernelPath's consent.
  wide_ = path == KernelPath::kVector && runsKernelPath(path);
  const MarkedBytes marked = form.marked();
  first_ = marked.first;
  second_ = marked.second;
  // Zero when quotes alone will not do for a text with the first marked byte; such a text then
  // goes to the form's writeValue, as one with the second marked byte does anyway.
  quote_ = form.quoteOfFirstMarked();
  const std::size_t columns = type.columns.size();
  const std::size_t carried = type.carry.size();
  onlyInRow_ = columns == 1;
  for (std::size_t i = 0; i < carried; ++i) {
    carriedTyped_ |= form.columnWriter(i) != nullptr;
    carriedBefore_.push_back(form.before(i));
    carriedAfter_.push_back(form.after(i));
  }
  // A type with no fields of its own ends its row here: the prefix is then the whole row.
  prefixEnd_ = carried < columns ? form.before(carried) : std::string(form.rowEnd());
  // What goes before each carried text (the column's before, after the
  // column before's after) and after the last, padded for copies of whole
  // chunks.
  for (std::size_t i = 0; i <= carried; ++i) {
    // Piece i runs from pieceAt_[i] to pieceAt_[i + 1]. Two carried columns make three pieces, one
    // before each text and one after the last, and so four offsets, the fourth pushed after the
    // loop.
    pieceAt_.push_back(static_cast<std::uint32_t>(prefixPieces_.size()));
    if (i > 0) prefixPieces_ += carriedAfter_[i - 1];
    prefixPieces_ += i < carried ? carriedBefore_[i] : prefixEnd_;
  }
  pieceAt_.push_back(static_cast<std::uint32_t>(prefixPieces_.size()));
  prefixFixed_ = prefixPieces_.size() + kChunk * (carried + 1);
  prefixPieces_.append(kChunk, '\0');
  for (std::size_t i = 0; i < carried; ++i) carriedFrom_.push_back(type.columns[i].carriedFrom);
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    Value value;
    value.start = static_cast<std::uint32_t>(type.fields[i].start);
    value.width = static_cast<std::uint32_t>(type.fields[i].length);
    value.column = carried + i;
    const ColumnValueWriter* typed = form.columnWriter(value.column);
    value.typed = typed != nullptr;
    std::string after = form.after(value.column);
    // What ends this value and what starts the next are joined, so a single piece links two texts.
    if (value.column + 1 < columns) {
      after += form.before(value.column + 1);
    } else {
      after += form.rowEnd();
    }
    value.afterAt = static_cast<std::uint32_t>(bytes_.size());
    value.afterLength = static_cast<std::uint32_t>(after.size());
    // A width of 20 gives 2 chunks, 4 bytes in the last and the mask 0xF; a width of 16 gives 1
    // chunk and the mask 0xFFFF. The mask keeps hits in a neighbouring field out of this one.
    value.chunks = static_cast<std::uint32_t>((value.width + kChunk - 1) / kChunk);
    const std::size_t inLast = value.width - (value.chunks - 1) * kChunk;
    value.lastBytes = static_cast<std::uint32_t>((1u << inLast) - 1);
    // A line at least this long holds every field whole, which writeRow checks before it takes the
    // fast kernels.
    reach_ = std::max<std::size_t>(reach_, value.start + value.width);
    value.brief = value.width <= 2 * kChunk && after.size() <= sizeof value.briefAfter;
    // Shifted in 64 bits because a width of 32 would overrun a 32-bit shift; the mask is then all
    // ones.
    value.briefBytes = static_cast<std::uint32_t>((std::uint64_t{1} << std::min<std::size_t>(value.width, 32)) - 1);
    // A longer piece is cut here, but brief is then false and the cut copy is not used.
    after.copy(value.briefAfter, sizeof value.briefAfter);
    bytes_ += after;
    const std::size_t mostText = typed != nullptr ? typed->mostBytes(value.width) : form.mostTextBytes(value.width);
    // An upper bound on the bytes this value touches, with two chunks for writes past its end. A
    // quoted brief text of 1 byte touches 33 bytes, within the 1 + 32 set apart besides what
    // follows it.
    ownBytes_ += std::max<std::size_t>(mostText, value.width) + after.size() + 2 * kChunk;
    values_.push_back(value);
  }
  bytes_.append(kChunk, '\0');
  ownBytes_ += kChunk;
  byBits_ = !trim && reach_ <= kMostBitBytes;
  plain_ = !trim && quote_ != 0;
  for (const Value& value : values_) {
    byBits_ &= value.width <= kMostBitWidth;
    // One typed or zero-width field rules out the plain kernels for the whole type: they never
    // call the form, and they count on a last chunk.
    plain_ &= !value.typed && value.width > 0;
  }
}

// The carried texts the form writes as they are, or between its quotes:
// each copied, then looked over where it lies in the prefix (which is
// padded past it) and moved on a byte for its opening quote if it holds
// the first marked byte. False, and nothing made, when the form writes one
// otherwise.
bool RecordTypeRows::makePlainPrefix(record_types::ParentRecord parent) {
  const std::size_t carried = type_.carry.size();
  // Length and version are set only on success, so whatever was written before a false has no
  // effect: makePrefix starts afresh.
  if (carriedTyped_ || parent.values == nullptr) return false;
  const std::vector<std::string>& values = *parent.values;
  // Each text may gain two quotes and run over by a chunk; one more chunk is the padding behind
  // the prefix. The buffer only grows here, so prefixLength_, not its size, tells where the prefix
  // ends.
  std::size_t most = prefixFixed_ + kChunk;
  for (std::size_t i = 0; i < carried; ++i) most += values[carriedFrom_[i]].size() + 2 + kChunk;
  if (prefix_.size() < most) prefix_.resize(most);
  char* out = prefix_.data();
  const char* const pieces = prefixPieces_.data();
  for (std::size_t i = 0; i < carried; ++i) {
    out = copyChunks(out, pieces + pieceAt_[i], pieceAt_[i + 1] - pieceAt_[i]);
    std::string_view value = values[carriedFrom_[i]];
    if (trim_) value = withoutEndBlanks(value);
    if (value.empty()) return false;
    std::memcpy(out, value.data(), value.size());
    // Looked over in the copy, because the parent's string offers no bytes to read past its end
    // while the prefix does.
    bool holdsFirst = false, holdsSecond = false;
    for (std::size_t done = 0; done < value.size(); done += kChunk) {
      const std::size_t left = value.size() - done;
      // With 5 bytes left the mask is 0x1F, so leftovers behind the text are not taken for hits.
      const unsigned mine = left >= kChunk ? 0xffffu : (1u << left) - 1;
#if defined(__x86_64__)
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + done));
      holdsFirst |= (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(first_)))) & mine) != 0;
      holdsSecond |= (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(second_)))) & mine) != 0;
#else
      const std::string_view chunk(out + done, std::min(left, kChunk));
      holdsFirst |= chunk.find(first_) != std::string_view::npos;
      holdsSecond |= chunk.find(second_) != std::string_view::npos;
      (void)mine;
#endif
    }
    if (holdsSecond || (holdsFirst && quote_ == 0)) return false;
    if (holdsFirst) {
      // Source and target overlap, hence memmove. A text of 3 bytes ends up as 5, with quotes at 0
      // and 4.
      std::memmove(out + 1, out, value.size());
      *out = quote_;
      out[value.size() + 1] = quote_;
    }
    out += value.size() + 2 * holdsFirst;
  }
  out = copyChunks(out, pieces + pieceAt_[carried], pieceAt_[carried + 1] - pieceAt_[carried]);
  prefixLength_ = static_cast<std::size_t>(out - prefix_.data());
  std::memset(out, 0, kChunk);
  prefixVersion_ = parent.version;
  return true;
}

// The slower way, when makePlainPrefix gives up. Without a parent the carried texts are empty;
// empty and typed ones, and those quotes alone cannot serve, are left to the form.
void RecordTypeRows::makePrefix(record_types::ParentRecord parent) {
  if (makePlainPrefix(parent)) return;
  const std::size_t carried = type_.carry.size();
  prefix_.clear();
  for (std::size_t i = 0; i < carried; ++i) {
    prefix_ += carriedBefore_[i];
    std::string_view value;
    if (parent.values != nullptr) value = (*parent.values)[type_.columns[i].carriedFrom];
    if (trim_) value = withoutEndBlanks(value);
    // A text written as it is, or between the form's quotes, without the
    // form's look at it.
    const bool holdsSecond = value.find(second_) != std::string_view::npos;
    const bool holdsFirst = value.find(first_) != std::string_view::npos;
    if (value.empty() || form_.columnWriter(i) != nullptr || holdsSecond || (holdsFirst && quote_ == 0)) {
      form_.writeValue(i, value, onlyInRow_, prefix_);
    } else if (holdsFirst) {
      prefix_ += quote_;
      prefix_ += value;
      prefix_ += quote_;
    } else {
      prefix_ += value;
    }
    prefix_ += carriedAfter_[i];
  }
  prefix_ += prefixEnd_;
  // Taken before the padding is added, which may be copied but must not be counted.
  prefixLength_ = prefix_.size();
  prefix_.append(kChunk, '\0');
  prefixVersion_ = parent.version;
}

// Made aside and copied at its exact length, since the form may change the text's size; ownBytes_
// has set room apart for the longest result.
char* RecordTypeRows::remade(const Value& value, std::string_view text, char* out) {
  made_.clear();
  form_.writeValue(value.column, text, onlyInRow_, made_);
  std::memcpy(out, made_.data(), made_.size());
  return out + made_.size();
}

Status RecordTypeRows::takeRoom() {
  if (roomTaken_) HARVEL_RETURN_IF_FAILED(output_.commit(used_).at(place::kRecordWrite));
  // False while a new room is asked for, so if that fails a later flush does not commit the old
  // bytes again.
  roomTaken_ = false;
  HARVEL_RETURN_IF_FAILED(output_.takeRoom(&room_).at(place::kRecordWrite));
  roomTaken_ = true;
  used_ = 0;
  return Status();
}

// Hands over the rows made so far and gives up the room. It must run before anything else writes
// to the same output, or rows would land out of order.
Status RecordTypeRows::flush() {
  if (!roomTaken_) return Status();
  roomTaken_ = false;
  return output_.commit(used_).at(place::kRecordWrite);
}

// For rows that might not fit a room. TextRows writes to the same output, so the rows in hand go
// first. row_ holds views into the line and the parent, good only for this call.
Status RecordTypeRows::writeByRows(std::string_view line, record_types::ParentRecord parent) {
  HARVEL_RETURN_IF_FAILED(flush());
  row_.clear();
  for (std::size_t i = 0; i < type_.carry.size(); ++i) {
    row_.push_back(parent.values != nullptr ? std::string_view((*parent.values)[type_.columns[i].carriedFrom])
                                            : std::string_view());
  }
  for (const Value& value : values_) row_.push_back(textOf(line, value.start, value.width));
  return rows_.writeRow(row_);
}

Status RecordTypeRows::writeRow(std::string_view line, record_types::ParentRecord parent) {
  // Records under one parent share the prefix while its version stays the same. A type that
  // carries nothing needs it made only while prefixVersion_ is UINT64_MAX. A typed carried value
  // goes through its writer again for each row.
  if (carriedTyped_ || (parent.version != prefixVersion_ && (!type_.carry.empty() || prefixVersion_ == UINT64_MAX))) {
    makePrefix(parent);
  }
  const std::size_t need = prefixLength_ + ownBytes_;
  // The need is an upper bound, not the row's length, and a row that could pass kLeastOutputRoom
  // is not built in place.
  if (need > kLeastOutputRoom) return writeByRows(line, parent);
  if (!roomTaken_ || room_.size - used_ < need) HARVEL_RETURN_IF_FAILED(takeRoom());
  char* out = copyChunks(room_.at + used_, prefix_.data(), prefixLength_);
#if defined(__x86_64__)
  // Each field is whole and untrimmed here, so the kernels take the widths from the layout and
  // leave the line's length unchecked.
  if (!trim_ && line.size() >= reach_) {
    char* const plain = !plain_ ? nullptr
                        : wide_ ? writePlainValuesWide(line.data(), out)
                                : writePlainValues(line.data(), out);
    // Null when the plain kernels do not apply or met a second marked byte. The row is then made
    // from the same place, over any first attempt, as used_ has not moved yet.
    out = plain != nullptr ? plain : writeWholeValues(line.data(), out);
    used_ = static_cast<std::size_t>(out - room_.at);
    return Status();
  }
#endif
  out = writeValues(line, out);
  used_ = static_cast<std::size_t>(out - room_.at);
  return Status();
}

#if defined(__x86_64__)
// A text in whole chunks, and between quotes when it holds the first
// marked byte: the quotes are written where the text and what follows
// write over them when they are not wanted.
char* RecordTypeRows::writeWholeValues(const char* line, char* out) {
  const __m128i first = _mm_set1_epi8(first_);
  const __m128i second = _mm_set1_epi8(second_);
  // One pass marks the whole line, a bit a byte, so narrow fields that share a chunk do not each
  // compare it again.
  if (byBits_) {
    for (std::size_t at = 0; at < reach_; at += kChunk) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
      const auto firstHits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, first)));
      const auto secondHits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, second)));
      std::memcpy(firstBits_ + at / 8, &firstHits, sizeof firstHits);
      std::memcpy(secondBits_ + at / 8, &secondHits, sizeof secondHits);
    }
  }
  for (const Value& value : values_) {
    const char* const text = line + value.start;
    std::uint64_t firstHits = 0, secondHits = 0;
    if (byBits_) {
      std::memcpy(&firstHits, firstBits_ + value.start / 8, sizeof firstHits);
      std::memcpy(&secondHits, secondBits_ + value.start / 8, sizeof secondHits);
      // The eight bytes loaded start at the one that holds the field's first bit: a field at 21 of
      // width 10 loads from byte 2 and takes bits 5 to 14. The shift is at most 7, so widths up to
      // 57 fit the 64 bits.
      const std::uint64_t mine = ((std::uint64_t{1} << value.width) - 1) << (value.start % 8);
      firstHits &= mine;
      secondHits &= mine;
    } else {
      // Hits of several chunks fall on the same 16 bits, as it only matters whether there are any.
      for (std::uint32_t chunk = 0; chunk < value.chunks; ++chunk) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + chunk * kChunk));
        const unsigned mine = chunk + 1 == value.chunks ? value.lastBytes : 0xffffu;
        firstHits |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, first))) & mine;
        secondHits |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, second))) & mine;
      }
    }
    if (value.typed || secondHits != 0 || (firstHits != 0 && quote_ == 0)) {
      out = remade(value, std::string_view(text, value.width), out);
    } else {
      // A text of 3 bytes moves out on by 3, or by 5 with quotes, through the same writes.
      const bool quoted = firstHits != 0;
      *out = quote_;
      char* const to = out + quoted;
      std::memcpy(to, text, kChunk);
      for (std::uint32_t chunk = 1; chunk < value.chunks; ++chunk) {
        std::memcpy(to + chunk * kChunk, text + chunk * kChunk, kChunk);
      }
      to[value.width] = quote_;
      out = to + value.width + quoted;
    }
    out = copyChunks(out, bytes_.data() + value.afterAt, value.afterLength);
  }
  return out;
}
#endif

#if defined(__x86_64__)
namespace {

// A brief text's 32 bytes: looked over for two bytes (the bits of the
// first's places, then those of the second's above them), and copied.
struct NarrowBrief {
  // A hit of `a` at byte 20 sets bit 20, one of `b` at byte 3 sets bit 35. All 32 bytes are
  // compared, so the caller masks off those past the width.
  static std::uint64_t look(const char* text, char a, char b) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + kChunk));
    const auto bits = [&](char byte) {
      const __m128i wanted = _mm_set1_epi8(byte);
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted))) |
                                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted))) << 16);
    };
    return bits(a) | bits(b) << 32;
  }
  static void copy(char* to, const char* from) { std::memcpy(to, from, 2 * kChunk); }
};

// Gives the same bits as NarrowBrief from one 32-byte register. The target attribute allows AVX2
// in these functions whatever the rest of the file is built for, so they may run only on a
// processor that has it.
struct WideBrief {
  [[gnu::target("avx2")]] static std::uint64_t look(const char* text, char a, char b) {
    const __m256i all = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const auto bitsOfA = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, _mm256_set1_epi8(a))));
    const auto bitsOfB = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, _mm256_set1_epi8(b))));
    return bitsOfA | static_cast<std::uint64_t>(bitsOfB) << 32;
  }
  [[gnu::target("avx2")]] static void copy(char* to, const char* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  }
};

}  // namespace

// A text is written at `out` + q, between quotes when q is 1 (it holds the
// first marked byte); the quotes are written where what follows writes over
// them when q is 0. Each value's terms are read once, before the row's bytes
// are written. The second marked byte, which is rare, is looked for in every
// text and only told once the row is made.
template <typename Brief>
char* RecordTypeRows::plainValues(const char* line, char* out) const {
  const __m128i first = _mm_set1_epi8(first_);
  const __m128i second = _mm_set1_epi8(second_);
  std::uint32_t seconds = 0;
  const char quote = quote_;
  const char* const after = bytes_.data();
  for (const Value& value : values_) {
    const char* const text = line + value.start;
    const std::size_t width = value.width;
    if (value.brief) {
      // Two chunks are read and written whatever the width: the second
      // lies within the line's padding and the row's room.
      const std::uint32_t mine = value.briefBytes;
      std::uint64_t spare;
      // Eight bytes are written whatever the length, and out moves by afterLength alone: after a
      // piece of 1 byte the next text covers the other seven.
      std::memcpy(&spare, value.briefAfter, sizeof spare);
      const std::size_t afterLength = value.afterLength;
      const std::uint64_t hits = Brief::look(text, first_, second_);
      // The upper half holds the second byte's places. The mask drops what lies past the width: it
      // is 0x1F for a width of 5.
      seconds |= static_cast<std::uint32_t>(hits >> 32) & mine;
      const std::size_t quoted = (static_cast<std::uint32_t>(hits) & mine) != 0;
      *out = quote;
      Brief::copy(out + quoted, text);
      out[quoted + width] = quote;
      char* const end = out + width + 2 * quoted;
      std::memcpy(end, &spare, sizeof spare);
      out = end + afterLength;
      continue;
    }
    // The last chunk is kept apart because only it needs the mask; loaded once, it serves both the
    // comparison and the copy.
    const std::uint32_t last = value.chunks - 1;
    const unsigned lastBytes = value.lastBytes;
    const char* const afterText = after + value.afterAt;
    const std::size_t afterLength = value.afterLength;
    unsigned firsts = 0;
    for (std::uint32_t chunk = 0; chunk < last; ++chunk) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + chunk * kChunk));
      firsts |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, first)));
      seconds |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, second)));
    }
    const __m128i lastChunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + last * kChunk));
    firsts |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lastChunk, first))) & lastBytes;
    seconds |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lastChunk, second))) & lastBytes;
    const std::size_t quoted = firsts != 0;
    *out = quote;
    char* const to = out + quoted;
    for (std::uint32_t chunk = 0; chunk < last; ++chunk) {
      std::memcpy(to + chunk * kChunk, text + chunk * kChunk, kChunk);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + last * kChunk), lastChunk);
    to[width] = quote;
    char* const end = to + width + quoted;
    std::memcpy(end, afterText, kChunk);
    if (afterLength > kChunk) copyChunks(end + kChunk, afterText + kChunk, afterLength - kChunk);
    out = end + afterLength;
  }
  return seconds == 0 ? out : nullptr;
}

// flatten draws plainValues and its helpers into this one body, leaving no call for each value.
[[gnu::flatten]] char* RecordTypeRows::writePlainValues(const char* line, char* out) const {
  return plainValues<NarrowBrief>(line, out);
}

// The body drawn in is built for AVX2 along with the function, so it may be called only when wide_
// is true.
[[gnu::target("avx2"), gnu::flatten]] char* RecordTypeRows::writePlainValuesWide(const char* line, char* out) const {
  return plainValues<WideBrief>(line, out);
}
#endif

// The general way, for trimmed rows, for lines that end before the last field does, and for every
// row built in place off x86-64. Lengths come from the text itself, so a field the line lacks
// arrives empty and goes to the form.
char* RecordTypeRows::writeValues(std::string_view line, char* out) {
#if defined(__x86_64__)
  const __m128i first = _mm_set1_epi8(first_);
  const __m128i second = _mm_set1_epi8(second_);
#endif
  for (const Value& value : values_) {
    std::string_view text = textOf(line, value.start, value.width);
    if (trim_) text = withoutEndBlanks(text);
    // Which of the marked bytes the text holds.
    bool holdsFirst = false, holdsSecond = false;
#if defined(__x86_64__)
    for (std::size_t done = 0; done < text.size(); done += kChunk) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + done));
      const std::size_t left = text.size() - done;
      const unsigned mine = left >= kChunk ? 0xffffu : (1u << left) - 1;
      holdsFirst |= (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, first))) & mine) != 0;
      holdsSecond |= (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, second))) & mine) != 0;
    }
#else
    holdsFirst = text.find(first_) != std::string_view::npos;
    holdsSecond = text.find(second_) != std::string_view::npos;
#endif
    if (value.typed || text.empty() || holdsSecond || (holdsFirst && quote_ == 0)) {
      out = remade(value, text, out);
    } else if (holdsFirst) {
      *out = quote_;
      // The copy's spare bytes start where the closing quote goes, so the quote must be written
      // after it.
      out = copyChunks(out + 1, text.data(), text.size());
      *out++ = quote_;
    } else {
      out = copyChunks(out, text.data(), text.size());
    }
    out = copyChunks(out, bytes_.data() + value.afterAt, value.afterLength);
  }
  return out;
}

}  // namespace harvel::batch

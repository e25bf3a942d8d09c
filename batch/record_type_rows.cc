// The chunks are of 16 bytes, which every x86-64 processor compares at once
// (SSE2); elsewhere the marked bytes are looked for one by one. A chunk is
// read and written whole: up to 15 bytes past a value's text (within the
// line's padding) and past what a row counts (within the room the row
// asks for).
#include "batch/record_type_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "extractor/places.h"

namespace harvel::batch {
namespace {

constexpr std::size_t kChunk = 16;
static_assert(record_types::kLinePadding >= kChunk);

char* copyChunks(char* out, const char* from, std::size_t size) {
  for (std::size_t done = 0; done < size; done += kChunk) std::memcpy(out + done, from + done, kChunk);
  return out + size;
}

// The field's bytes of `line`, as many as it holds.
std::string_view textOf(std::string_view line, std::size_t start, std::size_t width) {
  return start < line.size() ? line.substr(start, width) : std::string_view();
}

}  // namespace

RecordTypeRows::RecordTypeRows(const record_types::RecordType& type, const RowForm& form, bool trim,
                               TextOutput& output, TextRows& rows)
    : type_(type), form_(form), trim_(trim), output_(output), rows_(rows) {
  const MarkedBytes marked = form.marked();
  marked_[static_cast<unsigned char>(marked.first)] = true;
  marked_[static_cast<unsigned char>(marked.second)] = true;
  const std::size_t columns = type.columns.size();
  const std::size_t carried = type.carry.size();
  onlyInRow_ = columns == 1;
  for (std::size_t i = 0; i < carried; ++i) carriedTyped_ |= form.columnWriter(i) != nullptr;
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    Value value;
    value.start = static_cast<std::uint32_t>(type.fields[i].start);
    value.width = static_cast<std::uint32_t>(type.fields[i].length);
    value.column = carried + i;
    const ColumnValueWriter* typed = form.columnWriter(value.column);
    value.typed = typed != nullptr;
    std::string after = form.after(value.column);
    if (value.column + 1 < columns) {
      after += form.before(value.column + 1);
    } else {
      after += form.rowEnd();
    }
    value.afterAt = static_cast<std::uint32_t>(bytes_.size());
    value.afterLength = static_cast<std::uint32_t>(after.size());
    bytes_ += after;
    const std::size_t mostText = typed != nullptr ? typed->mostBytes(value.width) : form.mostTextBytes(value.width);
    ownBytes_ += std::max<std::size_t>(mostText, value.width) + after.size() + 2 * kChunk;
    values_.push_back(value);
  }
  bytes_.append(kChunk, '\0');
  ownBytes_ += kChunk;
}

void RecordTypeRows::makePrefix(const record_types::ParentRecord& parent) {
  const std::size_t carried = type_.carry.size();
  prefix_.clear();
  for (std::size_t i = 0; i < carried; ++i) {
    prefix_ += form_.before(i);
    std::string_view value;
    if (parent.values != nullptr) value = (*parent.values)[type_.columns[i].carriedFrom];
    form_.writeValue(i, trim_ ? withoutEndBlanks(value) : value, onlyInRow_, prefix_);
    prefix_ += form_.after(i);
  }
  prefix_ += carried < type_.columns.size() ? form_.before(carried) : std::string(form_.rowEnd());
  prefixLength_ = prefix_.size();
  prefix_.append(kChunk, '\0');
  prefixVersion_ = parent.version;
}

char* RecordTypeRows::remade(const Value& value, std::string_view text, char* out) {
  made_.clear();
  form_.writeValue(value.column, text, onlyInRow_, made_);
  std::memcpy(out, made_.data(), made_.size());
  return out + made_.size();
}

Status RecordTypeRows::takeRoom() {
  if (roomTaken_) HARVEL_RETURN_IF_FAILED(output_.commit(used_).at(place::kRecordWrite));
  roomTaken_ = false;
  HARVEL_RETURN_IF_FAILED(output_.takeRoom(&room_).at(place::kRecordWrite));
  roomTaken_ = true;
  used_ = 0;
  return Status();
}

Status RecordTypeRows::flush() {
  if (!roomTaken_) return Status();
  roomTaken_ = false;
  return output_.commit(used_).at(place::kRecordWrite);
}

Status RecordTypeRows::writeByRows(std::string_view line, const record_types::ParentRecord& parent) {
  HARVEL_RETURN_IF_FAILED(flush());
  row_.clear();
  for (std::size_t i = 0; i < type_.carry.size(); ++i) {
    row_.push_back(parent.values != nullptr ? std::string_view((*parent.values)[type_.columns[i].carriedFrom])
                                            : std::string_view());
  }
  for (const Value& value : values_) row_.push_back(textOf(line, value.start, value.width));
  return rows_.writeRow(row_);
}

Status RecordTypeRows::writeRow(std::string_view line, const record_types::ParentRecord& parent) {
  if (carriedTyped_ || (parent.version != prefixVersion_ && (!type_.carry.empty() || prefixVersion_ == UINT64_MAX))) {
    makePrefix(parent);
  }
  const std::size_t need = prefixLength_ + ownBytes_;
  if (need > kLeastOutputRoom) return writeByRows(line, parent);
  if (!roomTaken_ || room_.size - used_ < need) HARVEL_RETURN_IF_FAILED(takeRoom());
  char* out = copyChunks(room_.at + used_, prefix_.data(), prefixLength_);
#if defined(__x86_64__)
  const MarkedBytes marked = form_.marked();
  const __m128i first = _mm_set1_epi8(marked.first);
  const __m128i second = _mm_set1_epi8(marked.second);
#endif
  for (const Value& value : values_) {
    std::string_view text = textOf(line, value.start, value.width);
    if (trim_) text = withoutEndBlanks(text);
    bool asItIs = !value.typed && !text.empty();
#if defined(__x86_64__)
    for (std::size_t done = 0; asItIs && done < text.size(); done += kChunk) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + done));
      const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second));
      const std::size_t left = text.size() - done;
      const unsigned mine = left >= kChunk ? 0xffffu : (1u << left) - 1;
      asItIs = (static_cast<unsigned>(_mm_movemask_epi8(hits)) & mine) == 0;
    }
#else
    for (std::size_t i = 0; asItIs && i < text.size(); ++i) asItIs = !marked_[static_cast<unsigned char>(text[i])];
#endif
    out = asItIs ? copyChunks(out, text.data(), text.size()) : remade(value, text, out);
    out = copyChunks(out, bytes_.data() + value.afterAt, value.afterLength);
  }
  used_ = static_cast<std::size_t>(out - room_.at);
  return Status();
}

}  // namespace harvel::batch

#include "layout/position_marks.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace harvel::layout {
namespace {

// A position no record has reached yet: the least and the least not blank
// above any byte, the most below.
constexpr std::uint8_t kAboveAny = 0xff;

// One position: `c` this record's byte there, `inText` false past its end
// (a blank, where no separator is).
inline void takeByte(char c, bool inText, char separator, const PositionMarks::Arrays& arrays, std::size_t i) {
  const std::uint8_t t = static_cast<std::uint8_t>(inText ? c - 32 : 0);
  arrays.least[i] = std::min(arrays.least[i], t);
  arrays.most[i] = std::max(arrays.most[i], t);
  arrays.leastNotBlank[i] = std::min(arrays.leastNotBlank[i], t == 0 ? kAboveAny : t);
  if (inText && separator != 0 && c == separator) arrays.separator[i] = 1;
}

bool passPortable(std::string_view text, char separator, const PositionMarks::Arrays& arrays, bool) {
  for (std::size_t i = 0; i < arrays.size; ++i) takeByte(i < text.size() ? text[i] : ' ', i < text.size(), separator, arrays, i);
  return text.find('"') != std::string_view::npos;
}

#if defined(__x86_64__)
alignas(32) constexpr std::int8_t kLaneNumbers[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                       11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The text's last `count` bytes (fewer than 32) where none after them may
// be read: copied, out of the common way, which then needs no room of its
// own on the stack.
[[gnu::target("avx2"), gnu::noinline]] void copyLastBytes(const char* bytes, std::size_t count, __m256i* into) {
  alignas(32) char last[kPositionGroup] = {};
  std::memcpy(last, bytes, count);
  *into = _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
}

// 32 positions from `at`: `t` this record's bytes less 32 there (0 for a
// blank), `separators` the lanes that hold the separator.
[[gnu::target("avx2")]] inline void takeGroup(__m256i t, __m256i separators, const PositionMarks::Arrays& arrays,
                                              std::size_t at) {
  __m256i* least = reinterpret_cast<__m256i*>(arrays.least + at);
  __m256i* most = reinterpret_cast<__m256i*>(arrays.most + at);
  __m256i* leastNotBlank = reinterpret_cast<__m256i*>(arrays.leastNotBlank + at);
  __m256i* separator = reinterpret_cast<__m256i*>(arrays.separator + at);
  _mm256_storeu_si256(least, _mm256_min_epu8(_mm256_loadu_si256(least), t));
  _mm256_storeu_si256(most, _mm256_max_epu8(_mm256_loadu_si256(most), t));
  const __m256i notBlank = _mm256_or_si256(t, _mm256_cmpeq_epi8(t, _mm256_setzero_si256()));
  _mm256_storeu_si256(leastNotBlank, _mm256_min_epu8(_mm256_loadu_si256(leastNotBlank), notBlank));
  _mm256_storeu_si256(separator, _mm256_or_si256(_mm256_loadu_si256(separator), separators));
}

[[gnu::target("avx2")]] bool passVector(std::string_view text, char separator, const PositionMarks::Arrays& arrays,
                                        bool roomAfter) {
  const PositionMarks::Arrays a = arrays;
  const __m256i less = _mm256_set1_epi8(32);
  const __m256i quotes = _mm256_set1_epi8('"');
  const __m256i separators = _mm256_set1_epi8(separator);
  // Separator 0 notes none.
  const __m256i one = separator != 0 ? _mm256_set1_epi8(1) : _mm256_setzero_si256();
  __m256i quoted = _mm256_setzero_si256();
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
  for (; at + kPositionGroup <= size; at += kPositionGroup) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    quoted = _mm256_or_si256(quoted, _mm256_cmpeq_epi8(c, quotes));
    takeGroup(_mm256_sub_epi8(c, less), _mm256_and_si256(_mm256_cmpeq_epi8(c, separators), one), a, at);
  }
  if (at < size) {
    // The text's last bytes; past them the lanes are blanks.
    __m256i c;
    if (roomAfter) {
      c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    } else {
      copyLastBytes(bytes + at, size - at, &c);
    }
    const __m256i inText = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(size - at)),
                                             _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneNumbers)));
    quoted = _mm256_or_si256(quoted, _mm256_and_si256(_mm256_cmpeq_epi8(c, quotes), inText));
    const __m256i separatorLanes = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(c, separators), inText), one);
    takeGroup(_mm256_and_si256(_mm256_sub_epi8(c, less), inText), separatorLanes, a, at);
    at += kPositionGroup;
  }
  // Past the text every lane is a blank: only the least changes, to 0.
  if (at < a.size) std::memset(a.least + at, 0, a.size - at);
  return !_mm256_testz_si256(quoted, quoted);
}
#endif

}  // namespace

PositionMarks::PositionMarks(KernelPath path) : pass_(passPortable) {
#if defined(__x86_64__)
  if (path == KernelPath::kVector && runsKernelPath(path)) pass_ = passVector;
#else
  (void)path;
#endif
}

void PositionMarks::grow(std::size_t textSize) {
  // Earlier records, if any, were blank at the positions reached first.
  const std::size_t size = (textSize + kPositionGroup - 1) / kPositionGroup * kPositionGroup;
  const bool reached = records_ > 0;
  least_.resize(size, reached ? 0 : kAboveAny);
  most_.resize(size, 0);
  leastNotBlank_.resize(size, kAboveAny);
  separator_.resize(size, 0);
  pointAtArrays();
}

void PositionMarks::pointAtArrays() {
  arrays_ = Arrays{least_.data(), most_.data(), leastNotBlank_.data(), separator_.data(), least_.size()};
}

PositionMarks::PositionMarks(const PositionMarks& other)
    : pass_(other.pass_),
      records_(other.records_),
      least_(other.least_),
      most_(other.most_),
      leastNotBlank_(other.leastNotBlank_),
      separator_(other.separator_) {
  pointAtArrays();
}

PositionMarks& PositionMarks::operator=(const PositionMarks& other) {
  if (this != &other) {
    pass_ = other.pass_;
    records_ = other.records_;
    least_ = other.least_;
    most_ = other.most_;
    leastNotBlank_ = other.leastNotBlank_;
    separator_ = other.separator_;
    pointAtArrays();
  }
  return *this;
}

}  // namespace harvel::layout

// The record reader's printable-byte rule (cleanedByte) as a search: the
// scan of the data finds the bytes a run turns into blanks by the same rule.
#ifndef HARVEL_CHECK_CLEANED_BYTES_H_
#define HARVEL_CHECK_CLEANED_BYTES_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "extractor/record_reader.h"

namespace harvel::checker {

// The first byte of [from, end) that cleanedByte turns into a blank, or end.
// Eight bytes a word: each byte's top bit flags it when it is below 32 (it
// borrows), 127 (it carries into the top bit) or above (the top bit is its
// own). A borrow or a carry runs on only from a flagged byte, so the lowest
// flag, the first such byte, is exact. Nothing past `end` is read.
inline const char* firstCleaned(const char* from, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kTops = 0x8080808080808080u;
    while (end - from >= 16) {
      std::uint64_t low, high;
      std::memcpy(&low, from, sizeof low);
      std::memcpy(&high, from + 8, sizeof high);
      const std::uint64_t lowFlags = (((low - 32 * kOnes) & ~low) | low | (low + kOnes)) & kTops;
      const std::uint64_t highFlags = (((high - 32 * kOnes) & ~high) | high | (high + kOnes)) & kTops;
      if ((lowFlags | highFlags) != 0) {
        return lowFlags != 0 ? from + std::countr_zero(lowFlags) / 8 : from + 8 + std::countr_zero(highFlags) / 8;
      }
      from += 16;
    }
  }
  while (from < end && cleanedByte(*from) == *from) ++from;
  return from;
}

// The same search by the processor's vector instructions where it has them
// (AVX2), 32 bytes at a time: for the scan of a whole file, where the bytes
// between two line ends are many.
const char* firstCleanedInBlock(const char* from, const char* end);

#if defined(__x86_64__)
// The search by AVX2, for a caller built for it that searches once a line:
// inline there, it costs no call. A byte is kept when, less 32, it is at
// most 94 (unsigned).
[[gnu::target("avx2")]] inline const char* firstCleanedAvx2(const char* from, const char* end) {
  const __m256i less = _mm256_set1_epi8(32);
  const __m256i most = _mm256_set1_epi8(94);
  while (end - from >= 32) {
    const __m256i bytes = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), less);
    const __m256i kept = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, most), bytes);
    const unsigned cleaned = ~static_cast<unsigned>(_mm256_movemask_epi8(kept));
    if (cleaned != 0) return from + __builtin_ctz(cleaned);
    from += 32;
  }
  return firstCleaned(from, end);
}
#endif

// Whether cleanedByte leaves every byte of [from, end) as it is.
inline bool noneCleaned(const char* from, const char* end) { return firstCleaned(from, end) == end; }

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_CLEANED_BYTES_H_

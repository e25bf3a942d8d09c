#include "check/cleaned_bytes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "extractor/record_kernel.h"

namespace harvel::checker {
namespace {

#if defined(__x86_64__)
// A byte is kept when, less 32, it is at most 94 (unsigned).
[[gnu::target("avx2")]] const char* firstCleanedVector(const char* from, const char* end) {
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

}  // namespace

const char* firstCleanedInBlock(const char* from, const char* end) {
#if defined(__x86_64__)
  static const bool vector = fastestKernelPath() == KernelPath::kVector;
  if (vector) return firstCleanedVector(from, end);
#endif
  return firstCleaned(from, end);
}

}  // namespace harvel::checker

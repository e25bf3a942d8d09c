/*
 * Chooses once per process, on first use, between the AVX2 search and the portable one; both find
 * the same byte.
 */
#include "check/cleaned_bytes.h"

#include "extractor/record_kernel.h"

namespace harvel::checker {

const char* firstCleanedInBlock(const char* from, const char* end) {
#if defined(__x86_64__)
  static const bool vector = fastestKernelPath() == KernelPath::kVector;
  if (vector) return firstCleanedAvx2(from, end);
#endif
  return firstCleaned(from, end);
}

}  // namespace harvel::checker

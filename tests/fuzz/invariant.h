// What a fuzz target does when one of its invariants fails: it says which
// and aborts, so the fuzzer keeps the input.
#ifndef HARVEL_TESTS_FUZZ_INVARIANT_H_
#define HARVEL_TESTS_FUZZ_INVARIANT_H_

#include <cstdio>
#include <cstdlib>

namespace harvel::fuzz {

[[noreturn]] inline void violated(const char* what) {
  std::fprintf(stderr, "fuzz invariant violated: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) violated(what);
}

}  // namespace harvel::fuzz

#endif  // HARVEL_TESTS_FUZZ_INVARIANT_H_

// garbage_bytes <seed> <count>: writes `count` pseudo-random bytes (every
// value 0 to 255) to standard output, the same for the same seed, for tests
// that feed damaged files to the programs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: garbage_bytes <seed> <count>\n");
    return 2;
  }
  std::uint64_t state = std::strtoull(argv[1], nullptr, 10) * 0x9E3779B97F4A7C15ull + 1;
  long long count = std::strtoll(argv[2], nullptr, 10);
  for (long long i = 0; i < count; ++i) {
    // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    if (std::putchar(static_cast<int>((state * 0x2545F4914F6CDD1Dull) >> 56)) == EOF) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

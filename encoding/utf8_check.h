// Whether bytes are well-formed UTF-8, 32 at a time with AVX2: each byte is
// judged with the byte before it by three tables of 16 entries (the high
// and low nibble of the byte before, the high nibble of the byte), each
// entry a set of kinds of fault that the pair shows when all three tables
// hold it; and a continuation byte that a lead two or three bytes back
// calls for is one where the tables see a pair of continuation bytes. The
// callers compile these functions for AVX2 and reach them only on a
// processor that has it.
#ifndef HARVEL_ENCODING_UTF8_CHECK_H_
#define HARVEL_ENCODING_UTF8_CHECK_H_

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace harvel::encoding {

#if defined(__x86_64__)
namespace utf8_pairs {

constexpr std::uint8_t kTooShort = 1 << 0;    // a lead not followed by a continuation byte
constexpr std::uint8_t kTooLong = 1 << 1;     // a continuation byte after ASCII
constexpr std::uint8_t kOverlong3 = 1 << 2;   // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;    // F4 90..BF, F5..FF 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;   // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;   // C0, C1
constexpr std::uint8_t kTooLarge80 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;   // F0 80..8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;
constexpr std::uint8_t kAnyLow = kTooShort | kTooLong | kTwoContinuations;

// By the high nibble of the byte before.
inline constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge80 | kOverlong4};
// By the low nibble of the byte before.
inline constexpr std::uint8_t kFirstLow[16] = {
    kAnyLow | kOverlong3 | kOverlong2 | kOverlong4,
    kAnyLow | kOverlong2,
    kAnyLow,
    kAnyLow,
    kAnyLow | kTooLarge,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80 | kSurrogate,
    kAnyLow | kTooLarge | kTooLarge80,
    kAnyLow | kTooLarge | kTooLarge80};
// By the high nibble of the byte.
inline constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge80 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};

}  // namespace utf8_pairs

// The tables and constants of the check, made once for a run of chunks
// and hidden from the compiler, which would otherwise make them anew in
// each branch that checks a chunk.
struct Utf8Tables {
  __m256i firstHigh, firstLow, secondHigh, nibble, third, fourth, top;

  [[gnu::target("avx2")]] static __m256i table(const std::uint8_t* sixteen) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
  }
  [[gnu::target("avx2")]] Utf8Tables()
      : firstHigh(table(utf8_pairs::kFirstHigh)), firstLow(table(utf8_pairs::kFirstLow)),
        secondHigh(table(utf8_pairs::kSecondHigh)), nibble(_mm256_set1_epi8(0x0F)),
        third(_mm256_set1_epi8(static_cast<char>(0xE0 - 0x80))),
        fourth(_mm256_set1_epi8(static_cast<char>(0xF0 - 0x80))), top(_mm256_set1_epi8(static_cast<char>(0x80))) {
    asm("" : "+x"(firstHigh), "+x"(firstLow), "+x"(secondHigh), "+x"(nibble), "+x"(third), "+x"(fourth), "+x"(top));
  }
};

// The bytes kBack places before each of `bytes`, `joined` being the high
// half of the 32 bytes before them and the low half of `bytes`.
template <int kBack>
[[gnu::target("avx2")]] inline __m256i bytesBack(__m256i bytes, __m256i joined) {
  return _mm256_alignr_epi8(bytes, joined, 16 - kBack);
}

// Non-zero bytes where the 32 `bytes`, after the 32 `before`, break a
// character: a byte no character may hold there, or one missing.
[[gnu::target("avx2")]] inline __m256i utf8Breaks(const Utf8Tables& tables, __m256i bytes, __m256i before) {
  // The high half of `before` and the low half of `bytes`.
  const __m256i joined = _mm256_permute2x128_si256(before, bytes, 0x21);
  const __m256i back1 = bytesBack<1>(bytes, joined);
  const __m256i pairs = _mm256_and_si256(
      _mm256_and_si256(
          _mm256_shuffle_epi8(tables.firstHigh, _mm256_and_si256(_mm256_srli_epi16(back1, 4), tables.nibble)),
          _mm256_shuffle_epi8(tables.firstLow, _mm256_and_si256(back1, tables.nibble))),
      _mm256_shuffle_epi8(tables.secondHigh, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), tables.nibble)));
  // The top bit where a lead two bytes back (E0 on) or three (F0 on)
  // calls for a continuation byte.
  const __m256i called = _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(bytesBack<2>(bytes, joined), tables.third),
                                                          _mm256_subs_epu8(bytesBack<3>(bytes, joined), tables.fourth)),
                                          tables.top);
  return _mm256_xor_si256(called, pairs);
}
#endif

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_UTF8_CHECK_H_

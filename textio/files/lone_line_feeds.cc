#include "textio/files/lone_line_feeds.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace harvel {

namespace {

constexpr char kLf = 10;
constexpr char kCr = 13;
constexpr char kDataEnd = 26;

// Copies bytes [step.taken, upTo) of `in` as they are, as far as the room
// goes.
void copyAsTheyAre(const char* in, std::size_t upTo, char* out, std::size_t room, LoneLineFeedStep* step) {
  const std::size_t count = std::min(upTo - step->taken, room - step->given);
  std::memcpy(out + step->given, in + step->taken, count);
  step->taken += count;
  step->given += count;
}

// The first lone LF in bytes [from, size), or with `atDataEnd` the first
// byte 26 if it comes before; the byte before `from` read from the piece.
// One byte at a time between LFs.
template <bool atDataEnd>
std::size_t firstStopPortable(const char* in, std::size_t from, std::size_t size) {
  std::size_t limit = size;
  if constexpr (atDataEnd) {
    const void* dataEnd = std::memchr(in + from, kDataEnd, size - from);
    if (dataEnd != nullptr) limit = static_cast<std::size_t>(static_cast<const char*>(dataEnd) - in);
  }
  for (std::size_t at = from; at < limit;) {
    const void* lf = std::memchr(in + at, kLf, limit - at);
    if (lf == nullptr) break;
    const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(lf) - in);
    if (in[offset - 1] != kCr) return offset;
    at = offset + 1;
  }
  return limit;
}

#if defined(__x86_64__)
// The bytes of the chunk at `at` that stop the pass: an LF whose byte before
// (read from at - 1) is no CR, and with `atDataEnd` a byte 26.
template <bool atDataEnd>
[[gnu::target("avx2")]] inline __m256i stopsIn(const char* at) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  const __m256i lone = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8(kCr)),
                                           _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kLf)));
  if constexpr (!atDataEnd) return lone;
  return _mm256_or_si256(lone, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kDataEnd)));
}

template <bool atDataEnd>
[[gnu::target("avx2")]] std::size_t firstStopAvx2(const char* in, std::size_t from, std::size_t size) {
  std::size_t at = from;
  for (; at + 64 <= size; at += 64) {
    const __m256i low = stopsIn<atDataEnd>(in + at);
    const __m256i high = stopsIn<atDataEnd>(in + at + 32);
    const __m256i either = _mm256_or_si256(low, high);
    if (!_mm256_testz_si256(either, either)) {
      const std::uint64_t stops = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                                  std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
      return at + static_cast<std::size_t>(__builtin_ctzll(stops));
    }
  }
  for (; at + 32 <= size; at += 32) {
    const unsigned stops = static_cast<unsigned>(_mm256_movemask_epi8(stopsIn<atDataEnd>(in + at)));
    if (stops != 0) return at + static_cast<std::size_t>(__builtin_ctz(stops));
  }
  return at == size ? size : firstStopPortable<atDataEnd>(in, at, size);
}
#endif

template <bool atDataEnd>
std::size_t firstStop(std::string_view piece, bool afterCr) {
  const char* in = piece.data();
  const std::size_t size = piece.size();
  if (size == 0) return 0;
  // The first byte's byte before is the carry's, not the piece's.
  if ((atDataEnd && in[0] == kDataEnd) || (in[0] == kLf && !afterCr)) return 0;
#if defined(__x86_64__)
  static const bool vectors = __builtin_cpu_supports("avx2");
  if (vectors) return firstStopAvx2<atDataEnd>(in, 1, size);
#endif
  return firstStopPortable<atDataEnd>(in, 1, size);
}

}  // namespace

std::size_t firstLoneLineFeedOrDataEnd(std::string_view piece, bool afterCr) {
  return firstStop<true>(piece, afterCr);
}

std::size_t firstLoneLineFeed(std::string_view piece, bool afterCr) { return firstStop<false>(piece, afterCr); }

LoneLineFeedStep showLoneLineFeeds(std::string_view piece, char* out, std::size_t room,
                                   LoneLineFeedCarry* carry) {
  LoneLineFeedStep step;
  const char* in = piece.data();
  const std::size_t size = piece.size();
  if (carry->pastDataEnd) {
    copyAsTheyAre(in, size, out, room, &step);
    return step;
  }
  if (carry->lineFeedOwed) {
    if (size == 0 || room == 0) return step;
    out[step.given++] = kLf;
    step.taken = 1;
    carry->lineFeedOwed = false;
    carry->afterCr = false;
  }
  // Line ends are shown up to the data end, if it is in the piece. No more
  // bytes are taken than the room holds, so none further are looked at: a
  // piece shown into a small room a call at a time is searched once.
  const std::size_t reach = std::min(size - step.taken, room - step.given);
  const void* dataEnd = std::memchr(in + step.taken, kDataEnd, reach);
  const std::size_t shown = dataEnd != nullptr ? static_cast<std::size_t>(static_cast<const char*>(dataEnd) - in) : size;
  // While the room holds twice what is left to show, a lone LF always fits
  // whole: the bytes go out in runs between lone LFs, an LF after a CR
  // (a CR LF file) costing no more than the search that finds it.
  const std::size_t sure = std::min(shown - step.taken, (room - step.given) / 2);
  if (sure > 0) {
    const char* run = in + step.taken;
    const char* end = run + sure;
    char* to = out + step.given;
    bool afterCr = carry->afterCr;
    for (const char* at = run; at < end;) {
      const char* lf = static_cast<const char*>(std::memchr(at, kLf, static_cast<std::size_t>(end - at)));
      if (lf == nullptr) break;
      if (!(lf == in + step.taken ? afterCr : lf[-1] == kCr)) {
        const std::size_t plain = static_cast<std::size_t>(lf - run);
        std::memcpy(to, run, plain);
        to += plain;
        *to++ = kCr;
        run = lf;  // the LF goes out with the next run
        ++step.loneLineFeeds;
      }
      at = lf + 1;
    }
    const std::size_t rest = static_cast<std::size_t>(end - run);
    std::memcpy(to, run, rest);
    to += rest;
    carry->afterCr = end[-1] == kCr;
    step.taken += sure;
    step.given = static_cast<std::size_t>(to - out);
  }
  // The last bytes, where the room may end inside a lone LF.
  while (step.taken < shown && step.given < room) {
    // The bytes before the next LF go out as they are, in one copy.
    const char* from = in + step.taken;
    const std::size_t span = std::min(shown - step.taken, room - step.given);
    const void* lf = std::memchr(from, kLf, span);
    if (lf != static_cast<const void*>(from)) {
      const std::size_t plain = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : span;
      std::memcpy(out + step.given, from, plain);
      carry->afterCr = from[plain - 1] == kCr;
      step.taken += plain;
      step.given += plain;
      continue;
    }
    if (!carry->afterCr) {
      ++step.loneLineFeeds;
      out[step.given++] = kCr;
      if (step.given == room) {
        carry->lineFeedOwed = true;
        return step;
      }
    }
    out[step.given++] = kLf;
    ++step.taken;
    carry->afterCr = false;
  }
  if (dataEnd != nullptr && step.taken == shown && step.given < room) {
    carry->pastDataEnd = true;
    copyAsTheyAre(in, size, out, room, &step);
  }
  return step;
}

}  // namespace harvel

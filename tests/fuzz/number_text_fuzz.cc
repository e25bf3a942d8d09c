// Number texts and their narrowing: any bytes give a finite number, never a
// fault, and the narrowings keep their rounding promises.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "invariant.h"
#include "textio/files/failure_codes.h"
#include "textio/files/number_text.h"

using harvel::Number;
using harvel::fuzz::require;

namespace {

std::string upperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A sign and 1 to 18 decimal digits, nothing else: its value is known exactly.
bool plainWholeNumber(std::string_view text, long long* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || text.size() - i > 18) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = negative ? -v : v;
  return true;
}

void checkInt16(Number value) {
  std::int16_t narrowed = 0;
  harvel::Status status = harvel::narrowToInt16(value, &narrowed);
  // Halves go to the even neighbour: -32768.5 still fits, 32767.5 does not.
  const bool fits = value >= -32768.5L && value < 32767.5L;
  require(status.ok() == fits, "narrowToInt16 fails exactly outside -32768.5 .. 32767.5");
  if (!status.ok()) {
    require(status.is(harvel::code::kOverflow), "narrowToInt16 fails with 6");
    return;
  }
  const Number distance = std::fabs(static_cast<Number>(narrowed) - value);
  require(distance <= 0.5L, "narrowToInt16 rounds to a nearest integer");
  if (distance == 0.5L) require(narrowed % 2 == 0, "narrowToInt16 takes halves to even");
}

void checkFloat32(Number value) {
  float narrowed = 0;
  harvel::Status status = harvel::narrowToFloat32(value, &narrowed);
  // Beyond the midpoint between the largest float and 2^128 the nearest
  // float would be infinity.
  const Number limit = (static_cast<Number>(FLT_MAX) + std::ldexp(1.0L, 128)) / 2;
  require(status.ok() == (std::fabs(value) < limit),
          "narrowToFloat32 fails exactly where the nearest float is infinite");
  if (!status.ok()) {
    require(status.is(harvel::code::kOverflow), "narrowToFloat32 fails with 6");
    return;
  }
  require(std::isfinite(narrowed), "narrowToFloat32 gives a finite float");
  // No float lies nearer to the value than the one chosen.
  const Number error = std::fabs(static_cast<Number>(narrowed) - value);
  const float up = std::nextafter(narrowed, INFINITY);
  const float down = std::nextafter(narrowed, -INFINITY);
  if (std::isfinite(up)) require(error <= std::fabs(up - value), "narrowToFloat32 rounds to nearest");
  if (std::isfinite(down)) {
    require(error <= std::fabs(down - value), "narrowToFloat32 rounds to nearest");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Number value = harvel::numberFromText(text);
  require(std::isfinite(value), "numberFromText gives a finite number");

  if (!text.empty() && text[0] == '&') {
    require(value == std::floor(value) && value >= -32768 && value <= 32767,
            "a based number is a 16-bit whole number");
  }
  long long whole = 0;
  if (plainWholeNumber(text, &whole)) {
    require(value == static_cast<Number>(whole), "a plain whole number keeps its exact value");
  }
  // Letters that matter (E, D, H, B, O, Q, hex digits) count in either case.
  require(harvel::numberFromText(upperCased(text)) == value, "letter case changes nothing");
  // The number ends at the first byte that cannot go on; what follows is ignored.
  require(harvel::numberFromText(std::string(text) + "#") == value,
          "a byte that ends every number changes nothing");

  checkInt16(value);
  checkFloat32(value);
  // The narrowings must hold for values no text gives as well (huge, tiny,
  // halves), so the raw bytes are read as a number too.
  if (size >= sizeof(double) + 1) {
    double raw;
    std::memcpy(&raw, data, sizeof raw);
    if (std::isfinite(raw)) {
      // Scaled by a power of two taken from the next byte, to reach the
      // float's limits and the halves near the 16-bit limits.
      const Number scaled = std::ldexp(static_cast<Number>(raw), static_cast<int>(data[8] % 64) - 32);
      checkInt16(scaled);
      checkFloat32(scaled);
      checkInt16(std::floor(scaled) + 0.5L);
    }
  }
  return 0;
}

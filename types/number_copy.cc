#include "types/number_copy.h"

namespace harvel::types {
namespace {

std::string withoutEndBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

namespace number_copy {

bool isMissing(const NumberCopy& copy, const char* text, std::size_t size) {
  for (const std::string& code : copy.missing) {
    if (code.size() == size && std::memcmp(code.data(), text, size) == 0) return true;
  }
  return false;
}

}  // namespace number_copy

NumberCopy planNumberCopy(const FieldType& type) {
  NumberCopy copy;
  copy.sign = type.sign;
  copy.places = type.decimals - type.scale;
  // A scale that adds zeros to the digits, and more places than a value
  // may have digits, are left to the full reading.
  copy.usable = (type.kind == ValueKind::kInteger || type.kind == ValueKind::kDecimal) &&
                type.storage == Storage::kDigits && type.decimals >= 0 && copy.places >= 0 &&
                copy.places <= kMostDigits;
  for (const std::string& code : type.missing) copy.missing.push_back(withoutEndBlanks(code));
  return copy;
}

bool copyNumber(const NumberCopy& copy, std::string_view text, std::string& out) {
  // An empty field (one past a short line) may have no bytes at all to
  // point at; the full reading takes it as missing.
  if (text.empty() || text.size() > kCopiedTextBytes) return false;
  char padded[kCopiedTextBytes] = {};
  std::memcpy(padded, text.data(), text.size());
  char made[kCopyRoom];
  const char* end = copyNumber(copy, padded, text.size(), made);
  if (end == nullptr) return false;
  out.append(made, static_cast<std::size_t>(end - made));
  return true;
}

bool readCopiedNumber(const NumberCopy& copy, std::string_view text, std::int64_t* number) {
  if (!copy.usable || text.empty() || text.size() > kCopiedTextBytes) return false;
  char held[kCopiedTextBytes] = {};
  std::memcpy(held, text.data(), text.size());
  FoundDigits found;
  if (!findDigits(copy, held, text.size(), &found)) return false;
  std::int64_t digits = 0;
  for (std::size_t i = found.start; i < found.to; ++i) digits = digits * 10 + (held[i] - '0');
  *number = found.negative ? -digits : digits;
  return true;
}

}  // namespace harvel::types

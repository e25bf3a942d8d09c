#include "layout/separator_use.h"

namespace harvel::layout {

namespace {

// Without a branch a byte, on arrays that cannot overlap, so the loop is
// vectorized, 32 bytes at a time where the processor has AVX2.
#if defined(__x86_64__)
[[gnu::target_clones("avx2", "default")]]
#endif
void markSeparators(const char* __restrict bytes, std::size_t size, char separator, std::uint8_t* __restrict seen) {
  for (std::size_t i = 0; i < size; ++i) seen[i] |= bytes[i] == separator;
}

}  // namespace

void SeparatorUse::add(int place, std::string_view text) {
  if (separator_ == 0) return;
  std::vector<std::uint8_t>& seen = seen_[static_cast<std::size_t>(place)];
  if (seen.size() < text.size()) seen.resize(text.size(), 0);
  markSeparators(text.data(), text.size(), separator_, seen.data());
}

std::vector<bool> SeparatorUse::columnsHolding(const Layout& layout) const {
  std::vector<bool> holding;
  for (const Column& column : layout.columns) {
    const std::vector<std::uint8_t>& seen = seen_[column.line - 1];
    bool holds = false;
    for (long i = column.start; i < column.start + column.length && i < static_cast<long>(seen.size()); ++i) {
      holds = holds || seen[i] != 0;
    }
    holding.push_back(holds);
  }
  return holding;
}

}  // namespace harvel::layout

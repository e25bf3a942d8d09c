#include "layout_table/layout_checks.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "extractor/field_definitions.h"
#include "layout_table/statement_words.h"

namespace harvel::layout {
namespace {

// The last byte a position of nine digits names.
constexpr long kLastByte = 999999999;

std::string bytes(const Column& column) {
  return "bytes " + std::to_string(column.start + 1) + " to " + std::to_string(column.start + column.length);
}

}  // namespace

Outcome placeColumn(Layout* layout, const std::string& name, long recordLine, long firstColumn, long width,
                    int sourceLine, Column** placed) {
  const std::string at = atLine(sourceLine);
  if (firstColumn < 1) return Outcome::failure(at + name + " starts at column " + std::to_string(firstColumn) + "; columns count from 1");
  if (width < 1) return Outcome::failure(at + name + " has a width of " + std::to_string(width));
  if (recordLine < 1 || recordLine > kMaxRecordLines) {
    return Outcome::failure(at + name + " is on line " + std::to_string(recordLine) + " of the record, beyond the " +
                            std::to_string(kMaxRecordLines) + " lines a record can have");
  }
  Column column;
  column.name = name;
  column.line = static_cast<int>(recordLine);
  column.start = firstColumn - 1;
  column.length = width;
  column.sourceLine = sourceLine;
  layout->columns.push_back(std::move(column));
  if (placed != nullptr) *placed = &layout->columns.back();
  return Outcome();
}

std::string unnamedColumn(std::size_t index) {
  std::string name(1, 'c');
  name += std::to_string(index + 1);
  return name;
}

Outcome finishLayout(Layout* layout) {
  if (layout->columns.empty()) return Outcome::failure("the layout names no columns");
  for (const Column& column : layout->columns) {
    layout->lines = std::max(layout->lines, column.line);
    // Widths laid end to end can reach past what any layout writes.
    if (column.start + column.length > kLastByte) {
      return Outcome::failure((column.sourceLine > 0 ? atLine(column.sourceLine) : "") + "column " + column.name +
                              " ends past byte " + std::to_string(kLastByte) + " of its line");
    }
  }
  if (layout->lines > kMaxRecordLines) {
    return Outcome::failure("the layout's record has " + std::to_string(layout->lines) + " lines, more than the " +
                            std::to_string(kMaxRecordLines) + " a record can have");
  }
  return checkNoOverlap(*layout);
}

Outcome checkNoOverlap(const Layout& layout) {
  std::vector<std::size_t> order(layout.columns.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Column& x = layout.columns[a];
    const Column& y = layout.columns[b];
    return x.line != y.line ? x.line < y.line : x.start < y.start;
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const Column& before = layout.columns[order[i - 1]];
    const Column& after = layout.columns[order[i]];
    if (before.line != after.line || before.start + before.length <= after.start) continue;
    const Column& later = before.sourceLine > after.sourceLine ? before : after;
    return Outcome::failure((later.sourceLine > 0 ? atLine(later.sourceLine) : "") + "columns " + before.name +
                            " (" + bytes(before) + ") and " + after.name + " (" + bytes(after) + ")" +
                            (layout.lines > 1 ? " of line " + std::to_string(after.line) : "") + " overlap");
  }
  return Outcome();
}

Outcome checkReadAsLines(const Layout& layout) {
  for (const Column& column : layout.columns) {
    const types::Storage storage = column.valueType.storage;
    if (storage == types::Storage::kDigits) continue;
    return Outcome::failure((column.sourceLine > 0 ? atLine(column.sourceLine) : "") +
                            storedInLinesWords(column.name, storage));
  }
  return Outcome();
}

std::string storedInLinesWords(const std::string& name, types::Storage storage) {
  return name + " is " + (storage == types::Storage::kPacked ? "packed decimal (COMP-3)" : "binary (COMP)") +
         ", whose bytes are kept whole only in records read by their length; the data here is read as lines of "
         "text, which makes such bytes blanks: harvel-batch --record-length N reads them from records of a fixed "
         "length, with a layout of one record";
}

}  // namespace harvel::layout

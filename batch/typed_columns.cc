/*
 * Writes column values as their types read them and keeps count of what was missing or invalid.
 * makeTypedColumns plans the writers once; a job then puts a TallyOnThisThread in place, and the
 * const writers find that job's tally through thread-local pointers. A value first tries the quick
 * number copy and falls back to writeRead, which reads it in full, writes it and records a missing
 * or invalid one. Without a tally in place the output is the same, but nothing is counted.
 */
#include "batch/typed_columns.h"

#include <algorithm>

#include "batch/jsonl_form.h"
#include "extractor/record_reader.h"
#include "layout_table/csv_value.h"
#include "textio/files/words.h"
#include "types/number_copy.h"
#include "types/typed_value.h"

namespace harvel::batch {
namespace {

// Both pointers are borrowed and are null outside the life of a TallyOnThisThread, so each use
// checks them.
thread_local ValueTally* tallyHere = nullptr;
thread_local const std::vector<std::string>* namesHere = nullptr;

// The bytes of a reject as they can stand on a line: a byte outside the
// printable ones as \xHH.
void appendShown(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so a \x on the line can only come from an escaped
    // byte. A line feed, byte 10, shows as \x0A and cannot break the line.
    if (byte >= 32 && byte < 127 && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

// The column's name, or cN for a value past the names.
std::string nameOfColumn(const std::vector<std::string>& names, std::size_t index) {
  if (index < names.size()) return names[index];
  std::string name = "c";
  name += std::to_string(index + 1);
  return name;
}

// The value of `column` is one more of the thread's job, the row of a
// reject among them.
void countWritten(std::size_t column) {
  ValueTally* tally = tallyHere;
  if (tally != nullptr && column < tally->written.size()) ++tally->written[column];
}

}  // namespace

long ValueTally::invalidValues() const {
  long total = 0;
  for (long count : invalid) total += count;
  return total;
}

// Indexes `missing` by the length of `invalid`, so the two must be equally long, as
// TallyOnThisThread makes them. Missing values are given only as a total, not by column.
std::string ValueTally::inWords(const std::vector<std::string>& names) const {
  long wrong = 0, absent = 0;
  std::string columns;
  for (std::size_t i = 0; i < invalid.size(); ++i) {
    wrong += invalid[i];
    absent += missing[i];
    if (invalid[i] == 0) continue;
    if (!columns.empty()) columns += ", ";
    columns += nameOfColumn(names, i) + " " + std::to_string(invalid[i]);
  }
  std::string words;
  if (wrong > 0) {
    words += "; " + plural(wrong, "value", "values") + " not of " + (wrong == 1 ? "its" : "their") + " type (" +
             columns + ")";
  }
  if (absent > 0) words += "; " + plural(absent, "value", "values") + " missing";
  return words;
}

// Clears whatever `tally` held. Both pointers are kept, not copied, so the tally and the names
// must outlive this object. They do not nest: the destructor sets null rather than an earlier
// tally.
TallyOnThisThread::TallyOnThisThread(ValueTally* tally, std::size_t columns, const std::vector<std::string>* names) {
  *tally = ValueTally();
  tally->written.assign(columns, 0);
  tally->missing.assign(columns, 0);
  tally->invalid.assign(columns, 0);
  tallyHere = tally;
  namesHere = names;
}

TallyOnThisThread::~TallyOnThisThread() {
  tallyHere = nullptr;
  namesHere = nullptr;
}

// The copy is planned from type_, not from the parameter, which has been moved from by then; type_
// must therefore stay declared before copy_.
TypedValueWriter::TypedValueWriter(types::FieldType type, std::size_t column, bool json)
    : type_(std::move(type)), copy_(types::planNumberCopy(type_)), column_(column), json_(json) {}

// Gives the start of the whole array of counts, not this column's own; countIndex() is the place
// in it.
long* TypedValueWriter::valueCounts() const {
  ValueTally* tally = tallyHere;
  return tally != nullptr && column_ < tally->written.size() ? tally->written.data() : nullptr;
}

void TypedValueWriter::write(std::string_view text, std::string& out) const {
  // Counted before the value is read, because writeRead takes the new count as the row number of a
  // reject.
  countWritten(column_);
  if (copy_.usable && types::copyNumber(copy_, text, out)) return;
  writeRead(text, out);
}

char* TypedValueWriter::writeAt(const char* text, std::size_t size, char* out) const {
  static_assert(types::kCopiedTextBytes <= kTextChunk, "a copy reads no further than a text's chunk");
  // Counts only after the copy has succeeded; counting earlier would count a value twice when it
  // falls through to write.
  if (char* end = types::copyNumber(copy_, text, size, out)) {
    countWritten(column_);
    return end;
  }
  // Through write, which counts the value.
  return ColumnValueWriter::writeAt(text, size, out);
}

void TypedValueWriter::writeRead(std::string_view text, std::string& out) const {
  const types::Value value = types::readValue(type_, text);
  if (value.state == types::ValueState::kValue && type_.kind == types::ValueKind::kText) {
    // A text that is none of its missing codes, by the form's own rule.
    if (!json_) return layout::appendCsvValue(text, out);
    out += '"';
    appendJsonEscaped(text, out);
    out += '"';
    return;
  }
  if (value.state == types::ValueState::kValue) {
    const bool quoted = json_ && (type_.kind == types::ValueKind::kDate || type_.kind == types::ValueKind::kTime);
    if (quoted) out += '"';
    types::appendValueText(type_.kind, value, out);
    if (quoted) out += '"';
    return;
  }
  // In CSV nothing is appended here, which leaves the cell empty.
  if (json_) out += "null";
  ValueTally* tally = tallyHere;
  if (tally == nullptr || column_ >= tally->written.size()) return;
  if (value.state == types::ValueState::kMissing) {
    ++tally->missing[column_];
    return;
  }
  // The count already includes this value, so an invalid value in the third row is reported as row
  // 3.
  ++tally->invalid[column_];
  std::string& line = tally->rejects;
  line += "row " + std::to_string(tally->written[column_]) + ", column ";
  line += namesHere != nullptr ? nameOfColumn(*namesHere, column_) : nameOfColumn({}, column_);
  line += ": '";
  appendShown(text, line);
  line += "' ";
  line += value.problem;
  line += "\r\n";
}

// An upper bound on the bytes one value can take. For a text of 3 bytes it is 6 * 3 + 2 = 20 in
// JSON and 2 * 3 + 2 = 8 in CSV; an empty text gives 2, raised to 4 to leave room for null.
std::size_t TypedValueWriter::mostBytes(std::size_t size) const {
  // A text quoted with each byte doubled, or escaped in JSON; or null.
  if (type_.kind == types::ValueKind::kText) return std::max<std::size_t>((json_ ? 6 : 2) * size + 2, 4);
  // The longest value, or what a copy may store, whichever is more.
  return std::max({size, types::kLongestValueText + 2, types::kCopyRoom});
}

bool writtenByType(const types::FieldType& type) {
  return type.kind != types::ValueKind::kText || !type.missing.empty();
}

// byColumn has an entry for each column, while `writers` owns only those that exist: a plain text
// column followed by an integer one gives {null, writers[0]}, and that writer still counts under
// column 1. The raw pointers stay good as `writers` grows, since each writer is allocated on its
// own.
TypedColumns makeTypedColumns(const std::vector<types::FieldType>& types, bool json) {
  TypedColumns columns;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (!writtenByType(types[i])) {
      columns.byColumn.push_back(nullptr);
      continue;
    }
    columns.writers.push_back(std::make_unique<TypedValueWriter>(types[i], i, json));
    columns.byColumn.push_back(columns.writers.back().get());
  }
  return columns;
}

}  // namespace harvel::batch

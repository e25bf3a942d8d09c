#include "record_types/record_sorter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "extractor/record_reader.h"

namespace harvel::record_types {
namespace {

// The field's bytes of `line`, as many as it holds.
std::string_view fieldOf(const FieldAttributes& field, std::string_view line) {
  if (static_cast<std::size_t>(field.start) >= line.size()) return {};
  return line.substr(field.start, field.length);
}

// `kept` made `text`: when its length stays, as a field's mostly does from
// line to line, the bytes are copied over in place.
void keep(std::string& kept, std::string_view text) {
  if (kept.size() != text.size()) kept.resize(text.size());
  if (!text.empty()) std::memcpy(kept.data(), text.data(), text.size());
}

// Whether every byte is one the output keeps (32 to 126), eight bytes at a
// time: a byte below 32 or above 126 sets its high bit in `outside`.
bool allPrintable(std::string_view line) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  std::uint64_t outside = 0;
  for (; i + 8 <= line.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + i, 8);
    outside |= ((word - kOnes * 32) | (word + kOnes * (127 - 126)) | word) & kHigh;
  }
  if (outside != 0) return false;
  for (; i < line.size(); ++i) {
    if (static_cast<unsigned char>(static_cast<unsigned char>(line[i]) - 32) > 94) return false;
  }
  return true;
}

}  // namespace

RecordSorter::Choice RecordSorter::choiceOf(const RecordType& type, int index) {
  Choice choice;
  choice.type = index;
  for (const LineTest& test : type.tests) {
    const bool onLine = test.parentField.empty();
    if (!onLine || (test.kind != LineTest::Kind::kEquals && test.kind != LineTest::Kind::kPrefix)) continue;
    choice.at = test.kind == LineTest::Kind::kPrefix ? 0 : test.start;
    bool oneByte = true;
    for (const std::string& value : test.values) {
      choice.firstBytes[static_cast<unsigned char>(value[0])] = true;
      oneByte &= value.size() == 1;
    }
    choice.byteTells = oneByte && type.tests.size() == 1 && type.continuesIndex < 0;
    break;
  }
  return choice;
}

RecordSorter::RecordSorter(const FileLayout& layout, RecordSink& sink, bool countOverlaps)
    : layout_(layout), sink_(sink), skipper_(layout.skips), latest_(layout.types.size()),
      whole_(layout.types.size(), false), needed_(layout.types.size()), continued_(layout.types.size(), false) {
  counts_.records.assign(layout.types.size(), 0);
  counts_.skipped.assign(layout.skips.size(), 0);
  countOverlaps_ = countOverlaps;
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    const RecordType& type = layout.types[i];
    if (type.continuesIndex >= 0) whole_[type.continuesIndex] = continued_[type.continuesIndex] = true;
    if (type.lines > 1) whole_[i] = true;
    if (type.parentIndex >= 0) {
      std::vector<int>& needed = needed_[type.parentIndex];
      for (const RowColumn& column : type.columns) {
        if (column.carriedFrom >= 0) needed.push_back(column.carriedFrom);
      }
      for (const LineTest& test : type.tests) {
        if (test.parentValue >= 0) needed.push_back(test.parentValue);
      }
    }
    latest_[i].values.resize(type.columns.size());
    if (!type.tests.empty()) order_.push_back(choiceOf(type, static_cast<int>(i)));
  }
  // The default type, a type without tests, is tried last.
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    if (layout.types[i].tests.empty()) order_.push_back(choiceOf(layout.types[i], static_cast<int>(i)));
  }
  // A column two children carry is kept once.
  for (std::vector<int>& needed : needed_) {
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
  }
  planFirstChoices();
  linesTaken_.assign(layout.types.size(), false);
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    linesTaken_[i] = !whole_[i] && layout.types[i].continuesIndex < 0 && sink.takesLines(static_cast<int>(i));
  }
  planByteTypes();
}

void RecordSorter::planByteTypes() {
  byByte_ = firstAt_ >= 0 && layout_.skips.empty() && !countOverlaps_;
  for (std::size_t i = 0; i < layout_.types.size(); ++i) {
    byByte_ &= linesTaken_[i];
    parentOf_.push_back(layout_.types[i].parentIndex);
    keeps_.push_back(!needed_[i].empty());
  }
  kept_.resize(layout_.types.size());
  for (std::size_t i = 0; i < layout_.types.size(); ++i) {
    const RecordType& type = layout_.types[i];
    const std::size_t carried = type.carry.size();
    for (int column : needed_[i]) {
      Kept kept;
      kept.column = column;
      const auto at = static_cast<std::size_t>(column);
      if (at >= carried) {
        kept.start = static_cast<std::size_t>(type.fields[at - carried].start);
        kept.length = static_cast<std::size_t>(type.fields[at - carried].length);
      } else {
        kept.carriedFrom = type.columns[at].carriedFrom;
      }
      kept_[i].push_back(kept);
    }
  }
  for (int byte = 0; byte < 256; ++byte) {
    const std::size_t i = firstChoice_[byte];
    byteType_[byte] = static_cast<std::int16_t>(i < order_.size() && order_[i].byteTells ? order_[i].type : -1);
  }
}

void RecordSorter::planFirstChoices() {
  firstAt_ = -1;
  if (order_.size() >= UINT16_MAX) return;
  long at = -1;
  for (const Choice& choice : order_) {
    if (choice.at < 0) continue;
    if (at >= 0 && choice.at != at) return;
    at = choice.at;
  }
  if (at < 0) return;
  // A choice told by the byte at `at` takes no line whose byte there is not
  // one of its first bytes, nor one too short to have it.
  for (int byte = 0; byte < 256; ++byte) {
    std::size_t i = 0;
    while (i < order_.size() && order_[i].at == at && !order_[i].firstBytes[byte]) ++i;
    firstChoice_[byte] = static_cast<std::uint16_t>(i);
  }
  std::size_t i = 0;
  while (i < order_.size() && order_[i].at == at) ++i;
  firstOfShort_ = static_cast<std::uint16_t>(i);
  firstAt_ = at;
}

bool RecordSorter::takes(const Choice& choice, std::string_view line) const {
  if (choice.at >= 0) {
    if (static_cast<std::size_t>(choice.at) >= line.size() ||
        !choice.firstBytes[static_cast<unsigned char>(line[choice.at])]) {
      return false;
    }
    if (choice.byteTells) return true;
  }
  const RecordType& type = layout_.types[choice.type];
  if (type.continuesIndex >= 0 && type.continuesIndex != open_) return false;
  const std::vector<std::string>* parent = nullptr;
  if (type.parentIndex >= 0 && latest_[type.parentIndex].seen) parent = &latest_[type.parentIndex].values;
  return passesAll(type.tests, line, parent);
}

int RecordSorter::chooseType(std::string_view line) const {
  std::size_t i = 0;
  if (firstAt_ >= 0) {
    i = static_cast<std::size_t>(firstAt_) < line.size() ? firstChoice_[static_cast<unsigned char>(line[firstAt_])]
                                                         : firstOfShort_;
    // Mostly the byte alone tells.
    if (i < order_.size() && order_[i].byteTells && static_cast<std::size_t>(firstAt_) < line.size()) {
      return order_[i].type;
    }
  }
  for (; i < order_.size(); ++i) {
    if (takes(order_[i], line)) return order_[i].type;
  }
  return -1;
}

void RecordSorter::countOverlaps(int chosen, std::string_view line) {
  std::size_t i = 0;
  while (order_[i].type != chosen) ++i;
  for (++i; i < order_.size(); ++i) {
    // The default type takes every line: no overlap to tell.
    if (layout_.types[order_[i].type].tests.empty() || !takes(order_[i], line)) continue;
    auto& overlaps = counts_.overlaps;
    auto known = std::find_if(overlaps.begin(), overlaps.end(), [&](const SortCounts::Overlap& overlap) {
      return overlap.chosen == chosen && overlap.other == order_[i].type;
    });
    if (known == overlaps.end()) {
      overlaps.push_back({chosen, order_[i].type, 0, lineNumber_});
      known = overlaps.end() - 1;
    }
    ++known->lines;
  }
}

std::string_view RecordSorter::printable(std::string_view line, LineFacts* facts) {
  if (allPrintable(line)) {
    facts->printable = true;
    return line;
  }
  cleaned_.resize(line.size() + kLinePadding);
  for (std::size_t i = 0; i < line.size(); ++i) cleaned_[i] = cleanedByte(line[i]);
  facts->printable = facts->padded = true;
  return std::string_view(cleaned_).substr(0, line.size());
}

void RecordSorter::cutLine(int type, int lineOfRecord, std::string_view line) {
  const RecordType& recordType = layout_.types[type];
  std::vector<std::string>& values = latest_[type].values;
  const std::size_t carried = recordType.carry.size();
  LineFacts facts;
  line = printable(line, &facts);
  for (std::size_t i = 0; i < recordType.fields.size(); ++i) {
    if (recordType.fields[i].line == lineOfRecord) values[carried + i].assign(fieldOf(recordType.fields[i], line));
  }
}

void RecordSorter::startRecord(int type, std::string_view line) {
  const RecordType& recordType = layout_.types[type];
  Latest& record = latest_[type];
  // Values a line of the record never reaches, and what continuations add,
  // start empty.
  for (std::string& value : record.values) value.clear();
  if (recordType.parentIndex >= 0 && latest_[recordType.parentIndex].seen) {
    const std::vector<std::string>& parent = latest_[recordType.parentIndex].values;
    for (std::size_t i = 0; i < recordType.carry.size(); ++i) {
      record.values[i] = parent[recordType.columns[i].carriedFrom];
    }
  }
  record.seen = true;
  recordLine_ = lineNumber_;
  record.version = ++versions_;
  cutLine(type, 1, line);
  open_ = type;
  linesLeft_ = recordType.lines - 1;
  nextLine_ = 2;
}

// A record of one line that no later line adds to: its values are views of
// the line and of its parent's kept values, or the sink cuts them itself.
Status RecordSorter::handOnAtOnce(int type, std::string_view line, LineFacts facts) {
  const RecordType& recordType = layout_.types[type];
  const Latest* parent = recordType.parentIndex >= 0 ? &latest_[recordType.parentIndex] : nullptr;
  if (!facts.printable) line = printable(line, &facts);
  ++counts_.records[type];
  recordLine_ = lineNumber_;
  if (linesTaken_[type]) {
    if (!facts.padded) {
      cleaned_.assign(line);
      cleaned_.resize(line.size() + kLinePadding);
      line = std::string_view(cleaned_).substr(0, line.size());
    }
    ParentRecord from;
    if (parent != nullptr && parent->seen) {
      from.values = &parent->values;
      from.version = parent->version;
    }
    HARVEL_RETURN_IF_FAILED(sink_.lineRow(type, line, from));
    keepNeeded(type, line);
  } else {
    row_.clear();
    for (std::size_t i = 0; i < recordType.carry.size(); ++i) {
      row_.push_back(parent->seen ? std::string_view(parent->values[recordType.columns[i].carriedFrom])
                                  : std::string_view());
    }
    for (const FieldAttributes& field : recordType.fields) row_.push_back(fieldOf(field, line));
    HARVEL_RETURN_IF_FAILED(sink_.row(type, row_));
    Latest& record = latest_[type];
    for (int column : needed_[type]) keep(record.values[column], row_[column]);
  }
  Latest& record = latest_[type];
  record.seen = true;
  record.version = ++versions_;
  return Status();
}

// Of a record handed on as its line, the values its children carry or test.
void RecordSorter::keepNeeded(int type, std::string_view line) {
  const int parent = parentOf_[type];
  std::vector<std::string>& values = latest_[type].values;
  for (const Kept& kept : kept_[type]) {
    std::string& value = values[kept.column];
    if (kept.carriedFrom < 0) {
      keep(value, kept.start < line.size() ? line.substr(kept.start, kept.length) : std::string_view());
    } else if (latest_[parent].seen) {
      value = latest_[parent].values[kept.carriedFrom];
    } else {
      value.clear();
    }
  }
}

void RecordSorter::addContinuation(int type, std::string_view line) {
  const RecordType& more = layout_.types[type];
  std::vector<std::string>& values = latest_[open_].values;
  LineFacts facts;
  line = printable(line, &facts);
  for (std::size_t i = 0; i < more.fields.size(); ++i) values[more.addsTo[i]] += fieldOf(more.fields[i], line);
  ++counts_.records[type];
}

Status RecordSorter::handOn() {
  if (open_ < 0) return Status();
  const int type = open_;
  open_ = -1;
  ++counts_.records[type];
  latest_[type].version = ++versions_;
  row_.assign(latest_[type].values.begin(), latest_[type].values.end());
  return sink_.row(type, row_);
}

// A line of a type told by one byte, printable and padded, handed on as it
// is: what handOnAtOnce does with a line the sink takes, less its checks.
Status RecordSorter::handOnLine(int type, std::string_view line) {
  ++counts_.records[type];
  recordLine_ = lineNumber_;
  ParentRecord from;
  const int parent = parentOf_[type];
  if (parent >= 0 && latest_[parent].seen) {
    from.values = &latest_[parent].values;
    from.version = latest_[parent].version;
  }
  HARVEL_RETURN_IF_FAILED(sink_.lineRow(type, line, from));
  if (keeps_[type]) keepNeeded(type, line);
  Latest& record = latest_[type];
  record.seen = true;
  record.version = ++versions_;
  return Status();
}

Status RecordSorter::feed(std::string_view line, LineFacts facts) {
  ++lineNumber_;
  if (byByte_ && facts.printable && facts.padded && static_cast<std::size_t>(firstAt_) < line.size()) {
    const int type = byteType_[static_cast<unsigned char>(line[firstAt_])];
    if (type >= 0) return handOnLine(type, line);
  }
  const int rule = layout_.skips.empty() ? -1 : skipper_.take(line);
  if (rule >= 0) {
    ++counts_.skipped[rule];
    return Status();
  }
  if (linesLeft_ > 0) {
    cutLine(open_, nextLine_++, line);
    --linesLeft_;
    return linesLeft_ > 0 || continued_[open_] ? Status() : handOn();
  }
  const int type = chooseType(line);
  if (countOverlaps_ && type >= 0) countOverlaps(type, line);
  if (type >= 0 && layout_.types[type].continuesIndex >= 0) {
    addContinuation(type, line);
    return Status();
  }
  if (open_ >= 0) HARVEL_RETURN_IF_FAILED(handOn());
  if (type < 0) {
    ++counts_.rejected;
    return sink_.reject(lineNumber_, line);
  }
  if (!whole_[type]) return handOnAtOnce(type, line, facts);
  startRecord(type, line);
  // A record that nothing can continue is handed on once it has its lines.
  return continued_[type] || linesLeft_ > 0 ? Status() : handOn();
}

Status RecordSorter::finish() {
  if (linesLeft_ > 0) {
    ++counts_.cutShort;
    linesLeft_ = 0;
  }
  return handOn();
}

}  // namespace harvel::record_types

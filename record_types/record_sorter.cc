#include "record_types/record_sorter.h"

#include "extractor/record_reader.h"

namespace harvel::record_types {
namespace {

// The field's bytes of `line`, as many as it holds, each made printable.
void cutInto(const FieldAttributes& field, std::string_view line, std::string& value) {
  value.clear();
  if (static_cast<std::size_t>(field.start) >= line.size()) return;
  const std::string_view bytes = line.substr(field.start, field.length);
  value.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) value[i] = cleanedByte(bytes[i]);
}

}  // namespace

RecordSorter::RecordSorter(const FileLayout& layout, RecordSink& sink)
    : layout_(layout), sink_(sink), skipper_(layout.skips), latest_(layout.types.size()),
      continued_(layout.types.size(), false) {
  counts_.records.assign(layout.types.size(), 0);
  counts_.skipped.assign(layout.skips.size(), 0);
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    latest_[i].values.resize(layout.types[i].columns.size());
    if (layout.types[i].continuesIndex >= 0) continued_[layout.types[i].continuesIndex] = true;
    if (!layout.types[i].tests.empty()) order_.push_back(static_cast<int>(i));
  }
  // The default type, a type without tests, is tried last.
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    if (layout.types[i].tests.empty()) order_.push_back(static_cast<int>(i));
  }
}

int RecordSorter::chooseType(std::string_view line) const {
  for (int index : order_) {
    const RecordType& type = layout_.types[index];
    if (type.continuesIndex >= 0 && type.continuesIndex != open_) continue;
    const std::vector<std::string>* parent = nullptr;
    if (type.parentIndex >= 0 && latest_[type.parentIndex].seen) parent = &latest_[type.parentIndex].values;
    if (passesAll(type.tests, line, parent)) return index;
  }
  return -1;
}

void RecordSorter::cutLine(int type, int lineOfRecord, std::string_view line) {
  const RecordType& recordType = layout_.types[type];
  std::vector<std::string>& values = latest_[type].values;
  const std::size_t carried = recordType.carry.size();
  for (std::size_t i = 0; i < recordType.fields.size(); ++i) {
    if (recordType.fields[i].line == lineOfRecord) cutInto(recordType.fields[i], line, values[carried + i]);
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
  cutLine(type, 1, line);
  open_ = type;
  linesLeft_ = recordType.lines - 1;
  nextLine_ = 2;
}

void RecordSorter::addContinuation(int type, std::string_view line) {
  const RecordType& more = layout_.types[type];
  std::vector<std::string>& values = latest_[open_].values;
  std::string piece;
  for (std::size_t i = 0; i < more.fields.size(); ++i) {
    cutInto(more.fields[i], line, piece);
    values[more.addsTo[i]] += piece;
  }
  ++counts_.records[type];
}

Status RecordSorter::handOn() {
  if (open_ < 0) return Status();
  const int type = open_;
  open_ = -1;
  ++counts_.records[type];
  return sink_.row(type, latest_[type].values);
}

Status RecordSorter::feed(std::string_view line) {
  ++lineNumber_;
  const int rule = skipper_.take(line);
  if (rule >= 0) {
    ++counts_.skipped[rule];
    return Status();
  }
  if (linesLeft_ > 0) {
    cutLine(open_, nextLine_++, line);
    --linesLeft_;
    return Status();
  }
  const int type = chooseType(line);
  if (type >= 0 && layout_.types[type].continuesIndex >= 0) {
    addContinuation(type, line);
    return Status();
  }
  HARVEL_RETURN_IF_FAILED(handOn());
  if (type < 0) {
    ++counts_.rejected;
    return sink_.reject(lineNumber_, line);
  }
  startRecord(type, line);
  // A record that nothing can continue is handed on at once.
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

#include "check/record_tally.h"

#include <algorithm>
#include <cstring>

#include "extractor/record_reader.h"
#include "textio/files/text_length.h"

namespace harvel::checker {
namespace {

constexpr long kPiece = kMaxTextLength;

// Where a field's text lies in its physical line: [from, to).
struct Span {
  int line = -1;  // of the record's physical lines; -1: none
  long from = 0, to = 0;
};

Span spanOf(const FieldSource& source, const std::vector<int>& readsOfLines) {
  Span span;
  long before = 0;  // lines as read of the physical lines before
  const long lineAsRead = source.textLine - 1;
  for (std::size_t j = 0; j < readsOfLines.size(); ++j) {
    if (lineAsRead < before + readsOfLines[j]) {
      const long piece = lineAsRead - before;
      span.line = static_cast<int>(j);
      span.from = piece * kPiece + source.textStart;
      span.to = piece * kPiece + std::min<long>(kPiece, long{source.textStart} + source.textWidth);
      return span;
    }
    before += readsOfLines[j];
  }
  return span;
}

// Whether the quotes of one line (in order) put one in the span.
bool holdsQuote(const std::vector<long>& quotes, const Span& span) {
  const auto first = std::lower_bound(quotes.begin(), quotes.end(), span.from);
  return first != quotes.end() && *first < span.to;
}

}  // namespace

std::size_t RecordTally::KeyHash::operator()(const Key& key) const {
  const std::uint64_t mixed = (static_cast<std::uint64_t>(key.line) * 0x9e3779b97f4a7c15u) ^
                              (static_cast<std::uint64_t>(key.quote) << 20) ^ static_cast<std::uint64_t>(key.before + 1);
  return static_cast<std::size_t>(mixed * 0xff51afd7ed558ccdu >> 17);
}

RecordTally::RecordTally(int linesOfRecord)
    : linesOfRecord_(linesOfRecord), lastQuotes_(static_cast<std::size_t>(linesOfRecord)) {}

void RecordTally::addQuotesOf(std::string_view text, int line, long record, std::vector<long>& quotes) {
  // Mostly there is none: one search tells.
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end) {
    const void* quote = std::memchr(at, '"', static_cast<std::size_t>(end - at));
    if (quote == nullptr) break;
    quotes.push_back(static_cast<const char*>(quote) - text.data());
    at = static_cast<const char*>(quote) + 1;
  }
  if (!quotes.empty() && held_) addQuotes(line, record, quotes);
}

void RecordTally::addQuotes(int line, long record, const std::vector<long>& quotes) {
  long before = -1;
  for (const long quote : quotes) {
    Seen& seen = pairs_[Key{line, quote, before}];
    if (seen.records++ == 0) seen.first = record;
    before = quote;
  }
  if (pairs_.size() > kMostPairs) {
    held_ = false;
    pairs_.clear();
  }
}

bool RecordTally::census(const FieldDefinitions& definitions, const std::vector<int>& readsOfLines,
                         std::uint64_t linesAsRead, RecordCensus* census) const {
  *census = RecordCensus();
  census->quotedTexts.assign(static_cast<std::size_t>(definitions.fieldCount), 0);
  census->firstQuotedRecord.assign(static_cast<std::size_t>(definitions.fieldCount), 0);
  if (!held_ || readsOfLines.size() != static_cast<std::size_t>(linesOfRecord_)) return false;
  const int lines = definitions.linesPerRecord;
  // The run reads nothing when a record has no lines.
  if (lines <= 0) return true;
  long perRecord = 0;
  for (const int reads : readsOfLines) perRecord += reads;
  if (perRecord != lines) return false;

  const long whole = lines_ / linesOfRecord_;
  const int partLines = static_cast<int>(lines_ % linesOfRecord_);  // physical lines of a last record cut short
  long partRead = 0;
  for (int j = 0; j < partLines; ++j) partRead += readsOfLines[static_cast<std::size_t>(j)];
  if (static_cast<std::uint64_t>(whole) * static_cast<std::uint64_t>(lines) + static_cast<std::uint64_t>(partRead) !=
      linesAsRead) {
    return false;
  }
  census->records = whole;
  census->linesRead = static_cast<std::uint64_t>(whole) * static_cast<std::uint64_t>(lines);
  bool partWritten = false;
  if (partRead > 0) {
    census->linesRead += static_cast<std::uint64_t>(partRead);
    if (outcomeAtDataEnd(definitions, static_cast<int>(partRead)) == RecordOutcome::kShort) {
      partWritten = true;
      census->records = whole + 1;
      census->lastIsShort = true;
      census->shortLines = static_cast<int>(partRead);
    } else {
      census->unwrittenLines = static_cast<int>(partRead);
    }
  }

  for (const TextField& field : textFields(definitions)) {
    if (field.source.textLine > kMaxRecordLines) continue;
    const Span span = spanOf(field.source, readsOfLines);
    if (span.line < 0 || span.from >= span.to) continue;
    long count = 0, first = 0;
    for (const auto& [key, seen] : pairs_) {
      if (key.line != span.line || key.quote < span.from || key.quote >= span.to || key.before >= span.from) continue;
      count += seen.records;
      if (first == 0 || seen.first < first) first = seen.first;
    }
    // A short last record shows the record before in the lines it lacks.
    // (A last record too short to be written holds no field's line: it
    // ends before the definitions' first line.)
    const std::vector<long>& last = lastQuotes_[static_cast<std::size_t>(span.line)];
    if (span.line >= partLines && partWritten && whole > 0 && holdsQuote(last, span)) {
      if (count++ == 0) first = whole + 1;
    }
    const std::size_t i = static_cast<std::size_t>(field.field);
    census->quotedTexts[i] = count;
    census->firstQuotedRecord[i] = first;
  }
  return true;
}

}  // namespace harvel::checker

// RecordTally: what the census of a file's records needs of its lines, taken
// while another reader reads them and before any definitions are known, so
// the file need not be read again for the census: how many lines as read
// there were, and where each line of a record holds double quotes. The lines
// are physical lines (the pieces of 255 bytes the run reads put back
// together), every physical line at one place of the record being read as
// the same number of pieces; a field's text is then a span of one of them.
//
// A quote is kept with the quote before it on its line: a record holds a
// quote in a field's span just when one of its quotes lies in the span and
// the quote before it lies before the span, and that quote is the record's
// first in the span, so each record is counted once a field.
#ifndef HARVEL_CHECK_RECORD_TALLY_H_
#define HARVEL_CHECK_RECORD_TALLY_H_

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/record_pass.h"
#include "extractor/field_definitions.h"

namespace harvel::checker {

class RecordTally {
 public:
  // Records of `linesOfRecord` physical lines.
  explicit RecordTally(int linesOfRecord);

  // The next physical line of the file, cleaned as the run cleans it;
  // `holdsQuotes` false for a caller that knows it holds none.
  void addLine(std::string_view text, bool holdsQuotes = true) {
    const int line = place_;
    const long record = record_;
    ++lines_;
    if (++place_ == linesOfRecord_) {
      place_ = 0;
      ++record_;
    }
    std::vector<long>& quotes = lastQuotes_[static_cast<std::size_t>(line)];
    quotes.clear();
    if (holdsQuotes) addQuotesOf(text, line, record, quotes);
  }
  // More pairs of quotes than this are not kept: the census is then read
  // from the file after all (held() is false).
  static constexpr std::size_t kMostPairs = 1 << 16;
  bool held() const { return held_; }

  // The census the run's record loop would give over the same lines, for
  // `definitions` whose record is the physical lines read as
  // `readsOfLines` (by the record's physical line) lines each, the file
  // having been read as `linesAsRead` lines in all; without the preview.
  // False when the definitions' record is not those lines, the lines read
  // are not those the lines taken make, or the tally was not held.
  bool census(const FieldDefinitions& definitions, const std::vector<int>& readsOfLines, std::uint64_t linesAsRead,
              RecordCensus* census) const;

 private:
  struct Key {
    int line;     // of the record, from 0
    long quote;   // where, in the physical line, from 0
    long before;  // the quote before it on the line, -1 for none
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Seen {
    long records = 0;
    long first = 0;  // record, from 1
  };
  // Finds the quotes of `text`, the line at `line` of `record`.
  void addQuotesOf(std::string_view text, int line, long record, std::vector<long>& quotes);
  void addQuotes(int line, long record, const std::vector<long>& quotes);

  int linesOfRecord_;
  long lines_ = 0;  // physical lines taken
  int place_ = 0;   // of the next line in its record, from 0
  long record_ = 1; // of the next line, from 1
  bool held_ = true;
  std::unordered_map<Key, Seen, KeyHash> pairs_;
  // The quotes of the last line taken at each place of the record: a short
  // last record shows the record before in the lines it lacks.
  std::vector<std::vector<long>> lastQuotes_;
  std::vector<long> quotes_;  // scratch
};

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_RECORD_TALLY_H_

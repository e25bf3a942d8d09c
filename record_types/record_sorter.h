// The lines of a data file sorted into the records of its types: each line
// that no skip rule takes starts a record of the first type whose tests it
// passes, is the next line of a record of several lines, or continues the
// record before it; a line nothing takes is a reject. A record's row holds
// the values its type carries from the latest record of its parent, then its
// own fields, then what continuation lines add; it is handed on once no
// further line can add to it.
//
// A record of a type that has continuations or several lines is kept whole
// until it is handed on; any other is handed on at once as views of its
// line, and of a parent's record only the values its children carry or test
// are kept. The memory is the same for a
// file of any length.
#ifndef HARVEL_RECORD_TYPES_RECORD_SORTER_H_
#define HARVEL_RECORD_TYPES_RECORD_SORTER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record_types/file_layout.h"
#include "record_types/line_skipper.h"
#include "textio/files/status.h"

namespace harvel::record_types {

// The bytes past a line's end that may be read when the line is handed
// on as it is (RecordSink::lineRow).
inline constexpr std::size_t kLinePadding = 32;

// The latest record of a type's parent, as a record of one line is handed
// on with it: its values (none when no record of the parent came yet), and
// a number that is another one whenever the parent's record is.
struct ParentRecord {
  const std::vector<std::string>* values = nullptr;
  std::uint64_t version = 0;
};

// Where the sorted lines go.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // A finished record of `type`: one value for each of its columns, each
  // byte outside 32 to 126 made a blank. The views last until the call
  // returns.
  virtual Status row(int type, const std::vector<std::string_view>& values) = 0;
  // A line no type and no rule takes, as it was read, with its line number
  // (from 1).
  virtual Status reject(long lineNumber, std::string_view line) = 0;

  // Whether the records of `type` that are one line no later line adds to
  // are handed on as their line (lineRow) rather than as values (row).
  // Asked once, when the sorter is made.
  virtual bool takesLines(int /*type*/) const { return false; }
  // Such a record: its line, every byte 32 to 126 and kLinePadding bytes
  // past its end readable, from which the sink cuts the type's fields, and
  // its parent's latest record, from which it takes the carried values (the
  // type's columns say which). Only called for the types takesLines names.
  virtual Status lineRow(int /*type*/, std::string_view /*line*/, ParentRecord /*parent*/) { return Status(); }
};

// What the feeder of a line knows of it.
struct LineFacts {
  bool printable = false;  // every byte is 32 to 126
  bool padded = false;     // kLinePadding bytes past its end may be read
};

struct SortCounts {
  std::vector<long> records;  // by type
  std::vector<long> skipped;  // by skip rule
  long rejected = 0;
  long cutShort = 0;  // records of several lines that the data ended inside
  // With overlaps counted: the lines a later type's tests take too, by the
  // type chosen and the later one, with the first such line.
  struct Overlap {
    int chosen = 0;
    int other = 0;
    long lines = 0;
    long firstLine = 0;
  };
  std::vector<Overlap> overlaps;
};

class RecordSorter {
 public:
  // `countOverlaps`: try the later types too on every line that starts a
  // record, to tell the lines two types take (for harvel-check).
  RecordSorter(const FileLayout& layout, RecordSink& sink, bool countOverlaps = false);

  // The next line of the data, without its line end.
  Status feed(std::string_view line, LineFacts facts = {});
  // The end of the data: a record still open is handed on.
  Status finish();

  const SortCounts& counts() const { return counts_; }
  // The data's line (from 1) the record being handed on starts on, while
  // the sink has it.
  long recordLine() const { return recordLine_; }

 private:
  // A type to try, with a byte its lines must hold at `at` when one of its
  // tests says so (-1 when none does): most lines are told from most types
  // by that byte alone.
  struct Choice {
    int type = 0;
    long at = -1;
    std::array<bool, 256> firstBytes{};
    // That byte alone tells: the type's one test is that one byte.
    bool byteTells = false;
  };
  struct Latest {
    std::vector<std::string> values;  // for a kept type
    bool seen = false;
    std::uint64_t version = 0;
  };

  static Choice choiceOf(const RecordType& type, int index);
  void planFirstChoices();
  int chooseType(std::string_view line) const;
  bool takes(const Choice& choice, std::string_view line) const;
  void countOverlaps(int chosen, std::string_view line);
  std::string_view printable(std::string_view line, LineFacts* facts);
  void cutLine(int type, int lineOfRecord, std::string_view line);
  void startRecord(int type, std::string_view line);
  Status handOnAtOnce(int type, std::string_view line, LineFacts facts);
  void planByteTypes();
  Status handOnLine(int type, std::string_view line);
  void keepNeeded(int type, std::string_view line);
  void addContinuation(int type, std::string_view line);
  Status handOn();

  const FileLayout& layout_;
  RecordSink& sink_;
  LineSkipper skipper_;
  std::vector<Latest> latest_;  // by type
  std::vector<Choice> order_;   // the types in the order they are tried
  // When every type told by a byte is told by the byte at one place
  // (`firstAt_`): by that byte, the first choice in order_ that may take
  // the line; the choices before it cannot. `firstOfShort_` for a line
  // that ends before the place.
  long firstAt_ = -1;
  std::array<std::uint16_t, 256> firstChoice_{};
  std::uint16_t firstOfShort_ = 0;
  std::vector<bool> linesTaken_;  // by type: handed on as lines (lineRow)
  // When every record is one line handed on as it is and no line is
  // skipped: by the byte at firstAt_, the type that byte alone tells, or
  // -1 for a line the general way sorts.
  bool byByte_ = false;
  std::array<std::int16_t, 256> byteType_{};
  std::vector<int> parentOf_;   // by type, -1 for none
  std::vector<std::uint8_t> keeps_;  // by type: children carry or test some of its values
  // By type handed on as lines, how keepNeeded takes each value kept: a
  // field of the line, or a value carried from the parent's record.
  struct Kept {
    int column = 0;
    int carriedFrom = -1;
    std::size_t start = 0;
    std::size_t length = 0;
  };
  std::vector<std::vector<Kept>> kept_;
  std::uint64_t versions_ = 0;    // of the latest records, the last given
  // By type: a record kept whole until it is handed on (its lines or its
  // continuations are still to come), or the columns of it that children
  // carry or test, kept once it is handed on.
  std::vector<bool> whole_;
  std::vector<std::vector<int>> needed_;
  std::vector<bool> continued_; // by type: some type continues it
  std::vector<std::string_view> row_;  // the values handed on
  std::string cleaned_;         // a line with bytes made printable, padded
  long lineNumber_ = 0;
  long recordLine_ = 0;         // where the open record, or the one handed on, starts
  bool countOverlaps_ = false;
  int open_ = -1;               // the record not yet handed on, by type
  int linesLeft_ = 0;           // lines still to come of the open record
  int nextLine_ = 0;            // its line the next one is
  SortCounts counts_;
};

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_RECORD_SORTER_H_

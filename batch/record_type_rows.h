// The rows of a record type whose records are one line, written straight
// from the line into its output's room: what the form puts between the
// values laid out once, each value's text copied from its place in the line
// a chunk at a time and looked over for the bytes the form marks, and the
// carried values written once for each record of the parent rather than
// for every row (a typed one, whose writer counts its rows, for every row).
// A value that holds a marked byte, an empty value and a
// typed column's value are written by the form, as TextRows writes them
// (but a text holding only the form's first marked byte, which the form
// puts between quotes, is put there here), so the bytes are the same as
// through TextRows.
#ifndef HARVEL_BATCH_RECORD_TYPE_ROWS_H_
#define HARVEL_BATCH_RECORD_TYPE_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/row_form.h"
#include "batch/text_rows.h"
#include "extractor/record_kernel.h"
#include "record_types/file_layout.h"
#include "record_types/record_sorter.h"
#include "textio/files/status.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

class RecordTypeRows {
 public:
  // `rows` writes the same output the general way, for a row too long for
  // the room. `path`: whether brief texts are looked over 32 bytes at a
  // time (kVector, when the processor runs it); the bytes are the same.
  RecordTypeRows(const record_types::RecordType& type, const RowForm& form, bool trim, TextOutput& output,
                 TextRows& rows, KernelPath path = fastestKernelPath());

  // The row of `line` (every byte 32 to 126, record_types::kLinePadding
  // bytes past its end readable) with the values carried from `parent`.
  Status writeRow(std::string_view line, record_types::ParentRecord parent);
  // Counts what was made in the room as written, before the output is
  // written otherwise or closed.
  Status flush();

 private:
  struct Value {
    std::uint32_t start = 0;  // in the line, from 0
    std::uint32_t width = 0;
    std::size_t column = 0;
    bool typed = false;  // its column has a writer of its own
    // What follows its text up to the next value's (the form's after, the
    // row end or the next column's before), in bytes_.
    std::uint32_t afterAt = 0;
    std::uint32_t afterLength = 0;
    // Its text when the line holds it whole: in chunks, the last one's
    // bytes those of `lastBytes` (bit i for byte i).
    std::uint32_t chunks = 0;
    std::uint32_t lastBytes = 0;
    // At most two chunks of text and 8 bytes after it, which writePlainValues
    // writes with no loop: the text's bytes of the two chunks (bit i for
    // byte i) and what follows it.
    bool brief = false;
    std::uint32_t briefBytes = 0;
    char briefAfter[8] = {};
  };

  void makePrefix(record_types::ParentRecord parent);
  bool makePlainPrefix(record_types::ParentRecord parent);
  char* remade(const Value& value, std::string_view text, char* out);
  // Each own value of a line that holds every one whole, at `out`.
  char* writeWholeValues(const char* line, char* out);
  // The same when no own value is typed, each text looked over as it is
  // copied; null when a text holds a byte the form writes otherwise than
  // between its quotes, which writeWholeValues then writes.
  char* writePlainValues(const char* line, char* out) const;
  char* writePlainValuesWide(const char* line, char* out) const;
  template <typename Brief>
  char* plainValues(const char* line, char* out) const;
  // Each own value of any line.
  char* writeValues(std::string_view line, char* out);
  Status writeByRows(std::string_view line, record_types::ParentRecord parent);
  Status takeRoom();

  const record_types::RecordType& type_;
  const RowForm& form_;
  bool trim_;
  TextOutput& output_;
  TextRows& rows_;
  std::vector<Value> values_;
  std::string bytes_;   // the runs after the values, then a chunk of zeros
  bool onlyInRow_ = false;
  // The row up to its first own value's text: before(0), the carried values
  // and what goes between them, for the parent's record `prefixVersion_`.
  std::string prefix_;
  std::size_t prefixLength_ = 0;  // prefix_ is padded past it
  std::size_t prefixFixed_ = 0;   // room in the prefix for what is not carried texts
  std::string prefixPieces_;      // what goes around the carried texts, padded
  std::vector<std::uint32_t> pieceAt_;  // each piece's start in it, and the end
  std::vector<int> carriedFrom_;        // by carried column, the parent's column
  std::uint64_t prefixVersion_ = UINT64_MAX;
  // A typed carried value is written for every row, as its writer counts
  // the rows.
  bool carriedTyped_ = false;
  std::size_t ownBytes_ = 0;  // the most bytes from the first own value on
  std::size_t reach_ = 0;     // the bytes a line needs to hold every own value whole
  // The marked bytes of a line that holds every value whole as bits (bit i
  // of byte k for the line's byte 8k + i), when the values lie within
  // kMostBitBytes and each is at most kMostBitWidth bytes: each value's bits
  // are then read as one word.
  static constexpr std::size_t kMostBitBytes = 256;
  static constexpr std::size_t kMostBitWidth = 56;
  bool byBits_ = false;
  // No own value is typed or empty, and the form has a quote for a text
  // holding its first marked byte: writePlainValues writes the lines that
  // hold every value whole.
  bool plain_ = false;
  bool wide_ = false;
  unsigned char firstBits_[kMostBitBytes / 8 + 8] = {};
  unsigned char secondBits_[kMostBitBytes / 8 + 8] = {};
  char first_ = 0, second_ = 0;  // the marked bytes
  char quote_ = 0;                // the form's quote of a text holding the first
  std::vector<std::string> carriedBefore_, carriedAfter_;
  std::string prefixEnd_;  // before the first own value, or the row end
  std::string made_;  // a value the form writes
  OutputRoom room_;
  bool roomTaken_ = false;
  std::size_t used_ = 0;
  std::vector<std::string_view> row_;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_RECORD_TYPE_ROWS_H_

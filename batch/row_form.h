// An output form of harvel-batch: how the rows of values that a layout
// makes (csv_output.h) are written. Each form says what goes before a value
// (the separator, a key), after it and at a row's end, how a value's text is
// written when some byte of it cannot stand as it is (CSV quotes it, JSON
// escapes it), and which bytes those are. Both the record-by-record writer
// and the block path (row_kernel.h) write through the same form, so a new
// form rides the block path as soon as it says these things.
//
// A column may have a value writer of its own (a typed value: a number, a
// date, a null), which then writes the column's value whole in place of the
// form's text rule.
#ifndef HARVEL_BATCH_ROW_FORM_H_
#define HARVEL_BATCH_ROW_FORM_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types/fixed_width_copy.h"
#include "types/number_copy.h"

namespace harvel::batch {

// `text` without the blanks at its two ends, as --trim takes them.
inline std::string_view withoutEndBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Writes one column's value from its text (already trimmed when --trim
// asks), all of what the value is in the row: for JSON a bare number or
// null as well as a quoted string.
class ColumnValueWriter {
 public:
  virtual ~ColumnValueWriter() = default;
  virtual void write(std::string_view text, std::string& out) const = 0;
  // The same for the text at [text, text + size) of the block path, stored
  // at `out`, which may be `text` itself; gives the end of the value. A
  // whole chunk (kTextChunk) can be read from `text` when `size` is not 0,
  // and `out` has room for mostBytes(size).
  virtual char* writeAt(const char* text, std::size_t size, char* out) const;
  // The most bytes write makes of a text of `size` bytes.
  virtual std::size_t mostBytes(std::size_t size) const = 0;
  // Its text is bytes (a packed or binary number), whose blanks --trim must
  // leave as they are.
  virtual bool keepsBlanks() const { return false; }
  // How the column's numbers are copied straight from the field's bytes
  // when they can be (number_copy.h), which the block path does inline;
  // null when the column's values are not numbers.
  virtual const types::NumberCopy* numberCopy() const { return nullptr; }
  // How the column's values are written from a field of `width` bytes its
  // line holds whole (fixed_width_copy.h), which the block path plans once
  // for each such field; no writer when the column takes none.
  virtual types::FixedWidthCopy fixedWidthCopy(std::size_t) const { return {}; }
  // The calling thread's counts of the values written, to which the block
  // path adds each value it copies at countIndex(); null when nothing
  // counts them or when they do not reach countIndex().
  virtual long* valueCounts() const { return nullptr; }
  virtual std::size_t countIndex() const { return 0; }
};

// The bytes that make a form write a value's text otherwise than as it is.
struct MarkedBytes {
  char first = 0;
  char second = 0;
  bool controls = false;  // and every byte below 32
};

class RowForm {
 public:
  virtual ~RowForm() = default;

  // What the output starts with, from the columns' names (CSV's header
  // line); `wanted` false when the user asked for none.
  virtual void writeStart(const std::vector<std::string>& names, bool wanted, std::string& out) const = 0;
  // What goes before the value of the column `index` (from 0) of a row,
  // after the row's values before it, and after the value.
  virtual std::string before(std::size_t index) const = 0;
  virtual std::string after(std::size_t index) const = 0;
  virtual std::string_view rowEnd() const = 0;

  // The value's text written by the form's rule: as it is unless it holds
  // a marked byte. `onlyInRow`: the value is its row's only one.
  virtual void writeText(std::string_view text, bool onlyInRow, std::string& out) const = 0;
  // A value written in parts as it grows, for one too long to keep whole:
  // opened, its parts, closed.
  virtual void openLongText(std::string& out) const = 0;
  virtual void writeLongTextPart(std::string_view part, std::string& out) const = 0;
  virtual void closeLongText(std::string& out) const = 0;

  virtual MarkedBytes marked() const = 0;
  // What an empty value that is its row's only one is written as, when the
  // form writes it as something.
  virtual std::string_view emptyOnlyValue() const = 0;
  // The most bytes writeText makes of a text of `size` bytes.
  virtual std::size_t mostTextBytes(std::size_t size) const = 0;
  // The byte writeText puts before and after a text that holds the first
  // marked byte but not the second, which it writes as it is between them;
  // 0 when it writes such a text otherwise.
  virtual char quoteOfFirstMarked() const { return 0; }

  // The column's own writer, or null when its value is text.
  const ColumnValueWriter* columnWriter(std::size_t index) const {
    return index < columnWriters_.size() ? columnWriters_[index] : nullptr;
  }
  void setColumnWriters(std::vector<const ColumnValueWriter*> writers) { columnWriters_ = std::move(writers); }
  bool keepsBlanks(std::size_t index) const {
    const ColumnValueWriter* typed = columnWriter(index);
    return typed != nullptr && typed->keepsBlanks();
  }

  // The value of the column `index` from its text, as the row holds it
  // between before(index) and after(index).
  void writeValue(std::size_t index, std::string_view text, bool onlyInRow, std::string& out) const {
    if (const ColumnValueWriter* typed = columnWriter(index)) return typed->write(text, out);
    writeText(text, onlyInRow, out);
  }

 private:
  std::vector<const ColumnValueWriter*> columnWriters_;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_ROW_FORM_H_

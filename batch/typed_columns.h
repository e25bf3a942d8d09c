// The values of typed columns written by their types in CSV and JSON Lines
// (--typed), through the output form's seam for a column's own writer: a
// number in plain digits, a date as YYYY-MM-DD, a time as HH:MM:SS, a
// boolean as true or false; a missing value, or one not of its type, empty
// in CSV and null in JSON. What a job's values came to (per column, how
// many were missing and how many not of their type, and each of those with
// its row, column and bytes) is kept by the job's own thread: the writers
// are planned once and shared by every worker.
#ifndef HARVEL_BATCH_TYPED_COLUMNS_H_
#define HARVEL_BATCH_TYPED_COLUMNS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/row_form.h"
#include "types/field_type.h"
#include "types/fixed_width_copy.h"
#include "types/number_copy.h"

namespace harvel::batch {

// One job's account of its typed values. `rejects` holds a line for each
// value not of its type: "row R, column NAME: 'TEXT' WHY", CR LF ended,
// for the job to write out beside its output.
struct ValueTally {
  std::vector<long> written;  // values written, per column: the row of each
  std::vector<long> missing;
  std::vector<long> invalid;
  std::string rejects;

  long invalidValues() const;
  // "; 2 values not of their type (BALANCE 1, RATE 1); 1 value missing",
  // or nothing when every value was of its type.
  std::string inWords(const std::vector<std::string>& names) const;
};

// Makes `tally` the calling thread's account for as long as it lives.
class TallyOnThisThread {
 public:
  TallyOnThisThread(ValueTally* tally, std::size_t columns, const std::vector<std::string>* names);
  ~TallyOnThisThread();
  TallyOnThisThread(const TallyOnThisThread&) = delete;
  TallyOnThisThread& operator=(const TallyOnThisThread&) = delete;
};

// How a column's values are written is settled once, when its writer is
// made: a number column's values are copied in one pass where they can be,
// straight from the field's bytes into the output; every other value, and
// a number the copy leaves, is read in full and written from its value.
class TypedValueWriter final : public ColumnValueWriter {
 public:
  // The values of `column` in the job's account of its values.
  TypedValueWriter(types::FieldType type, std::size_t column, bool json);
  void write(std::string_view text, std::string& out) const override;
  char* writeAt(const char* text, std::size_t size, char* out) const override;
  std::size_t mostBytes(std::size_t size) const override;
  bool keepsBlanks() const override { return type_.storage != types::Storage::kDigits; }
  const types::NumberCopy* numberCopy() const override { return copy_.usable ? &copy_ : nullptr; }
  types::FixedWidthCopy fixedWidthCopy(std::size_t width) const override {
    return types::planFixedWidthCopy(type_, width, json_);
  }
  long* valueCounts() const override;
  std::size_t countIndex() const override { return column_; }

 private:
  void writeRead(std::string_view text, std::string& out) const;

  types::FieldType type_;
  types::NumberCopy copy_;
  std::size_t column_;
  bool json_;
};

// Whether a column's values are written by its writer: every type but text,
// and a text with missing codes, which is written missing when it is one of
// them (blanks at its ends not counted) and by the form's rule otherwise.
bool writtenByType(const types::FieldType& type);

// A writer for each column written by its type, null for a plain text
// column, whose value the form writes by its own rule.
struct TypedColumns {
  std::vector<std::unique_ptr<TypedValueWriter>> writers;
  std::vector<const ColumnValueWriter*> byColumn;
};
TypedColumns makeTypedColumns(const std::vector<types::FieldType>& types, bool json);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_TYPED_COLUMNS_H_

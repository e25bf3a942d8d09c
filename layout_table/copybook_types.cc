/*
 * Turns the records of a COBOL copybook into the types of a file layout and looks for a field
 * whose level 88 values tell the records apart. readCopybookTypes reads the text and hands two or
 * more records to copybookRecordTypes, which builds a type per record. It then offers the first
 * record's condition fields to testsAt, one by one, until one yields codes in every record with
 * none repeated. Types and tests stay in record order, so an index means the same record in both.
 */
#include "layout_table/copybook_types.h"

#include <set>

#include "layout_table/layout_checks.h"
#include "layout_table/one_type_layout.h"
#include "layout_table/statement_words.h"

namespace harvel::layout {
namespace {

// Column starts count from 0 and the message counts from 1, both ends included: start 4 and length
// 2 read "bytes 5 to 6".
std::string bytesInWords(const Column& column) {
  return "bytes " + std::to_string(column.start + 1) + " to " + std::to_string(column.start + column.length);
}

// A condition's code as the record's bytes hold it: COBOL compares a text
// padded with blanks on the right, an unsigned number with zeros on the
// left. False for what no test on the line's bytes can take.
bool codeAsBytes(const Column& column, const std::string& code, std::string* bytes) {
  // Refusing a code longer than the field also keeps the unsigned subtraction for the padding from
  // wrapping around.
  if (column.valueType.storage != types::Storage::kDigits || code.empty() ||
      code.size() > static_cast<std::size_t>(column.length)) {
    return false;
  }
  const std::size_t pad = static_cast<std::size_t>(column.length) - code.size();
  const types::FieldType& type = column.valueType;
  if (type.kind == types::ValueKind::kText) {
    *bytes = code + std::string(pad, ' ');
    return true;
  }
  // With a length of 3, the code 7 of an unsigned whole number becomes "007". A sign, a scale or a
  // character other than a digit ends here.
  if (type.kind != types::ValueKind::kInteger || type.sign != types::SignForm::kNone || type.scale != 0 ||
      code.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *bytes = std::string(pad, '0') + code;
  return true;
}

// The codes `record` gives the field at `place`'s bytes, or why it gives none.
bool codesAt(const CopybookRecord& record, const Column& place, const std::string& first,
             std::vector<std::string>* codes, std::string* why) {
  codes->clear();
  for (const CopybookCondition& condition : record.conditions) {
    const Column& column = record.layout.columns[condition.column];
    // Place alone decides the match, so records may name the field differently. The codes are
    // padded by this record's own column, not by the one in `place`.
    if (column.line != place.line || column.start != place.start || column.length != place.length) continue;
    if (condition.range) {
      *why = "the record " + record.name + "'s conditions on " + column.name + " (" + bytesInWords(column) +
             ") give a range (THRU), which is no list of codes";
      return false;
    }
    for (const std::string& code : condition.codes) {
      std::string bytes;
      if (!codeAsBytes(column, code, &bytes)) {
        *why = "the record " + record.name + "'s condition value '" + code + "' on " + column.name +
               " is no code its bytes can be compared with";
        return false;
      }
      codes->push_back(bytes);
    }
    // The first condition found at the place settles the answer; later ones are not looked at.
    return !codes->empty();
  }
  *why = "the record " + record.name + " has no level 88 condition on " + bytesInWords(place) + ", where " + first +
         " has";
  return false;
}

// Tests on the field at `place`, one a record; false with `why` when some
// record gives it no codes or two records share one.
bool testsAt(const std::vector<CopybookRecord>& records, const Column& place,
             std::vector<record_types::LineTest>* tests, std::string* why) {
  tests->clear();
  std::set<std::string> taken;
  for (const CopybookRecord& record : records) {
    std::vector<std::string> codes;
    if (!codesAt(record, place, records[0].name, &codes, why)) return false;
    for (const std::string& code : codes) {
      // Codes are compared after padding, so '1' in one record and '01' in another collide on a
      // two-digit field.
      if (!taken.insert(code).second) {
        *why = "two records have the code '" + code + "' on " + bytesInWords(place);
        return false;
      }
    }
    record_types::LineTest test;
    test.kind = record_types::LineTest::Kind::kEquals;
    test.start = place.start;
    test.values = std::move(codes);
    // `place` is the first record's column, so every record's test carries that column's source
    // line.
    test.sourceLine = place.sourceLine;
    tests->push_back(std::move(test));
  }
  return true;
}

}  // namespace

// Needs at least one record, since it reads records[0]. Records that cannot be told apart still
// give a successful Outcome: `untold` is then filled and the types carry no tests from here, so
// callers must look at both.
Outcome copybookRecordTypes(const std::vector<CopybookRecord>& records, record_types::FileLayout* layout,
                            std::string* untold) {
  *layout = record_types::FileLayout();
  untold->clear();
  for (const CopybookRecord& record : records) {
    HARVEL_LAYOUT_RETURN_IF_FAILED(checkReadAsLines(record.layout));
    record_types::RecordType type = std::move(fileLayoutOf(record.layout).types[0]);
    type.name = record.name;
    type.sourceLine = record.line;
    // Relies on the fields standing in the same order as the record's columns.
    for (std::size_t i = 0; i < type.fields.size(); ++i) type.fields[i].sourceLine = record.layout.columns[i].sourceLine;
    layout->types.push_back(std::move(type));
  }
  // The first field of the first record whose conditions tell every record apart.
  std::string why;
  // Trying the first record's conditions is enough, because a usable field needs codes in every
  // record, this one included.
  for (const CopybookCondition& condition : records[0].conditions) {
    std::vector<record_types::LineTest> tests;
    std::string failed;
    if (testsAt(records, records[0].layout.columns[condition.column], &tests, &failed)) {
      for (std::size_t i = 0; i < tests.size(); ++i) layout->types[i].tests = {std::move(tests[i])};
      return Outcome();
    }
    // Keeps the reason from the first field tried; later failures do not replace it.
    if (why.empty()) why = failed;
  }
  *untold = "its " + std::to_string(records.size()) + " records are not told apart: no field at the same place in " +
            "every record has level 88 conditions that give each record codes of its own (05 REC-TYPE PIC X. " +
            "88 IS-HEADER VALUE 'H'.)" + (why.empty() ? "" : "; " + why);
  return Outcome();
}

// With fewer than two records this succeeds with `several` false and `layout` untouched, so check
// `several` before using the layout. A null `untold` turns records that are not told apart into a
// failure.
Outcome readCopybookTypes(const std::string& name, std::string_view text, record_types::FileLayout* layout,
                          std::vector<std::string>* notes, bool* several, std::string* untold) {
  *several = false;
  if (untold != nullptr) untold->clear();
  // Drops a UTF-8 byte order mark, which would otherwise reach the copybook reader as part of the
  // first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string named = name + " (a COBOL copybook) ";
  std::vector<CopybookRecord> records;
  const Outcome read = readCopybookRecords(text, &records, notes);
  if (!read.ok()) return Outcome::failure(named + read.message());
  if (records.size() < 2) return Outcome();
  *several = true;
  std::string why;
  const Outcome typed = copybookRecordTypes(records, layout, &why);
  if (!typed.ok()) return Outcome::failure(named + typed.message());
  // The caller gets the types without finishFileLayout having run on them, as they still have no
  // tests.
  if (!why.empty() && untold != nullptr) {
    *untold = why;
    return Outcome();
  }
  if (!why.empty()) {
    return Outcome::failure(name + ": " + why + ". harvel-fld --layout-file-out FILE.toml " + name +
                            " writes its records as the types of a layout file, where each gets its test " +
                            "(when = { at = ..., equals = ... }) for harvel-batch -f FILE.toml");
  }
  std::string error;
  if (!record_types::finishFileLayout(layout, &error)) return Outcome::failure(named + error);
  return Outcome();
}

}  // namespace harvel::layout

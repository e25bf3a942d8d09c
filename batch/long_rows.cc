/*
 * Turns a wide row, with a repeated group's occurrences side by side, into one row for each
 * occurrence. chooseGroup picks the group; planLongRows then cuts the wide plan into values and
 * repeats their steps in the long order, taking its names and types from planLongColumns.
 * longRowValues does the same reordering on values already read. These three walk the columns
 * alike, with the number put in at group.first, and must stay in step or names would stand over
 * the wrong values.
 */
#include "batch/long_rows.h"

#include <string_view>
#include <utility>

namespace harvel::batch {
namespace {

// The occurrence numbers as texts that live as long as the program, for the
// steps' kept text to point into.
std::string_view numberText(int k) {
  // Built on the first call and not changed after, so the views handed out stay valid. The extra
  // entry lets k index directly; k is not checked against the range.
  static const std::vector<std::string> kNumbers = [] {
    std::vector<std::string> numbers(record_types::kMostOccurrences + 1);
    for (int i = 0; i <= record_types::kMostOccurrences; ++i) numbers[i] = std::to_string(i);
    return numbers;
  }();
  return kNumbers[k];
}

std::string groupNames(const std::vector<record_types::RepeatedGroup>& groups) {
  std::string names;
  for (const record_types::RepeatedGroup& group : groups) names += (names.empty() ? "" : ", ") + group.name;
  return names;
}

}  // namespace

// The result points into `groups`, which must outlive it; chooseLongType also subtracts
// groups.data() from it to find the record type.
const record_types::RepeatedGroup* chooseGroup(const std::vector<record_types::RepeatedGroup>& groups,
                                               const std::string& wanted, const std::string& layout,
                                               std::string* error) {
  if (groups.empty()) {
    *error = "--long writes a repeated group one row an occurrence; the layout " + layout +
             " has none (a layout file's [[type.group]], a copybook's OCCURS on a group)";
    return nullptr;
  }
  if (wanted.empty()) {
    if (groups.size() == 1) return &groups[0];
    *error = "the layout " + layout + " has the repeated groups " + groupNames(groups) +
             ": name the one to write long, --long=NAME (the others stay wide)";
    return nullptr;
  }
  // Of two groups with the same name, the first is taken.
  for (const record_types::RepeatedGroup& group : groups) {
    if (group.name == wanted) return &group;
  }
  *error = "--long=" + wanted + ": the layout " + layout + " has no such group; its groups are " + groupNames(groups);
  return nullptr;
}

bool planLongRows(const CsvPlan& wide, const record_types::RepeatedGroup& group, const std::vector<std::string>& names,
                  const std::vector<types::FieldType>& types, LongRows* rows, std::string* error) {
  // The wide plan's values, each the steps [begin, end).
  std::vector<std::pair<std::size_t, std::size_t>> values;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < wide.steps.size(); ++i) {
    const CsvStep::After after = wide.steps[i].after;
    if (after == CsvStep::After::kSameValue) continue;
    // A row that ends before the last step means several rows a record. Its last value is left
    // out, so the count no longer matches a name for each value and the plan is refused below.
    if (after == CsvStep::After::kNextRow && i + 1 != wide.steps.size()) break;
    values.emplace_back(begin, i + 1);
    begin = i + 1;
  }
  // One past the group's last column: first 2, occurs 3 and each 2 give 8, so the group holds
  // columns 2 to 7.
  const std::size_t end = group.first + group.occurs * group.each;
  if (!wide.rowsEndWithRecords || values.size() != names.size() || end > values.size() || group.each == 0 ||
      (!types.empty() && types.size() != names.size())) {
    *error = "the group " + group.name + " does not lie among the columns of a row a record";
    return false;
  }
  if (!record_types::checkLongNames(group, names, error)) return false;

  *rows = LongRows();
  CsvPlan& plan = rows->values;
  const auto addValue = [&](std::size_t value, CsvStep::After last) {
    // Only the value's last step gets a new ending, since a value that closed the wide row may now
    // stand midway, or the reverse.
    for (std::size_t i = values[value].first; i < values[value].second; ++i) plan.steps.push_back(wide.steps[i]);
    plan.steps.back().after = last;
  };
  planLongColumns(group, names, types, &rows->names, &rows->types);
  for (int k = 1; k <= group.occurs; ++k) {
    for (std::size_t c = 0; c < values.size(); ++c) {
      const CsvStep::After after = c + 1 == values.size() ? CsvStep::After::kNextRow : CsvStep::After::kNextValue;
      if (c == group.first) {
        // The number's text is one step and its end another. The end is kNextValue even for a
        // group that closes the row, because at least one field follows.
        CsvStep number;
        number.kept = numberText(k);
        plan.steps.push_back(number);
        CsvStep ends;
        ends.after = CsvStep::After::kNextValue;
        plan.steps.push_back(ends);
        // With first 2 and each 2, occurrence 3 starts at column 6.
        const std::size_t from = group.first + (k - 1) * group.each;
        for (std::size_t j = 0; j < group.each; ++j) {
          // When the group closes the wide row, nothing is added after it, so its last field must
          // end the long row.
          addValue(from + j, j + 1 == group.each && end == values.size() ? CsvStep::After::kNextRow
                                                                         : CsvStep::After::kNextValue);
        }
      }
      if (c < group.first || c >= end) addValue(c, after);
    }
  }
  // Ten wide columns with a group of 3 times 2 become 10 - 6 + 1 + 2 = 7.
  plan.columns = rows->names.size();
  plan.rowsEndWithRecords = true;
  return true;
}

// Appends without clearing, so callers pass empty vectors. The fields take their types from the
// first occurrence's columns.
void planLongColumns(const record_types::RepeatedGroup& group, const std::vector<std::string>& names,
                     const std::vector<types::FieldType>& types, std::vector<std::string>* longNames,
                     std::vector<types::FieldType>* longTypes) {
  const std::size_t end = group.first + group.occurs * group.each;
  const auto addColumn = [&](std::size_t value, std::string name) {
    longNames->push_back(std::move(name));
    longTypes->push_back(types.empty() ? types::FieldType() : types[value]);
  };
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (c == group.first) {
      longNames->push_back(group.name);
      types::FieldType number;
      number.kind = types::ValueKind::kInteger;
      number.sign = types::SignForm::kNone;
      std::string unused;
      types::settleFieldType(&number, &unused);
      longTypes->push_back(number);
      for (std::size_t j = 0; j < group.each; ++j) addColumn(group.first + j, group.names[j]);
    }
    if (c < group.first || c >= end) addColumn(c, names[c]);
  }
}

// The row holds views of the same text as `values`, and is valid only as long as that text is.
void longRowValues(const record_types::RepeatedGroup& group, const std::vector<std::string_view>& values, int k,
                   std::vector<std::string_view>* row) {
  const std::size_t end = group.first + group.occurs * group.each;
  const std::size_t from = group.first + static_cast<std::size_t>(k - 1) * group.each;
  row->clear();
  if (values.size() < end) {
    // No row of a layout's records is short of its columns; were one, it
    // would be written as it is rather than read past.
    row->assign(values.begin(), values.end());
    return;
  }
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (c == group.first) {
      row->push_back(numberText(k));
      row->insert(row->end(), values.begin() + from, values.begin() + from + group.each);
    }
    if (c < group.first || c >= end) row->push_back(values[c]);
  }
}

}  // namespace harvel::batch

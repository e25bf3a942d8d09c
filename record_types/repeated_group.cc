/*
 * Expands a group of fields, described once at the places of its first occurrence, into ordinary
 * columns, and checks the names those columns take in the long form. appendOccurrences has to
 * succeed first, because it records in the group the column range and field names that
 * checkLongNames reads. Both stop at the first problem, put a message in `error` and return false;
 * the expansion appends no column until all its checks have passed.
 */
#include "record_types/repeated_group.h"

#include <algorithm>
#include <set>

namespace harvel::record_types {
namespace {

// The last byte a position of nine digits names.
constexpr long kLastByte = 999999999;

// The last two digits are tested first, since 11, 12 and 13 take "th" whatever their last digit:
// 111 gives "111th", 121 gives "121st".
std::string ordinal(long n) {
  const long lastTwo = n % 100;
  const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

}  // namespace

std::string occurrenceName(const std::string& name, int k) {
  std::string named = name;
  named += '_';
  named += std::to_string(k);
  return named;
}

bool appendOccurrences(GroupDraft& draft, long lineLength, long base, std::vector<FieldAttributes>* fields,
                       std::string* error) {
  RepeatedGroup& group = draft.group;
  if (group.name.empty()) {
    *error = "a group without a name; write name = \"...\", the name of its occurrence's number in the long form";
    return false;
  }
  const std::string of = "the group " + group.name;
  if (group.occurs < 1) {
    *error = of + " does not say how often it repeats; write occurs = N (1 to " +
             std::to_string(kMostOccurrences) + ")";
    return false;
  }
  if (draft.fields.empty()) {
    *error = of + " has no fields; write fields = [ { name = ..., start = ..., length = ... } ] "
                          "at their places in its first occurrence";
    return false;
  }
  // `end` is one past the last byte, hence the `end - 1 + base` in messages, where `base` shifts
  // offsets to the numbering the user sees.
  long first = draft.fields[0].start, end = 0;
  for (const FieldAttributes& field : draft.fields) {
    if (field.line != draft.fields[0].line) {
      *error = of + " has fields on lines " + std::to_string(draft.fields[0].line) + " and " +
               std::to_string(field.line) + "; a group repeats along one line of the record";
      return false;
    }
    first = std::min(first, field.start);
    end = std::max(end, field.start + field.length);
  }
  // Gaps between fields count and their order does not: starts 10 and 20 with lengths 5 and 2 span
  // 12 bytes.
  const long span = end - first;
  // Zero is the unset default. Refusing it here also keeps it from the division by the stride
  // below.
  if (group.stride == 0) {
    *error = of + " has no stride; write stride = N, the bytes from one occurrence's start to the next's (" +
             std::to_string(span) + " when they follow one another)";
    return false;
  }
  if (group.stride < span) {
    *error = of + "'s fields take bytes " + std::to_string(first + base) + " to " +
             std::to_string(end - 1 + base) + ", " + std::to_string(span) + " bytes, more than its stride of " +
             std::to_string(group.stride) + ": each occurrence would overlap the next; write stride = " +
             std::to_string(span) + " or more";
    return false;
  }
  const long lastEnd = end + (group.occurs - 1) * group.stride;
  const long reach = lineLength > 0 ? lineLength : kLastByte;
  if (lastEnd > reach) {
    // With `end` 7, stride 8 and reach 100, 1 + 93 / 8 gives 12: the 12th occurrence ends at 95, a
    // 13th would at 103. Zero means not even the first fits, and the message then suggests no
    // count.
    const long fits = reach < end ? 0 : 1 + (reach - end) / group.stride;
    *error = of + "'s " + ordinal(group.occurs) + " occurrence ends at byte " + std::to_string(lastEnd - 1 + base) +
             ", past the line, which is " + std::to_string(reach) + " bytes long" +
             (lineLength > 0 ? " (line_length)" : "") + "; " +
             (fits > 0 ? "write occurs = " + std::to_string(fits) + ", or " : "") + "a smaller stride" +
             (lineLength > 0 ? ", or line_length = " + std::to_string(lastEnd) : "");
    return false;
  }
  // Taken before anything is appended, so it is the index of the group's first column.
  group.first = fields->size();
  group.each = draft.fields.size();
  group.names.clear();
  for (const FieldAttributes& field : draft.fields) group.names.push_back(field.name);
  // Occurrences outside, fields inside: this order keeps each occurrence's columns adjacent, as
  // the group's range promises.
  for (int k = 1; k <= group.occurs; ++k) {
    for (const FieldAttributes& field : draft.fields) {
      FieldAttributes copy = field;
      copy.name = occurrenceName(field.name, k);
      copy.start = field.start + (k - 1) * group.stride;
      fields->push_back(std::move(copy));
    }
  }
  return true;
}

bool checkLongNames(const RepeatedGroup& group, const std::vector<std::string>& columns, std::string* error) {
  std::set<std::string> taken;
  const std::size_t end = group.first + group.occurs * group.each;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The group's own numbered columns are passed over, as the long form replaces them. `columns`
    // must therefore be in the order `first` was counted in.
    if (i < group.first || i >= end) taken.insert(columns[i]);
  }
  std::vector<std::string> added = {group.name};
  added.insert(added.end(), group.names.begin(), group.names.end());
  for (const std::string& name : added) {
    // Inserting as it goes also catches two fields of the group sharing a name, or one sharing the
    // group's.
    if (taken.insert(name).second) continue;
    *error = "the long form of the group " + group.name + " would have two columns named " +
             name + " (one of the record's, or the occurrence's number); rename the " +
             (name == group.name ? "group" : "group's field");
    return false;
  }
  return true;
}

}  // namespace harvel::record_types

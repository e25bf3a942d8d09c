// The pattern a date or a time is written in: YYYY, YY, MM, DD and DDD (the
// day of the year, for Julian dates such as YYDDD) for a date; HH, MM and
// SS for a time; every other byte is itself ("MM/DD/YY", "HH:MM").
#ifndef HARVEL_TYPES_CALENDAR_PATTERN_H_
#define HARVEL_TYPES_CALENDAR_PATTERN_H_

#include <string>
#include <string_view>
#include <vector>

namespace harvel::types {

struct CalendarPart {
  enum Kind : unsigned char { kLiteral, kYear4, kYear2, kMonth, kDay, kDayOfYear, kHour, kMinute, kSecond };
  Kind kind = kLiteral;
  char literal = 0;  // the byte of a kLiteral
  int width() const { return kind == kLiteral ? 1 : kind == kYear4 ? 4 : kind == kDayOfYear ? 3 : 2; }
};

struct CalendarPattern {
  std::vector<CalendarPart> parts;
  std::size_t width = 0;  // bytes the pattern matches
};

// A date's pattern must give a year and either a month and a day or a day
// of the year; a time's an hour and a minute, seconds optional. False says
// why in `error`.
bool makeDatePattern(std::string_view text, CalendarPattern* pattern, std::string* error);
bool makeTimePattern(std::string_view text, CalendarPattern* pattern, std::string* error);

struct CalendarFields {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

// Reads `text` (its blanks at the ends already removed) by `pattern`.
// Two-digit years fall in the hundred years from `pivotYear`. Null on
// success, else why the text is no date or time, in words.
const char* readDate(const CalendarPattern& pattern, std::string_view text, int pivotYear, CalendarFields* fields);
const char* readTime(const CalendarPattern& pattern, std::string_view text, CalendarFields* fields);

}  // namespace harvel::types

#endif  // HARVEL_TYPES_CALENDAR_PATTERN_H_

#include "types/calendar_pattern.h"

namespace harvel::types {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Runs of the same letter are the pattern's fields; `letters` are the ones
// the kind of pattern knows.
bool makePattern(std::string_view text, bool date, CalendarPattern* pattern, std::string* error) {
  *pattern = CalendarPattern();
  for (std::size_t at = 0; at < text.size();) {
    const char letter = text[at];
    std::size_t run = 1;
    while (at + run < text.size() && text[at + run] == letter) ++run;
    CalendarPart part;
    bool known = true;
    if (date && letter == 'Y' && (run == 4 || run == 2)) {
      part.kind = run == 4 ? CalendarPart::kYear4 : CalendarPart::kYear2;
    } else if (letter == 'M' && run == 2) {
      part.kind = date ? CalendarPart::kMonth : CalendarPart::kMinute;
    } else if (date && letter == 'D' && (run == 2 || run == 3)) {
      part.kind = run == 2 ? CalendarPart::kDay : CalendarPart::kDayOfYear;
    } else if (!date && letter == 'H' && run == 2) {
      part.kind = CalendarPart::kHour;
    } else if (!date && letter == 'S' && run == 2) {
      part.kind = CalendarPart::kSecond;
    } else if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) {
      known = false;
    } else {
      run = 1;
      part.literal = letter;
    }
    if (!known) {
      *error = "the " + std::string(date ? "date" : "time") + " pattern '" + std::string(text) + "' has '" +
               std::string(text.substr(at, run)) + "', which is none of " +
               (date ? "YYYY, YY, MM, DD, DDD" : "HH, MM, SS");
      return false;
    }
    pattern->parts.push_back(part);
    pattern->width += static_cast<std::size_t>(part.width());
    at += run;
  }
  int seen[CalendarPart::kSecond + 1] = {};
  for (const CalendarPart& part : pattern->parts) ++seen[part.kind];
  for (int kind = CalendarPart::kYear4; kind <= CalendarPart::kSecond; ++kind) {
    if (seen[kind] > 1) {
      *error = "the pattern '" + std::string(text) + "' gives the same field twice";
      return false;
    }
  }
  const bool years = seen[CalendarPart::kYear4] + seen[CalendarPart::kYear2] == 1;
  const bool calendarDay = seen[CalendarPart::kMonth] == 1 && seen[CalendarPart::kDay] == 1;
  const bool julian = seen[CalendarPart::kDayOfYear] == 1 && seen[CalendarPart::kMonth] + seen[CalendarPart::kDay] == 0;
  if (date && !(years && (calendarDay || julian))) {
    *error = "the date pattern '" + std::string(text) +
             "' wants a year (YYYY or YY) and a month and day (MM, DD) or a day of the year (DDD)";
    return false;
  }
  if (!date && !(seen[CalendarPart::kHour] == 1 && seen[CalendarPart::kMinute] == 1)) {
    *error = "the time pattern '" + std::string(text) + "' wants an hour (HH) and minutes (MM), seconds (SS) if given";
    return false;
  }
  return true;
}

// Reads the pattern's fields into `values`, indexed by the part's kind.
const char* readParts(const CalendarPattern& pattern, std::string_view text, int* values) {
  if (text.size() != pattern.width) return "is not as long as its pattern";
  std::size_t at = 0;
  for (const CalendarPart& part : pattern.parts) {
    const int width = part.width();
    if (part.kind == CalendarPart::kLiteral) {
      if (text[at] != part.literal) return "does not have its pattern's separators";
    } else {
      int value = 0;
      for (int i = 0; i < width; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return "has a byte that is not a digit where its pattern wants one";
        value = value * 10 + (c - '0');
      }
      values[part.kind] = value;
    }
    at += static_cast<std::size_t>(width);
  }
  return nullptr;
}

}  // namespace

bool makeDatePattern(std::string_view text, CalendarPattern* pattern, std::string* error) {
  return makePattern(text, true, pattern, error);
}

bool makeTimePattern(std::string_view text, CalendarPattern* pattern, std::string* error) {
  return makePattern(text, false, pattern, error);
}

const char* readDate(const CalendarPattern& pattern, std::string_view text, int pivotYear, CalendarFields* fields) {
  int values[CalendarPart::kSecond + 1] = {};
  values[CalendarPart::kYear4] = -1;
  if (const char* problem = readParts(pattern, text, values)) return problem;
  int year = values[CalendarPart::kYear4];
  if (year < 0) {
    year = pivotYear / 100 * 100 + values[CalendarPart::kYear2];
    if (year < pivotYear) year += 100;
  }
  if (year < 1 || year > 9999) return "has a year outside 1 to 9999";
  int month = values[CalendarPart::kMonth];
  int day = values[CalendarPart::kDay];
  bool julian = false;
  for (const CalendarPart& part : pattern.parts) julian = julian || part.kind == CalendarPart::kDayOfYear;
  if (julian) {
    int left = values[CalendarPart::kDayOfYear];
    if (left < 1 || left > (isLeapYear(year) ? 366 : 365)) return "has a day of the year outside its year";
    for (month = 1; left > daysInMonth(year, month); ++month) left -= daysInMonth(year, month);
    day = left;
  }
  if (month < 1 || month > 12) return "has a month outside 1 to 12";
  if (day < 1 || day > daysInMonth(year, month)) return "has a day its month does not have";
  fields->year = year;
  fields->month = month;
  fields->day = day;
  return nullptr;
}

const char* readTime(const CalendarPattern& pattern, std::string_view text, CalendarFields* fields) {
  int values[CalendarPart::kSecond + 1] = {};
  if (const char* problem = readParts(pattern, text, values)) return problem;
  if (values[CalendarPart::kHour] > 23) return "has an hour past 23";
  if (values[CalendarPart::kMinute] > 59) return "has minutes past 59";
  if (values[CalendarPart::kSecond] > 59) return "has seconds past 59";
  fields->hour = values[CalendarPart::kHour];
  fields->minute = values[CalendarPart::kMinute];
  fields->second = values[CalendarPart::kSecond];
  return nullptr;
}

}  // namespace harvel::types

// COBOL copybooks: the data description entries of a file's records, one
// 01 entry each (a second record, whether or not it says it REDEFINES the
// first, is another kind of record of the same file). Levels 01 to
// 49 nest groups and their items; an item's PICTURE (X, A, 9, S, V, P and
// repeat counts, or an edited picture, read as text) and USAGE (DISPLAY,
// COMP-3 or PACKED-DECIMAL, COMP, COMP-4 or BINARY) give its bytes and its
// type; SIGN LEADING|TRAILING [SEPARATE] says where a signed number's sign
// is (by default punched over its last digit); OCCURS n TIMES repeats an
// item or a group, its columns named NAME_1, NAME_2, ..., and a group so
// repeated is a repeated group that can be written long; FILLER takes its
// bytes and no column; an item that REDEFINES the one before it is another
// view of the same bytes, left out; level 88 condition names become the
// labels of their item's values. Lines are in the fixed form (a sequence
// number in columns 1 to 6, * or / in column 7 for a comment, - for a line
// that continues the one before, the code in 8 to 72) unless a line shows
// otherwise; then every line is code, *> starts a comment anywhere, and a
// literal ended by a quote and - goes on on the next line. Literals joined
// by & are one in either form.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "layout_table/layout_checks.h"
#include "layout_table/layout_forms.h"
#include "layout_table/statement_words.h"

namespace harvel::layout {
namespace {

// More columns than any record of the run can hold, for a copybook whose
// OCCURS multiply past reason.
constexpr std::size_t kMostColumns = 100000;

struct Token {
  std::string text;
  int line = 0;
  bool quoted = false;
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool fixedFormLine(std::string_view line) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return true;
  if (line.size() < 7) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    if (line[i] != ' ' && !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  }
  return std::string_view(" *-/Dd").find(line[6]) != std::string_view::npos;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// The quote of a literal that `code` leaves open at its end, or 0.
char openLiteral(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code.compare(i, 2, "*>") == 0) return 0;
    if (code[i] != '\'' && code[i] != '"') continue;
    const std::size_t close = closingQuote(code, i);
    if (close == std::string_view::npos) return code[i];
    i = close;
  }
  return 0;
}

// A line of code as the tokens see it: the physical lines a continuation
// joins, numbered by the first.
struct CodeLine {
  std::string code;
  int line = 0;
  std::size_t lastStart = 0;  // where the last physical line's column 8 falls in `code`
};

// The fixed form's lines of code, columns 8 to 72: a line with - in column 7
// continues the one before. A literal left open runs to column 72 and goes
// on after the first quote of the continuation; any other word goes on
// with the continuation's first character, as if the two were one line.
Outcome fixedFormCode(const std::vector<std::string_view>& lines, std::vector<CodeLine>* code) {
  constexpr std::size_t kCodeColumns = 65;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const int lineNo = static_cast<int>(n + 1);
    if (line.size() < 7 || std::string_view("*/Dd").find(line[6]) != std::string_view::npos) continue;
    const std::string_view text = line.substr(7, kCodeColumns);
    if (line[6] != '-') {
      code->push_back(CodeLine{std::string(text), lineNo, 0});
      continue;
    }
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    if (code->empty()) return Outcome::failure(atLine(lineNo) + "a continuation line (- in column 7) follows no line of code");
    CodeLine& before = code->back();
    const char quote = openLiteral(before.code);
    if (quote == 0) {
      before.code.erase(before.code.find_last_not_of(' ') + 1);
      before.lastStart = before.code.size() - first;
      before.code += text.substr(first);
      continue;
    }
    if (text[first] != quote) {
      return Outcome::failure(atLine(lineNo) + "a literal continued from the line before goes on after a " + quote +
                              ", the first character of the continuation line's code");
    }
    before.code.resize(before.lastStart + kCodeColumns, ' ');
    before.lastStart = before.code.size() - first - 1;
    before.code += text.substr(first + 1);
  }
  return Outcome();
}

// The free form's lines of code: a literal closed and followed by - at the
// end of a line goes on after the first quote of the next line.
Outcome freeFormCode(const std::vector<std::string_view>& lines, std::vector<CodeLine>* code) {
  bool continued = false;
  int continuedAt = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string_view text = lines[n];
    const int lineNo = static_cast<int>(n + 1);
    if (continued) {
      const std::size_t first = text.find_first_not_of(" \t");
      if (first == std::string_view::npos) continue;
      if (text[first] != '\'' && text[first] != '"') {
        return Outcome::failure(atLine(lineNo) + "a literal continued from the line before (ended by a quote and -) "
                                "goes on after a quote, the first character of this line");
      }
      text.remove_prefix(first + 1);
    } else {
      code->push_back(CodeLine{std::string(), lineNo, 0});
    }
    std::string& joined = code->back().code;
    joined += text;
    // A literal ended by a quote and - on the line's last characters.
    const std::size_t last = joined.find_last_not_of(" \t");
    continued = last != std::string::npos && last >= 2 && joined[last] == '-' &&
                (joined[last - 1] == '\'' || joined[last - 1] == '"');
    if (continued) {
      const std::string kept = joined.substr(0, last - 1);
      continued = openLiteral(kept) == joined[last - 1];
      if (continued) joined = kept;
    }
    continuedAt = lineNo;
  }
  if (continued) return Outcome::failure(atLine(continuedAt) + "the last line continues a literal on no line");
  return Outcome();
}

// The tokens of the code; a token "." ends an entry. Literals joined by &
// are one.
Outcome tokenize(std::string_view text, std::vector<Token>* tokens) {
  const std::vector<std::string_view> lines = linesOf(text);
  bool fixed = true;
  for (std::string_view line : lines) fixed = fixed && fixedFormLine(line);
  std::vector<CodeLine> codeLines;
  HARVEL_LAYOUT_RETURN_IF_FAILED(fixed ? fixedFormCode(lines, &codeLines) : freeFormCode(lines, &codeLines));
  for (const CodeLine& codeLine : codeLines) {
    const std::string_view code = codeLine.code;
    const int lineNo = codeLine.line;
    for (std::size_t i = 0; i < code.size();) {
      const char c = code[i];
      if (c == ' ' || c == '\t' || ((c == ',' || c == ';') && (i + 1 == code.size() || code[i + 1] == ' '))) {
        ++i;
        continue;
      }
      if (code.compare(i, 2, "*>") == 0) break;
      Token token;
      token.line = lineNo;
      if (c == '\'' || c == '"') {
        const std::size_t close = closingQuote(code, i);
        if (close == std::string_view::npos) return Outcome::failure(atLine(lineNo) + "a literal is never closed");
        for (std::size_t j = i + 1; j < close; ++j) {
          token.text += code[j];
          if (code[j] == c) ++j;  // a doubled quote is one
        }
        token.quoted = true;
        i = close + 1;
      } else {
        std::size_t end = i;
        while (end < code.size() && code[end] != ' ' && code[end] != '\t') ++end;
        token.text = std::string(code.substr(i, end - i));
        i = end;
      }
      // A period before a blank or the line's end ends the entry.
      const bool ends = !token.quoted ? !token.text.empty() && token.text.back() == '.'
                                      : i < code.size() && code[i] == '.' && (i + 1 == code.size() || code[i + 1] == ' ');
      if (!token.quoted && ends) token.text.pop_back();
      if (token.quoted && ends) ++i;
      const std::size_t count = tokens->size();
      if (token.quoted && count >= 2 && (*tokens)[count - 2].quoted && !(*tokens)[count - 1].quoted &&
          (*tokens)[count - 1].text == "&") {
        tokens->pop_back();
        tokens->back().text += token.text;
      } else if (token.quoted || !token.text.empty()) {
        tokens->push_back(token);
      }
      if (ends) tokens->push_back(Token{".", lineNo, false});
    }
  }
  return Outcome();
}

enum class Usage { kInherited, kDisplay, kPacked, kBinary };

struct Entry {
  int level = 0;
  std::string name;  // empty for FILLER
  int line = 0;
  std::string picture;
  Usage usage = Usage::kInherited;
  std::string usageText;
  bool signClause = false, signLeading = false, signSeparate = false;
  long occurs = 0;  // 0: not repeated
  std::string redefines;
  std::vector<types::ValueLabel> labels;  // from its level 88 entries
  bool rangeCondition = false;            // one of them is VALUE a THRU b
  std::vector<std::size_t> children;
};

bool isOneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (word == w) return true;
  }
  return false;
}

bool isClauseWord(const std::string& word) {
  return isOneOf(word, {"PIC", "PICTURE", "USAGE", "DISPLAY", "COMP", "COMPUTATIONAL", "COMP-3", "COMPUTATIONAL-3",
                        "PACKED-DECIMAL", "COMP-4", "COMPUTATIONAL-4", "BINARY", "COMP-5", "COMPUTATIONAL-5",
                        "COMP-1", "COMPUTATIONAL-1", "COMP-2", "COMPUTATIONAL-2", "INDEX", "POINTER", "NATIONAL",
                        "SIGN", "LEADING", "TRAILING", "OCCURS", "REDEFINES", "VALUE", "VALUES", "JUSTIFIED",
                        "JUST", "BLANK", "SYNC", "SYNCHRONIZED", "EXTERNAL", "GLOBAL", "RENAMES", "IS"});
}

class EntryReader {
 public:
  EntryReader(const std::vector<Token>& tokens, std::size_t from, std::size_t to)
      : t_(tokens), i_(from), to_(to) {}

  Outcome read(Entry* entry, std::vector<std::string>* notes) {
    const Token& first = t_[i_];
    entry->line = first.line;
    long level = 0;
    if (first.quoted || !wholeNumber(first.text, &level) || !(level >= 1 && (level <= 49 || level == 66 || level == 77 || level == 88))) {
      return fail(first, "an entry starts with its level number (01 to 49, 66, 77 or 88), not '" + first.text + "'");
    }
    entry->level = static_cast<int>(level);
    ++i_;
    if (i_ < to_ && !t_[i_].quoted && !isClauseWord(upper(t_[i_].text))) {
      const std::string name = upper(t_[i_].text);
      if (name != "FILLER") entry->name = t_[i_].text;
      ++i_;
    }
    if (level == 66) {
      notes->push_back(atLine(entry->line) + "level 66 (RENAMES) names other items again and is left out");
      i_ = to_;
      return Outcome();
    }
    while (i_ < to_) HARVEL_LAYOUT_RETURN_IF_FAILED(clause(entry));
    return Outcome();
  }

 private:
  Outcome fail(const Token& at, const std::string& what) { return Outcome::failure(atLine(at.line) + what); }

  std::string word() const { return i_ < to_ && !t_[i_].quoted ? upper(t_[i_].text) : std::string(); }
  void skip(std::initializer_list<const char*> optional) {
    if (i_ < to_ && isOneOf(word(), optional)) ++i_;
  }
  Outcome take(const char* what, std::string* out) {
    if (i_ >= to_) return fail(t_[to_ - 1], std::string("the entry ends where ") + what + " should follow");
    *out = t_[i_++].text;
    return Outcome();
  }

  Outcome usage(Entry* entry, const std::string& w) {
    entry->usageText = w;
    if (w == "DISPLAY") {
      entry->usage = Usage::kDisplay;
    } else if (isOneOf(w, {"COMP-3", "COMPUTATIONAL-3", "PACKED-DECIMAL"})) {
      entry->usage = Usage::kPacked;
    } else if (isOneOf(w, {"COMP", "COMPUTATIONAL", "COMP-4", "COMPUTATIONAL-4", "BINARY"})) {
      entry->usage = Usage::kBinary;
    } else if (isOneOf(w, {"COMP-5", "COMPUTATIONAL-5"})) {
      return fail(t_[i_ - 1], w + " keeps the bytes of the machine that wrote it in its own order, which the copybook does not say: "
                              "write COMP or BINARY if they are most significant first");
    } else if (isOneOf(w, {"COMP-1", "COMPUTATIONAL-1", "COMP-2", "COMPUTATIONAL-2"})) {
      return fail(t_[i_ - 1], w + " is a floating-point number, which is not read here");
    } else {
      return fail(t_[i_ - 1], "USAGE " + w + " is not read here: DISPLAY, COMP-3 (PACKED-DECIMAL) or COMP (BINARY)");
    }
    return Outcome();
  }

  Outcome clause(Entry* entry) {
    const Token& at = t_[i_];
    const std::string w = word();
    ++i_;
    if (w == "PIC" || w == "PICTURE") {
      skip({"IS"});
      return take("the picture", &entry->picture);
    }
    if (w == "USAGE") {
      skip({"IS"});
      std::string kind;
      HARVEL_LAYOUT_RETURN_IF_FAILED(take("the usage", &kind));
      return usage(entry, upper(kind));
    }
    if (isClauseWord(w) && w.rfind("COMP", 0) == 0) return usage(entry, w);
    if (isOneOf(w, {"DISPLAY", "PACKED-DECIMAL", "BINARY", "INDEX", "POINTER", "NATIONAL"})) return usage(entry, w);
    if (w == "SIGN" || w == "LEADING" || w == "TRAILING") {
      std::string where = w;
      if (w == "SIGN") {
        skip({"IS"});
        where = word();
        ++i_;
      }
      if (where != "LEADING" && where != "TRAILING") return fail(at, "SIGN is LEADING or TRAILING");
      entry->signClause = true;
      entry->signLeading = where == "LEADING";
      if (word() == "SEPARATE") {
        ++i_;
        skip({"CHARACTER"});
        entry->signSeparate = true;
      }
      return Outcome();
    }
    if (w == "OCCURS") {
      std::string count;
      HARVEL_LAYOUT_RETURN_IF_FAILED(take("the number of times", &count));
      if (!wholeNumber(count, &entry->occurs) || entry->occurs < 1) {
        return fail(at, "OCCURS wants a number of times from 1, not '" + count + "'");
      }
      if (word() == "TO" || word() == "DEPENDING") {
        return fail(at, "OCCURS ... DEPENDING ON makes records of varying length; only a fixed OCCURS n TIMES is read");
      }
      skip({"TIMES"});
      // Keys and indexes name other items; they do not move any byte.
      while (i_ < to_ && isOneOf(word(), {"ASCENDING", "DESCENDING", "KEY", "IS", "INDEXED", "BY"})) {
        ++i_;
        while (i_ < to_ && !isClauseWord(word()) && !isOneOf(word(), {"ASCENDING", "DESCENDING", "INDEXED"})) ++i_;
      }
      return Outcome();
    }
    if (w == "REDEFINES") return take("the item redefined", &entry->redefines);
    if (w == "VALUE" || w == "VALUES") {
      skip({"IS", "ARE"});
      std::vector<std::string> codes;
      bool range = false;
      while (i_ < to_ && (t_[i_].quoted || !isClauseWord(word()))) {
        if (isOneOf(word(), {"THRU", "THROUGH"})) range = true;
        else codes.push_back(literal(t_[i_]));
        ++i_;
      }
      if (entry->level == 88 && !range) {
        for (const std::string& code : codes) entry->labels.push_back({code, entry->name});
      }
      if (entry->level == 88 && range) entry->rangeCondition = true;
      return Outcome();
    }
    if (isOneOf(w, {"JUSTIFIED", "JUST"})) return skip({"RIGHT"}), Outcome();
    if (w == "BLANK") {
      skip({"WHEN"});
      skip({"ZERO", "ZEROS", "ZEROES"});
      return Outcome();
    }
    if (isOneOf(w, {"SYNC", "SYNCHRONIZED"})) {
      skip({"LEFT", "RIGHT"});
      entry->usageText += " SYNC";
      return Outcome();
    }
    if (isOneOf(w, {"EXTERNAL", "GLOBAL"})) return Outcome();
    return fail(at, "'" + at.text + "' is no clause read here: PIC, USAGE, SIGN, OCCURS, REDEFINES or VALUE");
  }

  // A value as the data holds it: figurative constants spelled out.
  static std::string literal(const Token& token) {
    if (token.quoted) return token.text;
    const std::string w = upper(token.text);
    if (isOneOf(w, {"SPACE", "SPACES"})) return " ";
    if (isOneOf(w, {"ZERO", "ZEROS", "ZEROES"})) return "0";
    return token.text;
  }

  const std::vector<Token>& t_;
  std::size_t i_;
  std::size_t to_;
};

// A picture's bytes and meaning.
struct Picture {
  long width = 0;       // bytes in DISPLAY
  int digits = 0;       // 9s
  int decimals = 0;     // 9s after V, and Ps before the 9s
  int scale = 0;        // Ps after the 9s
  bool isSigned = false;
  bool numeric = false;
};

Outcome readPicture(const Entry& entry, Picture* picture) {
  const std::string text = upper(entry.picture);
  const std::string at = atLine(entry.line) + "PIC " + entry.picture + ": ";
  bool text_ = false, edited = false, point = false;
  int leftPs = 0, rightPs = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    long count = 1;
    if (i + 1 < text.size() && text[i + 1] == '(') {
      const std::size_t close = text.find(')', i);
      if (close == std::string::npos || !wholeNumber(text.substr(i + 2, close - i - 2), &count) || count < 1) {
        return Outcome::failure(at + "a repeat count is written (n) with n from 1");
      }
      i = close;
    }
    switch (c) {
      case 'X':
      case 'A':
        text_ = true;
        picture->width += count;
        break;
      case '9':
        picture->digits += static_cast<int>(count);
        if (point) picture->decimals += static_cast<int>(count);
        picture->width += count;
        break;
      case 'S':
        if (i != 0 || count != 1) return Outcome::failure(at + "S comes once, first");
        picture->isSigned = true;
        break;
      case 'V':
        if (point || count != 1) return Outcome::failure(at + "V comes at most once");
        point = true;
        break;
      case 'P':
        (picture->digits == 0 ? leftPs : rightPs) += static_cast<int>(count);
        break;
      default:
        edited = true;  // Z * B 0 / , . + - $ CR DB: printed digits
        picture->width += count;
        break;
    }
  }
  if (picture->width == 0) return Outcome::failure(at + "the picture takes no byte");
  picture->numeric = !text_ && !edited;
  if (!picture->numeric) return Outcome();
  if (picture->digits > types::kMostDigits) return Outcome::failure(at + "more than 18 digits are not read here");
  // Ps before the digits put the point before themselves: every digit is
  // then after it (PP9 is .00d).
  if (leftPs > 0) picture->decimals = picture->digits + leftPs;
  picture->scale = point ? 0 : rightPs;
  if (point && rightPs > 0) return Outcome::failure(at + "P after the digits comes without V");
  return Outcome();
}

class CopybookLayout {
 public:
  // `groups` receives the name of each column's group, for names used twice.
  CopybookLayout(std::vector<Entry>& entries, CopybookRecord* record, std::vector<std::string>* groups,
                 std::vector<std::string>* notes)
      : e_(entries), record_(record), layout_(&record->layout), groups_(groups), notes_(notes) {}

  // Places `index` and what is under it at `*offset`, moving it on.
  Outcome place(std::size_t index, long* offset, const std::string& suffix, const std::string& group, Usage usage,
                const Entry* sign, bool columns) {
    const Entry& entry = e_[index];
    if (entry.usage != Usage::kInherited) usage = entry.usage;
    if (entry.signClause) sign = &entry;
    const long times = entry.occurs > 0 ? entry.occurs : 1;
    const std::size_t columnsBefore = layout_->columns.size();
    const long startsAt = *offset;
    for (long n = 1; n <= times; ++n) {
      const std::string named = entry.occurs > 0 ? suffix + "_" + std::to_string(n) : suffix;
      if (entry.children.empty()) {
        HARVEL_LAYOUT_RETURN_IF_FAILED(item(entry, offset, named, group, usage, sign, columns));
        continue;
      }
      if (!entry.picture.empty()) {
        return Outcome::failure(atLine(entry.line) + name(entry) + " has a PIC and items under it: a group has no picture");
      }
      std::vector<long> starts;
      for (std::size_t k = 0; k < entry.children.size(); ++k) {
        const std::size_t child = entry.children[k];
        long at = *offset;
        if (!e_[child].redefines.empty()) {
          if (k == 0 || upper(e_[entry.children[k - 1]].name) != upper(e_[child].redefines)) {
            return Outcome::failure(atLine(e_[child].line) + name(e_[child]) + " REDEFINES " + e_[child].redefines +
                                    ", which is not the item just before it at its level");
          }
          at = starts.back();
          notes_->push_back(atLine(e_[child].line) + name(e_[child]) + " REDEFINES " + e_[child].redefines +
                            ": the bytes are read as " + e_[child].redefines + " and " + name(e_[child]) +
                            " is left out");
        }
        starts.push_back(at);
        HARVEL_LAYOUT_RETURN_IF_FAILED(
            place(child, &at, named, entry.name, usage, sign, columns && e_[child].redefines.empty()));
        *offset = std::max(*offset, at);
      }
    }
    // A named group repeated outside any other is a repeated group; one
    // inside a repeated group stays wide within each of its occurrences.
    if (entry.occurs > 0 && !entry.children.empty() && !entry.name.empty() && suffix.empty() &&
        layout_->columns.size() > columnsBefore) {
      record_types::RepeatedGroup group;
      group.name = entry.name;
      group.occurs = static_cast<int>(entry.occurs);
      group.stride = (*offset - startsAt) / times;
      group.first = columnsBefore;
      group.each = (layout_->columns.size() - columnsBefore) / static_cast<std::size_t>(times);
      group.sourceLine = entry.line;
      layout_->groups.push_back(group);
    }
    return Outcome();
  }

  // The names of each group's columns in its first occurrence, once the
  // columns have their final names: without the occurrence's _1.
  void nameGroupColumns() {
    for (record_types::RepeatedGroup& group : layout_->groups) {
      for (std::size_t j = 0; j < group.each; ++j) {
        const std::string& name = layout_->columns[group.first + j].name;
        const std::string& suffix = suffixes_[group.first + j];  // "_1", then those of groups inside
        group.names.push_back(name.substr(0, name.size() - suffix.size()) + suffix.substr(2));
      }
    }
  }

 private:
  static std::string name(const Entry& entry) { return entry.name.empty() ? "FILLER" : entry.name; }

  Outcome item(const Entry& entry, long* offset, const std::string& suffix, const std::string& group, Usage usage,
               const Entry* sign, bool columns) {
    if (entry.picture.empty()) {
      return Outcome::failure(atLine(entry.line) + name(entry) + " has neither a PIC nor items under it");
    }
    Picture picture;
    HARVEL_LAYOUT_RETURN_IF_FAILED(readPicture(entry, &picture));
    types::FieldType type;
    long width = picture.width;
    if (!picture.numeric && usage != Usage::kDisplay && usage != Usage::kInherited) {
      return Outcome::failure(atLine(entry.line) + name(entry) + " is " + entry.usageText +
                              ", which holds numbers, and its PIC " + entry.picture + " is no number's");
    }
    if (picture.numeric) {
      type.kind = picture.decimals > 0 ? types::ValueKind::kDecimal : types::ValueKind::kInteger;
      type.decimals = picture.decimals;
      type.scale = picture.scale;
      const bool separate = sign != nullptr && sign->signSeparate && picture.isSigned;
      if (!picture.isSigned) {
        type.sign = types::SignForm::kNone;
      } else if (sign == nullptr || !sign->signLeading) {
        type.sign = separate ? types::SignForm::kTrailingSeparate : types::SignForm::kTrailingZoned;
      } else {
        type.sign = separate ? types::SignForm::kLeadingSeparate : types::SignForm::kLeadingZoned;
      }
      if (separate) ++width;
      if (usage == Usage::kPacked) {
        type.storage = types::Storage::kPacked;
        width = picture.digits / 2 + 1;
      } else if (usage == Usage::kBinary) {
        type.storage = types::Storage::kBinary;
        type.binarySigned = picture.isSigned;
        width = picture.digits <= 4 ? 2 : picture.digits <= 9 ? 4 : 8;
      }
      if (type.storage != types::Storage::kDigits) type.sign = types::SignForm::kLeading;
    }
    type.labels = entry.labels;
    const long start = *offset;
    *offset += width;
    if (!columns || entry.name.empty()) return Outcome();
    if (layout_->columns.size() >= kMostColumns) {
      return Outcome::failure(atLine(entry.line) + "the copybook's OCCURS make more than " +
                              std::to_string(kMostColumns) + " columns");
    }
    Column* column = nullptr;
    HARVEL_LAYOUT_RETURN_IF_FAILED(placeColumn(layout_, entry.name + suffix, 1, start + 1, width, entry.line, &column));
    column->type = "PIC " + entry.picture + (entry.usageText.empty() ? "" : " " + entry.usageText);
    if (picture.numeric) column->decimals = picture.decimals;
    std::string error;
    if (!types::settleFieldType(&type, &error)) return Outcome::failure(atLine(entry.line) + error);
    column->valueType = std::move(type);
    groups_->push_back(group);
    if (!entry.labels.empty() || entry.rangeCondition) {
      std::vector<std::string> codes;
      for (const types::ValueLabel& label : entry.labels) codes.push_back(label.code);
      record_->conditions.push_back({layout_->columns.size() - 1, std::move(codes), entry.rangeCondition});
    }
    suffixes_.push_back(suffix);
    return Outcome();
  }

  std::vector<Entry>& e_;
  CopybookRecord* record_;
  Layout* layout_;
  std::vector<std::string>* groups_;
  std::vector<std::string>* notes_;
  std::vector<std::string> suffixes_;  // each column's occurrence numbers, "_2_1"
};

// A name used in two groups is told by its group, as COBOL qualifies it
// (AMOUNT OF PAID is PAID.AMOUNT).
Outcome nameColumns(Layout* layout, const std::vector<std::string>& groups) {
  std::map<std::string, int> uses;
  for (const Column& column : layout->columns) ++uses[upper(column.name)];
  for (std::size_t i = 0; i < layout->columns.size(); ++i) {
    Column& column = layout->columns[i];
    if (uses[upper(column.name)] > 1 && !groups[i].empty()) column.name = groups[i] + "." + column.name;
  }
  std::map<std::string, int> qualified;
  for (const Column& column : layout->columns) {
    if (++qualified[upper(column.name)] > 1) {
      return Outcome::failure(atLine(column.sourceLine) + "two columns are named " + column.name +
                              ", in groups of the same name: rename one");
    }
  }
  return Outcome();
}

// Places the entry `top` and what is under it as a record of its own.
Outcome placeRecord(std::vector<Entry>& entries, std::size_t top, CopybookRecord* record,
                    std::vector<std::string>* notes) {
  std::vector<std::string> groups;
  CopybookLayout placing(entries, record, &groups, notes);
  long offset = 0;
  HARVEL_LAYOUT_RETURN_IF_FAILED(placing.place(top, &offset, "", "", Usage::kDisplay, nullptr, true));
  record->bytes = offset;
  if (record->layout.columns.empty()) {
    return Outcome::failure((record->line > 0 ? atLine(record->line) + "the record " + record->name + " names"
                                              : std::string("the copybook names")) +
                            " no item with bytes of its own (only FILLER)");
  }
  HARVEL_LAYOUT_RETURN_IF_FAILED(nameColumns(&record->layout, groups));
  placing.nameGroupColumns();
  return finishLayout(&record->layout);
}

}  // namespace

Outcome readCopybookRecords(std::string_view text, std::vector<CopybookRecord>* records,
                            std::vector<std::string>* notes) {
  records->clear();
  std::vector<Token> tokens;
  HARVEL_LAYOUT_RETURN_IF_FAILED(tokenize(text, &tokens));
  std::vector<Entry> entries;
  for (std::size_t from = 0; from < tokens.size();) {
    std::size_t to = from;
    while (to < tokens.size() && !(tokens[to].text == "." && !tokens[to].quoted)) ++to;
    if (to == tokens.size()) return Outcome::failure(atLine(tokens.back().line) + "the last entry has no period at its end");
    if (to > from) {
      Entry entry;
      HARVEL_LAYOUT_RETURN_IF_FAILED(EntryReader(tokens, from, to).read(&entry, notes));
      if (entry.level == 88) {
        if (entries.empty()) return Outcome::failure(atLine(entry.line) + "a level 88 condition comes before any item");
        for (auto& label : entry.labels) entries.back().labels.push_back(std::move(label));
        entries.back().rangeCondition = entries.back().rangeCondition || entry.rangeCondition;
      } else if (entry.level != 66) {
        entries.push_back(std::move(entry));
      }
    }
    from = to + 1;
  }
  if (entries.empty()) return Outcome::failure("the copybook has no data description entry (01 NAME ... .)");

  // The tree: each entry under the nearest entry before it of a lower
  // level, the top ones under a record of no name of its own.
  const auto levelOf = [&](std::size_t i) { return entries[i].level == 77 ? 1 : entries[i].level; };
  Entry whole;
  std::vector<std::size_t> open;
  const std::size_t itemCount = entries.size();
  for (std::size_t i = 0; i < itemCount; ++i) {
    while (!open.empty() && levelOf(open.back()) >= levelOf(i)) open.pop_back();
    (open.empty() ? whole : entries[open.back()]).children.push_back(i);
    open.push_back(i);
  }
  std::vector<std::size_t> tops;
  for (std::size_t child : whole.children) {
    if (levelOf(child) == 1) tops.push_back(child);
  }
  if (tops.size() < 2) {
    // One record, or items with no record entry above them.
    records->emplace_back();
    if (tops.size() == 1 && whole.children.size() == 1) {
      records->back().name = entries[tops[0]].name;
      records->back().line = entries[tops[0]].line;
    }
    entries.push_back(std::move(whole));
    return placeRecord(entries, entries.size() - 1, &records->back(), notes);
  }
  // Several records of one file, each 01 entry a kind of record, whether or
  // not it says it REDEFINES another: the bytes of each start the record.
  for (std::size_t child : whole.children) {
    const Entry& top = entries[child];
    if (levelOf(child) != 1) {
      return Outcome::failure(atLine(top.line) + (top.name.empty() ? std::string("FILLER") : top.name) +
                              " is outside every 01 record, in a copybook of several records: put it under one");
    }
  }
  for (std::size_t k = 0; k < tops.size(); ++k) {
    const Entry& top = entries[tops[k]];
    CopybookRecord record;
    record.name = top.name.empty() ? "RECORD-" + std::to_string(k + 1) : top.name;
    record.line = top.line;
    record.redefines = top.redefines;
    if (!top.redefines.empty()) {
      bool before = false;
      for (std::size_t j = 0; j < k; ++j) before = before || upper(entries[tops[j]].name) == upper(top.redefines);
      if (!before) {
        return Outcome::failure(atLine(top.line) + record.name + " REDEFINES " + top.redefines +
                                ", which is no record before it");
      }
    }
    HARVEL_LAYOUT_RETURN_IF_FAILED(placeRecord(entries, tops[k], &record, notes));
    records->push_back(std::move(record));
  }
  return Outcome();
}

Outcome readCopybook(std::string_view text, Layout* layout, std::vector<std::string>* notes) {
  std::vector<CopybookRecord> records;
  HARVEL_LAYOUT_RETURN_IF_FAILED(readCopybookRecords(text, &records, notes));
  if (records.size() > 1) {
    const CopybookRecord& second = records[1];
    return Outcome::failure(atLine(second.line) + "a second record, " + second.name +
                            (second.redefines.empty() ? "" : " (REDEFINES " + second.redefines + ")") +
                            ": a file with several kinds of record needs record types, which one definition file "
                            "cannot hold; harvel-batch -f reads the copybook's records as record types, and "
                            "harvel-fld --layout-file-out writes them as a layout file");
  }
  *layout = std::move(records[0].layout);
  return Outcome();
}

}  // namespace harvel::layout

#include "layout_table/layout_form.h"

#include <cctype>

#include "layout_table/column_types.h"
#include "layout_table/csv_table.h"
#include "layout_table/layout_forms.h"
#include "layout_table/one_type_layout.h"
#include "layout_table/statement_words.h"
#include "record_types/layout_file_reader.h"

namespace harvel::layout {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words a piece of text starts with, lower case, letters only.
std::vector<std::string> leadingWords(std::string_view piece, std::size_t count) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (words.size() < count) {
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    std::string word;
    while (i < piece.size() && std::isalpha(static_cast<unsigned char>(piece[i]))) word += static_cast<char>(std::tolower(static_cast<unsigned char>(piece[i++])));
    if (word.empty()) break;
    words.push_back(word);
  }
  return words;
}

// The items of a definition file's header: a number, then an extension.
bool looksLikeDefinitionFile(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
  if (i == digits) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || (text[i] != ',' && text[i] != '\r' && text[i] != '\n')) return false;
  ++i;
  while (i < text.size() && blank(text[i])) ++i;
  if (i < text.size() && text[i] == '"') ++i;
  return i < text.size() && text[i] == '.';
}

bool looksLikeWidths(std::string_view text) {
  bool any = false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) any = true;
    else if (c != ',' && !blank(c)) return false;
  }
  return any;
}

struct Signs {
  bool sas = false, spss = false, infix = false, dictionary = false;
};

Signs statementSigns(std::string_view text) {
  Signs signs;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    const std::vector<std::string> words = leadingWords(line, 2);
    if (!words.empty()) {
      const bool second = words.size() > 1;
      if (words[0] == "dictionary" || (second && words[1] == "dictionary" && (words[0] == "infix" || words[0] == "infile"))) {
        signs.dictionary = true;
      } else if (words[0] == "infix") {
        signs.infix = true;
      }
      if (second && words[0] == "data" && words[1] == "list") signs.spss = true;
    }
    // SAS statements start a line or follow a ";".
    for (std::size_t piece = 0; piece <= line.size();) {
      std::size_t semicolon = line.find(';', piece);
      if (semicolon == std::string_view::npos) semicolon = line.size();
      const std::vector<std::string> word = leadingWords(line.substr(piece, semicolon - piece), 1);
      if (!word.empty() && word[0] == "input") signs.sas = true;
      piece = semicolon + 1;
    }
    from = end + 1;
  }
  return signs;
}

// An entry such as "01 CUSTOMER-RECORD." or "05 AMOUNT PIC S9(5)V99."
// starts a line's code (after a sequence number, when there is one), and a
// PIC clause follows somewhere.
bool looksLikeCopybook(std::string_view text) {
  bool entry = false, picture = false;
  std::size_t from = 0;
  while (from < text.size() && !(entry && picture)) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    from = end + 1;
    std::size_t i = 0;
    if (line.size() > 7 && line.find_first_not_of("0123456789 ") >= 6 && line[6] == ' ') i = 7;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t digits = i;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    if (digits > i && digits - i <= 2 && digits < line.size() && line[digits] == ' ') {
      const std::vector<std::string> words = leadingWords(line.substr(digits), 1);
      if (!words.empty()) entry = true;
    }
    for (std::size_t p = line.find_first_of("pP"); p != std::string_view::npos; p = line.find_first_of("pP", p + 1)) {
      if (p > 0 && line[p - 1] != ' ') continue;
      const std::string word = lowered(std::string(line.substr(p, 8)));
      if (word.rfind("pic ", 0) == 0 || word.rfind("picture ", 0) == 0) picture = true;
    }
  }
  return entry && picture;
}

LayoutForm hintOf(std::string_view fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return LayoutForm::kUnknown;
  const std::string ext = lowered(std::string(fileName.substr(dot + 1)));
  if (ext == "fld") return LayoutForm::kDefinitionFile;
  if (ext == "csv") return LayoutForm::kTable;
  if (ext == "sas") return LayoutForm::kSasInput;
  if (ext == "sps" || ext == "spss") return LayoutForm::kSpssDataList;
  if (ext == "do") return LayoutForm::kStataInfix;
  if (ext == "dct") return LayoutForm::kStataDictionary;
  if (ext == "xml") return LayoutForm::kDdiCodebook;
  if (ext == "toml") return LayoutForm::kLayoutFile;
  if (ext == "cpy" || ext == "cob" || ext == "cbl" || ext == "copy") return LayoutForm::kCopybook;
  return LayoutForm::kUnknown;
}

}  // namespace

const char kLayoutForms[] =
    "a layout table (CSV whose header names the columns' names, starts, lengths or ends), a list of widths, "
    "a SAS INPUT statement, an SPSS DATA LIST command, a Stata infix command or dictionary (.dct), "
    "a DDI codebook (XML), a COBOL copybook, or a layout file (TOML, [[type]] with its fields)";

const char* formName(LayoutForm form) {
  switch (form) {
    case LayoutForm::kDefinitionFile: return "a field-definition file";
    case LayoutForm::kTable: return "a layout table";
    case LayoutForm::kWidths: return "a list of widths";
    case LayoutForm::kSasInput: return "a SAS INPUT statement";
    case LayoutForm::kSpssDataList: return "an SPSS DATA LIST command";
    case LayoutForm::kStataInfix: return "a Stata infix command";
    case LayoutForm::kStataDictionary: return "a Stata dictionary";
    case LayoutForm::kDdiCodebook: return "a DDI codebook";
    case LayoutForm::kLayoutFile: return "a layout file";
    case LayoutForm::kCopybook: return "a COBOL copybook";
    case LayoutForm::kUnknown: break;
  }
  return "no layout";
}

LayoutForm findLayoutForm(std::string_view text, std::string_view fileName) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  const LayoutForm hint = hintOf(fileName);
  if (first == text.size()) return hint;
  if (text[first] == '<') return LayoutForm::kDdiCodebook;
  // A TOML table of types is no statement and no table, whatever words its
  // values hold.
  if (record_types::looksLikeLayoutFile(text)) return LayoutForm::kLayoutFile;
  if (looksLikeDefinitionFile(text)) return LayoutForm::kDefinitionFile;
  if (looksLikeWidths(text)) return LayoutForm::kWidths;

  // Most telling first; the hint wins among the forms the content shows.
  const Signs signs = statementSigns(text);
  std::vector<CsvRow> rows;
  const bool table = parseCsv(text.substr(0, text.find_first_of("\r\n")), &rows).ok() && !rows.empty() &&
                     namesLayoutColumns(rows.front().values);
  const std::pair<bool, LayoutForm> shown[] = {
      {looksLikeCopybook(text), LayoutForm::kCopybook},
      {signs.dictionary, LayoutForm::kStataDictionary}, {signs.infix, LayoutForm::kStataInfix},
      {signs.spss, LayoutForm::kSpssDataList},          {signs.sas, LayoutForm::kSasInput},
      {table, LayoutForm::kTable},
      // Widths with a slip further on: the reader names the line.
      {looksLikeWidths(text.substr(first, text.find('\n', first) - first)), LayoutForm::kWidths},
  };
  for (auto [seen, form] : shown) {
    if (seen && form == hint) return form;
  }
  for (auto [seen, form] : shown) {
    if (seen) return form;
  }
  // Nothing shown: the name's form, whose reader tells what is wrong.
  return hint;
}

Outcome readLayoutForm(LayoutForm form, std::string_view text, PositionBase base, Layout* layout,
                       std::vector<std::string>* notes) {
  if (form != LayoutForm::kTable && base != PositionBase::kFound) {
    return Outcome::failure("counts columns from 1 by definition: --zero-based and --one-based are for layout tables");
  }
  // Editors on Windows start a file of statements with a byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  switch (form) {
    case LayoutForm::kTable: return readLayout(text, base, layout, notes);
    case LayoutForm::kWidths: return readWidthList(text, layout);
    case LayoutForm::kSasInput: return readSasInput(text, layout);
    case LayoutForm::kSpssDataList: return readSpssDataList(text, layout);
    case LayoutForm::kStataInfix: return readStataInfix(text, layout);
    case LayoutForm::kStataDictionary: return readStataDictionary(text, layout);
    case LayoutForm::kDdiCodebook: return readDdiCodebook(text, layout);
    case LayoutForm::kLayoutFile: return readOneTypeLayout(text, layout);
    case LayoutForm::kCopybook: return readCopybook(text, layout, notes);
    case LayoutForm::kDefinitionFile:
    case LayoutForm::kUnknown: break;
  }
  return Outcome::failure(std::string("is none of the layout forms read here: ") + kLayoutForms);
}

Outcome readLayoutFile(const std::string& name, std::string_view text, PositionBase base, Layout* layout,
                       std::vector<std::string>* notes) {
  const LayoutForm form = findLayoutForm(text, name);
  if (form == LayoutForm::kDefinitionFile) {
    return Outcome::failure(name + " is a field-definition file already; a layout is " + kLayoutForms);
  }
  if (form == LayoutForm::kUnknown) return Outcome::failure(name + " is none of the layout forms read here: " + kLayoutForms);
  Outcome read = readLayoutForm(form, text, base, layout, notes);
  if (!read.ok()) return Outcome::failure(name + " (" + formName(form) + ") " + read.message());
  typeColumns(form, layout);
  return Outcome();
}

}  // namespace harvel::layout

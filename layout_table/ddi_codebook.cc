// DDI codebooks, as survey archives publish them: an XML codeBook whose
// var elements each hold a location (StartPos, EndPos, width: any two;
// RecSegNo the record's line), and perhaps a labl, a varFormat, the
// decimals (dcml) and the categories of its values (catgry, each a catValu
// and its labl), which become the column's value labels; a category marked
// missing="Y" is also one of the column's missing codes. Elements and
// attributes are matched by their local
// names, so any namespace prefix reads the same. Expat does the XML; a
// document that declares entities is refused rather than expanded.
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "layout_table/layout_checks.h"
#include "layout_table/layout_forms.h"
#include "layout_table/statement_words.h"

namespace harvel::layout {
namespace {

std::string_view localName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

const char* attribute(const char** attributes, std::string_view lower) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (sameText(localName(attributes[i]), lower)) return attributes[i + 1];
  }
  return nullptr;
}

struct Variable {
  std::string name;
  int line = 0;
  bool located = false;
  std::string startPos, endPos, width, recSegNo;
  std::string label, type, decimals;
  std::vector<types::ValueLabel> categories;
  std::vector<std::string> missing;  // the values of the categories marked missing
};

struct Reading {
  XML_Parser parser = nullptr;
  bool rootSeen = false;
  std::string root;
  std::vector<Variable> variables;
  int depthInVariable = 0;  // 0: outside a var element
  bool inLabel = false;
  bool labelTaken = false;
  // Within a catgry of the variable: its value and its first label so far.
  int depthInCategory = 0;  // the catgry element's depth in the var; 0: outside one
  bool inCategoryValue = false, inCategoryLabel = false, categoryLabelTaken = false;
  bool categoryMissing = false;
  types::ValueLabel category;
  std::string failure;
};

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int currentLine(const Reading& r) { return static_cast<int>(XML_GetCurrentLineNumber(r.parser)); }

void XMLCALL start(void* data, const char* element, const char** attributes) {
  Reading& r = *static_cast<Reading*>(data);
  const std::string_view name = localName(element);
  if (!r.rootSeen) {
    r.rootSeen = true;
    r.root = std::string(name);
  }
  if (r.depthInVariable > 0) {
    ++r.depthInVariable;
    Variable& v = r.variables.back();
    if (sameText(name, "location") && !v.located) {
      v.located = true;
      for (auto [slot, key] : {std::pair{&v.startPos, "startpos"}, {&v.endPos, "endpos"}, {&v.width, "width"},
                               {&v.recSegNo, "recsegno"}}) {
        if (const char* value = attribute(attributes, key)) *slot = value;
      }
    } else if (sameText(name, "labl") && !r.labelTaken && r.depthInVariable == 2) {
      r.inLabel = true;
    } else if (sameText(name, "catgry") && r.depthInVariable == 2) {
      r.depthInCategory = 2;
      r.category = types::ValueLabel();
      r.categoryLabelTaken = false;
      const char* missing = attribute(attributes, "missing");
      r.categoryMissing = missing != nullptr && sameText(trimmed(missing), "y");
    } else if (r.depthInCategory == 2 && r.depthInVariable == 3 && sameText(name, "catvalu")) {
      r.inCategoryValue = true;
    } else if (r.depthInCategory == 2 && r.depthInVariable == 3 && sameText(name, "labl") && !r.categoryLabelTaken) {
      r.inCategoryLabel = true;
    } else if (sameText(name, "varformat")) {
      if (const char* value = attribute(attributes, "type")) v.type = value;
    }
    return;
  }
  if (sameText(name, "var")) {
    Variable v;
    v.line = currentLine(r);
    if (const char* value = attribute(attributes, "name")) v.name = value;
    if (const char* value = attribute(attributes, "dcml")) v.decimals = value;
    r.variables.push_back(std::move(v));
    r.depthInVariable = 1;
    r.labelTaken = false;
  }
}

void XMLCALL end(void* data, const char*) {
  Reading& r = *static_cast<Reading*>(data);
  if (r.depthInVariable == 0) return;
  if (r.inLabel) {
    r.inLabel = false;
    r.labelTaken = true;
  }
  r.inCategoryValue = false;
  if (r.inCategoryLabel) {
    r.inCategoryLabel = false;
    r.categoryLabelTaken = true;
  }
  if (r.depthInCategory > 0 && r.depthInVariable == r.depthInCategory) {
    r.depthInCategory = 0;
    // A category without a value labels nothing.
    r.category.code = trimmed(r.category.code);
    r.category.label = trimmed(r.category.label);
    if (!r.category.code.empty()) {
      if (r.categoryMissing) r.variables.back().missing.push_back(r.category.code);
      r.variables.back().categories.push_back(std::move(r.category));
    }
  }
  --r.depthInVariable;
}

void XMLCALL text(void* data, const char* bytes, int length) {
  Reading& r = *static_cast<Reading*>(data);
  const std::string_view piece(bytes, static_cast<std::size_t>(length));
  if (r.inLabel) r.variables.back().label += piece;
  if (r.inCategoryValue) r.category.code += piece;
  if (r.inCategoryLabel) r.category.label += piece;
}

void XMLCALL entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                    const XML_Char*, const XML_Char*) {
  Reading& r = *static_cast<Reading*>(data);
  r.failure = atLine(currentLine(r)) + "the codebook declares an entity, which is not expanded here";
  XML_StopParser(r.parser, XML_FALSE);
}


Outcome place(const Variable& v, Layout* layout) {
  const std::string at = atLine(v.line);
  if (v.name.empty()) return Outcome::failure(at + "a var element has no name");
  if (!v.located) {
    return Outcome::failure(at + "variable " + v.name + " has no location (StartPos, EndPos, width) to tell its columns");
  }
  long start = -1, endPos = -1, width = -1, line = 1;
  for (auto [text, number, what] : {std::tuple{&v.startPos, &start, "StartPos"}, {&v.endPos, &endPos, "EndPos"},
                                    {&v.width, &width, "width"}, {&v.recSegNo, &line, "RecSegNo"}}) {
    const std::string value = trimmed(*text);
    if (!value.empty() && !wholeNumber(value, number)) {
      return Outcome::failure(at + "variable " + v.name + " has " + what + "=\"" + *text + "\", not a whole number");
    }
  }
  if (start < 0 && endPos >= 0 && width >= 0) start = endPos - width + 1;
  if (start < 0) return Outcome::failure(at + "variable " + v.name + "'s location gives no StartPos (nor EndPos and width)");
  if (endPos >= 0 && width >= 0 && endPos - start + 1 != width) {
    return Outcome::failure(at + "variable " + v.name + " runs from " + std::to_string(start) + " to " +
                            std::to_string(endPos) + ", which is not its width " + std::to_string(width));
  }
  if (width < 0 && endPos >= 0) width = endPos - start + 1;
  if (width < 0) return Outcome::failure(at + "variable " + v.name + "'s location gives no EndPos or width");
  Column* column = nullptr;
  HARVEL_LAYOUT_RETURN_IF_FAILED(placeColumn(layout, v.name, line, start, width, v.line, &column));
  column->label = trimmed(v.label);
  column->valueType.labels = v.categories;
  column->valueType.missing = v.missing;
  column->type = v.type;
  long decimals = 0;
  if (wholeNumber(trimmed(v.decimals), &decimals)) column->decimals = static_cast<int>(decimals);
  return Outcome();
}

}  // namespace

Outcome readDdiCodebook(std::string_view document, Layout* layout) {
  *layout = Layout();
  Reading r;
  r.parser = XML_ParserCreate(nullptr);
  if (r.parser == nullptr) return Outcome::failure("no memory to read the codebook");
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, start, end);
  XML_SetCharacterDataHandler(r.parser, text);
  XML_SetEntityDeclHandler(r.parser, entity);
  // One call at a time for at most INT_MAX bytes, as expat takes them.
  bool parsed = true;
  std::string_view rest = document;
  do {
    const std::size_t piece = std::min<std::size_t>(rest.size(), 1 << 30);
    parsed = XML_Parse(r.parser, rest.data(), static_cast<int>(piece), piece == rest.size()) == XML_STATUS_OK;
    rest.remove_prefix(piece);
  } while (parsed && !rest.empty());
  std::string failure = r.failure;
  if (!parsed && failure.empty()) {
    failure = atLine(currentLine(r)) + "the XML is not well formed: " + XML_ErrorString(XML_GetErrorCode(r.parser));
  }
  XML_ParserFree(r.parser);
  if (!failure.empty()) return Outcome::failure(failure);
  if (!sameText(r.root, "codebook")) {
    return Outcome::failure("this XML is no DDI codebook: its root element is " + r.root + ", not codeBook");
  }
  if (r.variables.empty()) return Outcome::failure("the codebook describes no variables (no var elements)");
  if (std::none_of(r.variables.begin(), r.variables.end(), [](const Variable& v) { return v.located; })) {
    return Outcome::failure("the codebook gives no variable a location: it tells what the " +
                            std::to_string(r.variables.size()) + " variables mean, not where they lie in the records");
  }
  for (const Variable& v : r.variables) HARVEL_LAYOUT_RETURN_IF_FAILED(place(v, layout));
  return finishLayout(layout);
}

}  // namespace harvel::layout

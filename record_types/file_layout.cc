/*
 * Turns a layout whose types name each other by text into one where parents, continuations and
 * carried columns are indices, and refuses a layout that contradicts itself. finishFileLayout
 * drives the work and runs the helpers in a fixed order, since later ones rely on what earlier
 * ones set: line counts, then name indices, then the check for parent loops, then columns, then
 * the tests on parents' fields. The first failure ends the run with one message. The layout is
 * changed in place, so after a failure it may be half filled in.
 */
#include "record_types/file_layout.h"

#include <algorithm>
#include <numeric>

namespace harvel::record_types {
namespace {

// The most lines a record of one type can span: as many as the run keeps.
constexpr int kMostLines = 300;

// Gives the "line N: " start of a message, or nothing for a source line of 0, which stands for a
// complaint about the whole layout. readLayoutFile picks N out of this form again, so the two have
// to agree on the wording.
std::string at(int sourceLine) { return sourceLine > 0 ? "line " + std::to_string(sourceLine) + ": " : ""; }

bool fail(std::string* error, int sourceLine, const std::string& what) {
  *error = at(sourceLine) + what;
  return false;
}

// Names become parts of file names (BASE.TYPE.csv): no folder, no blank.
bool fitForFileName(const std::string& name) {
  // The leading dot has a test of its own because a dot is allowed further in: "A.1" passes and
  // ".A" does not.
  return !name.empty() && name.size() <= 64 && name.front() != '.' &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.") ==
             std::string::npos;
}

// Told counting from 1 with both ends included: start 1 and length 4 give "bytes 2 to 5".
std::string bytes(const FieldAttributes& field) {
  return "bytes " + std::to_string(field.start + 1) + " to " + std::to_string(field.start + field.length);
}

// Checks one type by itself, without looking at the others, and fills in type.lines when the
// layout left it at 0.
bool checkFields(RecordType& type, std::string* error) {
  if (type.fields.empty()) {
    return fail(error, type.sourceLine, "the type " + type.name + " has no fields; give it fields = [ { name = ..., start = ..., length = ... } ]");
  }
  int lastLine = 1;
  for (const FieldAttributes& field : type.fields) lastLine = std::max(lastLine, field.line);
  if (type.lines == 0) type.lines = lastLine;
  for (const FieldAttributes& field : type.fields) {
    if (field.line > type.lines) {
      return fail(error, field.sourceLine,
                  "the field " + field.name + " is on line " + std::to_string(field.line) + ", past the " +
                      std::to_string(type.lines) + " lines of the type " + type.name + "; write lines = " +
                      std::to_string(field.line) + " for the type, or a smaller line for the field");
    }
    // start + length is the first byte after the field: for a line of 80 bytes, start 76 and
    // length 4 give 80 and fit, while start 77 gives 81 and does not. A line length of 0 means
    // none was given.
    if (type.lineLength > 0 && field.start + field.length > type.lineLength) {
      return fail(error, field.sourceLine,
                  "the field " + field.name + " (" + bytes(field) + ") ends past the line, which is " +
                      std::to_string(type.lineLength) + " bytes long (line_length); shorten the field or write line_length = " +
                      std::to_string(field.start + field.length));
    }
  }
  // Indices are sorted instead of the fields themselves, because the order of type.fields decides
  // the order of the columns.
  std::vector<std::size_t> order(type.fields.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const FieldAttributes& x = type.fields[a];
    const FieldAttributes& y = type.fields[b];
    return x.line != y.line ? x.line < y.line : x.start < y.start;
  });
  // Looking at neighbours is enough: once each field ends before the next one on its line starts,
  // no two further apart can meet. Start 0 with length 4 ends at 4, so a neighbour at 4 passes and
  // one at 3 overlaps.
  for (std::size_t i = 1; i < order.size(); ++i) {
    const FieldAttributes& before = type.fields[order[i - 1]];
    const FieldAttributes& after = type.fields[order[i]];
    if (before.line == after.line && before.start + before.length > after.start) {
      // The message points at the field written further down in the layout file, which need not be
      // the one that lies later in the record.
      const FieldAttributes& later = before.sourceLine > after.sourceLine ? before : after;
      return fail(error, later.sourceLine,
                  "the fields " + before.name + " (" + bytes(before) + ") and " + after.name + " (" + bytes(after) +
                      ") of the type " + type.name + " overlap; move one of them");
    }
  }
  return true;
}

// Gives the first column of that name, or -1. buildColumns also calls it on a type whose columns
// are still being added, and then it sees those placed so far.
int findColumn(const RecordType& type, const std::string& name) {
  for (std::size_t i = 0; i < type.columns.size(); ++i) {
    if (type.columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string columnNames(const RecordType& type) {
  std::string names;
  for (const RowColumn& column : type.columns) names += (names.empty() ? "" : ", ") + column.name;
  return names;
}

// Sets parentIndex and continuesIndex from the names. A name may point forwards, since findType
// searches the whole list: a child can be written before its parent.
bool resolveNames(FileLayout& layout, std::string* error) {
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    RecordType& type = layout.types[i];
    if (!fitForFileName(type.name)) {
      return fail(error, type.sourceLine, "the type name \"" + type.name +
                                              "\" is part of its output's file name: write letters, digits, _, - and . only");
    }
    // findType gives the first match, so the second of two types with one name gets an index that
    // is not its own.
    if (findType(layout, type.name) != static_cast<int>(i)) {
      return fail(error, type.sourceLine, "a second type named " + type.name + "; give each type a name of its own");
    }
    if (!type.parent.empty()) {
      type.parentIndex = findType(layout, type.parent);
      if (type.parentIndex < 0) {
        return fail(error, type.sourceLine, "the type " + type.name + " names the parent " + type.parent + ", which no type is");
      }
    } else if (!type.carry.empty()) {
      return fail(error, type.sourceLine, "the type " + type.name + " carries fields but names no parent; write parent = \"TYPE\"");
    }
    if (!type.continues.empty()) {
      type.continuesIndex = findType(layout, type.continues);
      if (type.continuesIndex < 0) {
        return fail(error, type.sourceLine, "the type " + type.name + " continues " + type.continues + ", which no type is");
      }
      // Continuations go one level deep. The target's text is read instead of its index, as a
      // target further down the list has not had its index set yet. A type that continues itself
      // is refused by the same test.
      if (!layout.types[type.continuesIndex].continues.empty()) {
        return fail(error, type.sourceLine, "the type " + type.name + " continues " + type.continues +
                                                ", itself a continuation; write continues = \"" +
                                                layout.types[type.continuesIndex].continues + "\"");
      }
      // No parent also means no carried values here, since the branch above refuses carry without
      // a parent.
      if (!type.parent.empty() || type.lines > 1 || type.tests.empty()) {
        return fail(error, type.sourceLine, "the continuation type " + type.name +
                                                " is one line told by its tests (when = ...), with no parent of its own");
      }
    }
  }
  for (std::size_t i = 0; i < layout.skips.size(); ++i) {
    const SkipRule& rule = layout.skips[i];
    for (std::size_t j = 0; j < i; ++j) {
      if (layout.skips[j].name == rule.name) {
        return fail(error, rule.sourceLine, "a second skip rule named " + rule.name + "; give each rule a name of its own");
      }
    }
  }
  return true;
}

// Follows the parents up from each type until one has none (-1). buildColumns climbs the same
// links by recursion and would not end on a loop in the way this does, so this has to run first.
bool checkNoParentLoop(const FileLayout& layout, std::string* error) {
  for (const RecordType& type : layout.types) {
    std::string chain = type.name;
    int at = type.parentIndex;
    for (std::size_t steps = 0; at >= 0; ++steps) {
      chain += " -> " + layout.types[at].name;
      // A loop that does not hold the starting type never comes back to it: with A under B, and B
      // and C each under the other, the walk from A goes round B and C. The step count ends that
      // walk, as a path without repeats cannot have more steps than there are types.
      if (&layout.types[at] == &type || steps > layout.types.size()) {
        return fail(error, type.sourceLine, "the parents go round in a loop (" + chain +
                                                "); remove the parent of one of these types");
      }
      at = layout.types[at].parentIndex;
    }
  }
  return true;
}

// Own fields, then what continuations add, then the carried values before all.
bool buildColumns(FileLayout& layout, int index, std::vector<int>& state, std::string* error) {
  // 2 marks a type whose columns are built or under way. The mark can be set before the parent is
  // visited because checkNoParentLoop has ruled out coming back here on the way up.
  if (state[index] == 2) return true;
  state[index] = 2;
  RecordType& type = layout.types[index];
  // The parent comes first, wherever it stands in the list, because carry is looked up in its
  // finished columns. Those include what the parent carries itself, so a value can pass down from
  // a grandparent.
  if (type.parentIndex >= 0) {
    if (!buildColumns(layout, type.parentIndex, state, error)) return false;
  }
  const RecordType* parent = type.parentIndex >= 0 ? &layout.types[type.parentIndex] : nullptr;
  type.columns.clear();
  // parent is null when the type names none; resolveNames has then made sure that carry is empty,
  // and the loop does not run.
  for (const std::string& name : type.carry) {
    const int from = findColumn(*parent, name);
    if (from < 0) {
      return fail(error, type.sourceLine, "the type " + type.name + " carries " + name + ", which its parent " +
                                              parent->name + " does not have; its columns are " + columnNames(*parent));
    }
    type.columns.push_back({name, from, parent->columns[from].type});
  }
  for (const FieldAttributes& field : type.fields) {
    if (findColumn(type, field.name) >= 0) {
      return fail(error, field.sourceLine, "the type " + type.name + " has a second column " + field.name +
                                               " (carried or its own); give the field a name of its own");
    }
    type.columns.push_back({field.name, -1, field.valueType});
  }
  // A name the row already has is reused, and a new one gets a column at the end: a row of NAME
  // and TEXT continued by the fields TEXT and NOTE grows to three columns, and addsTo becomes 1,
  // 2. addsTo runs parallel to more.fields.
  for (RecordType& more : layout.types) {
    if (more.continuesIndex != index) continue;
    more.addsTo.clear();
    for (const FieldAttributes& field : more.fields) {
      int to = findColumn(type, field.name);
      if (to < 0) {
        to = static_cast<int>(type.columns.size());
        type.columns.push_back({field.name, -1, field.valueType});
      }
      more.addsTo.push_back(to);
    }
  }
  return true;
}

// Runs after buildColumns has been through the whole list, since a test may look at a column the
// parent carries or one that a continuation added to it.
bool resolveParentTests(FileLayout& layout, std::string* error) {
  for (RecordType& type : layout.types) {
    for (LineTest& test : type.tests) {
      if (test.parentField.empty()) continue;
      if (type.parentIndex < 0) {
        return fail(error, test.sourceLine, "the type " + type.name + " tests its parent's field " + test.parentField +
                                                " but names no parent; write parent = \"TYPE\"");
      }
      const RecordType& parent = layout.types[type.parentIndex];
      test.parentValue = findColumn(parent, test.parentField);
      if (test.parentValue < 0) {
        return fail(error, test.sourceLine, "the parent " + parent.name + " of " + type.name + " has no column " +
                                                test.parentField + "; its columns are " + columnNames(parent));
      }
    }
  }
  return true;
}

// Whether every test of `first` is among those of `later`: then every line
// `later` would take, `first` takes before it.
bool shadows(const RecordType& first, const RecordType& later) {
  // With no tests in `first` this is true whatever `later` holds, so the caller must not compare a
  // default type with a tested one.
  return std::all_of(first.tests.begin(), first.tests.end(), [&](const LineTest& test) {
    return std::any_of(later.tests.begin(), later.tests.end(), [&](const LineTest& other) { return sameTest(test, other); });
  });
}

bool checkToldApart(const FileLayout& layout, std::string* error) {
  for (std::size_t j = 0; j < layout.types.size(); ++j) {
    const RecordType& later = layout.types[j];
    // The order in the file matters. A type that asks for H at byte 1 hides a later one that asks
    // for H there and X at byte 9; written the other way round the two pass, as the narrower one
    // is tried first.
    for (std::size_t i = 0; i < j; ++i) {
      const RecordType& first = layout.types[i];
      if (first.continues != later.continues) continue;
      // The default type is tried after every other: only a second default
      // is never reached.
      if (first.tests.empty() != later.tests.empty()) continue;
      if (!shadows(first, later)) continue;
      return fail(error, later.sourceLine,
                  later.tests.empty()
                      ? "the types " + first.name + " and " + later.name +
                            " can never be told apart: both have no tests, and only one type can take every line; give " +
                            later.name + " a test (when = { at = ..., equals = ... })"
                      : "the types " + first.name + " and " + later.name + " can never be told apart: every line " +
                            later.name + "'s tests take, " + first.name + "'s take before it; give " + later.name +
                            " a test " + first.name + " does not have, or " + first.name + " one more test");
    }
  }
  return true;
}

bool checkSkipRules(const FileLayout& layout, std::string* error) {
  for (const SkipRule& rule : layout.skips) {
    if (!fitForFileName(rule.name)) {
      return fail(error, rule.sourceLine, "the skip rule name \"" + rule.name +
                                              "\" is shown in the report: write letters, digits, _, - and . only");
    }
    for (const std::vector<LineTest>* tests : {&rule.when, &rule.until}) {
      for (const LineTest& test : *tests) {
        if (!test.parentField.empty()) {
          return fail(error, test.sourceLine, "a skip rule tests the line itself, not a parent's field");
        }
      }
    }
  }
  return true;
}

}  // namespace

bool FileLayout::singleRecord() const {
  return types.size() == 1 && types[0].tests.empty() && types[0].parent.empty() && types[0].continues.empty() &&
         skips.empty();
}

int findType(const FileLayout& layout, const std::string& name) {
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    if (layout.types[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool finishFileLayout(FileLayout* layout, std::string* error) {
  if (layout->types.empty()) {
    return fail(error, 0, "the layout has no record type; write [[type]] with a name and fields");
  }
  for (RecordType& type : layout->types) {
    if (type.lines > kMostLines) {
      return fail(error, type.sourceLine, "the type " + type.name + " has " + std::to_string(type.lines) +
                                              " lines; a record has at most " + std::to_string(kMostLines));
    }
    // resolveNames asks whether a continuation type spans more than one line, so counts left at 0
    // have to be worked out in this loop before it runs.
    if (!checkFields(type, error)) return false;
  }
  if (!resolveNames(*layout, error) || !checkNoParentLoop(*layout, error)) return false;
  std::vector<int> state(layout->types.size(), 0);
  for (std::size_t i = 0; i < layout->types.size(); ++i) {
    if (!buildColumns(*layout, static_cast<int>(i), state, error)) return false;
  }
  return resolveParentTests(*layout, error) && checkToldApart(*layout, error) && checkSkipRules(*layout, error);
}

}  // namespace harvel::record_types

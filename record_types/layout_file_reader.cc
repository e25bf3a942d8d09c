/*
 * Turns the text of a TOML layout file into a FileLayout, or into one message with the line it
 * concerns. readLayoutText takes the text through a search for control bytes, a rewriting to ASCII
 * that keeps the line breaks, the TOML parser, and a Reader that walks the parsed tables;
 * finishFileLayout then checks the result as a whole. The Reader's methods return false at the
 * first problem and leave it in failure_. They share base_, the number the file counts positions
 * from, which has to be set before a position is read.
 */
#include "record_types/layout_file_reader.h"

// toml++ 3.3 asserts, in a build without NDEBUG (the sanitizer build, the
// fuzz targets), on some malformed text that its parser then refuses in
// words all the same (a table header such as [/x]): its words are what a
// person needs, so its assertions are off here.
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace harvel::record_types {
namespace {

// The largest position or length a layout gives: nine digits.
constexpr long long kLastByte = 999999999;

// Keeps the line as a number beside the words until readLayoutText joins the two into a message.
struct Failure {
  int line;
  std::string what;
};

// The rewritten text the parser gets has the same line breaks as the file, so this is the file's
// own line. Columns can differ, since an escape is longer than the character it stands for.
int lineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Words for what the file holds, set beside what was wanted: "start is a text in quotes; write a
// whole number".
const char* kindName(toml::node_type type) {
  switch (type) {
    case toml::node_type::string: return "a text in quotes";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::array: return "a list [ ... ]";
    case toml::node_type::table: return "a table { ... }";
    // What is left among the values TOML knows are its dates and times.
    default: return "a date or a time";
  }
}

// Holds the state of one file. base_ and failure_ are not reset by read, so a second file needs a
// Reader of its own.
class Reader {
 public:
  bool read(const toml::table& root, FileLayout* layout);
  const Failure& failure() const { return failure_; }

 private:
  bool fail(int line, std::string what) {
    failure_ = {line, std::move(what)};
    return false;
  }
  // `keys` is written out by hand in most callers (their kKeys), so a new key has to go into that
  // text as well as into the chain of name tests. For a field the list comes from fieldKeyNames.
  bool unknownKey(const toml::key& key, const char* where, const std::string& keys) {
    return fail(static_cast<int>(key.source().begin.line),
                "unknown key \"" + std::string(key.str()) + "\" in " + where + "; the keys there are " + keys);
  }
  bool wrongKind(const toml::node& node, const std::string& key, const char* wanted) {
    return fail(lineOf(node), key + " is " + kindName(node.type()) + "; write " + wanted);
  }

  bool text(const toml::node& node, const std::string& key, std::string* value) {
    const auto* string = node.as_string();
    if (string == nullptr) return wrongKind(node, key, "a text in quotes");
    *value = string->get();
    return true;
  }
  // Both bounds are included, and the value is set once it is known to be in range. Callers rely
  // on that when they narrow the result to int or long.
  bool integer(const toml::node& node, const std::string& key, long long low, long long high, long long* value) {
    const auto* number = node.as_integer();
    if (number == nullptr) return wrongKind(node, key, "a whole number");
    if (number->get() < low || number->get() > high) {
      return fail(lineOf(node), key + " = " + std::to_string(number->get()) + " is out of range; write " +
                                    std::to_string(low) + " to " + std::to_string(high));
    }
    *value = number->get();
    return true;
  }
  bool flag(const toml::node& node, const std::string& key, bool* value) {
    const auto* boolean = node.as_boolean();
    if (boolean == nullptr) return wrongKind(node, key, "true or false");
    *value = boolean->get();
    return true;
  }
  bool texts(const toml::node& node, const std::string& key, std::vector<std::string>* values) {
    const auto* array = node.as_array();
    if (array == nullptr) return wrongKind(node, key, "a list of texts: [\"A\", \"B\"]");
    values->clear();
    // The first item that is no text ends the reading, and the message says "carry's item" to tell
    // the item from the list.
    for (const toml::node& item : *array) {
      std::string value;
      if (!text(item, key + "'s item", &value)) return false;
      values->push_back(std::move(value));
    }
    return true;
  }
  // A table of codes and their labels ({ 1 = "Male", "-9" = "Refused" }),
  // kept in the order the file writes them.
  bool labels(const toml::node& node, const std::string& key, std::vector<types::ValueLabel>* values) {
    const auto* table = node.as_table();
    if (table == nullptr) return wrongKind(node, key, "a table of codes and their labels: { 1 = \"Male\", 2 = \"Female\" }");
    // toml++ keeps a table sorted by key, so walking it gives -9, 1, 2 however the file orders
    // them. Each label is noted with the place of its code and sorted by that place, which brings
    // back the written order.
    std::vector<std::pair<toml::source_position, types::ValueLabel>> written;
    for (auto&& [code, label] : *table) {
      std::string text;
      // this-> is needed because the local string hides the method of the same name.
      if (!this->text(label, key + "'s label of " + std::string(code.str()), &text)) return false;
      written.push_back({code.source().begin, {std::string(code.str()), std::move(text)}});
    }
    std::stable_sort(written.begin(), written.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    values->clear();
    for (auto& [at, label] : written) values->push_back(std::move(label));
    return true;
  }
  // A position as the file counts it, from 0 here.
  bool position(const toml::node& node, const std::string& key, long* value) {
    // The lowest number allowed is the base itself, so the result cannot be negative: when
    // counting from 1, a 1 gives 0 and a 0 is refused.
    long long number = 0;
    if (!integer(node, key, base_, kLastByte, &number)) return false;
    *value = static_cast<long>(number - base_);
    return true;
  }

  bool readTest(const toml::node& node, LineTest* test);
  bool readTests(const toml::node& node, const std::string& key, std::vector<LineTest>* tests);
  bool readField(const toml::node& node, FieldAttributes* field);
  bool readType(const toml::table& table, RecordType* type);
  bool readGroup(const toml::table& table, GroupDraft* draft);
  bool placeGroups(std::vector<GroupDraft>& drafts, const std::vector<std::pair<std::size_t, std::string>>& marks,
                   RecordType* type);
  bool readSkip(const toml::table& table, SkipRule* rule);
  template <typename Item, typename ReadOne>
  bool readTables(const toml::node& node, const char* key, std::vector<Item>* items, ReadOne readOne);

  // Stays 1 when the file has no count_from. readField adds it back in its messages, so that they
  // show the numbers as the file writes them.
  long long base_ = 1;
  Failure failure_;
};

// Gathers the keys in whatever order they come and judges their combination after the loop, when
// it is known which are present. The kinds of test are counted on the way, because a second one
// overwrites the kind, and may overwrite the values, that the first one set.
bool Reader::readTest(const toml::node& node, LineTest* test) {
  const auto* table = node.as_table();
  if (table == nullptr) return wrongKind(node, "a test", "a table such as { at = 1, equals = \"H\" }");
  *test = LineTest();
  test->sourceLine = lineOf(node);
  static const std::string kKeys = "at, length, equals, one_of, prefix, class, blank, form_feed, parent_field";
  bool hasAt = false, hasLength = false;
  int kinds = 0;
  for (auto&& [key, value] : *table) {
    const std::string name(key.str());
    if (name == "at") {
      if (!position(value, name, &test->start)) return false;
      hasAt = true;
    } else if (name == "length") {
      long long length = 0;
      if (!integer(value, name, 1, kLastByte, &length)) return false;
      test->length = static_cast<long>(length);
      hasLength = true;
    } else if (name == "equals" || name == "prefix") {
      std::string one;
      if (!text(value, name, &one)) return false;
      if (one.empty()) return fail(lineOf(value), name + " = \"\" takes every line; write the bytes to look for");
      test->values = {one};
      test->kind = name == "equals" ? LineTest::Kind::kEquals : LineTest::Kind::kPrefix;
      ++kinds;
    } else if (name == "one_of") {
      if (!texts(value, name, &test->values)) return false;
      if (test->values.empty()) return fail(lineOf(value), "one_of = [] takes no line; write the texts to look for");
      for (const std::string& one : test->values) {
        if (one.empty()) return fail(lineOf(value), "one_of holds \"\", which takes every line; write the bytes to look for");
      }
      // one_of shares the kind of equals, which is stored as a list of one text; the two differ in
      // the number of values alone.
      test->kind = LineTest::Kind::kEquals;
      ++kinds;
    } else if (name == "class") {
      std::string which;
      if (!text(value, name, &which)) return false;
      if (which == "digits") test->byteClass = ByteClass::kDigits;
      else if (which == "letters") test->byteClass = ByteClass::kLetters;
      else if (which == "blanks") test->byteClass = ByteClass::kBlanks;
      else if (which == "not_blank") test->byteClass = ByteClass::kNotBlank;
      else return fail(lineOf(value), "class = \"" + which + "\" is no class of bytes; write digits, letters, blanks or not_blank");
      test->kind = LineTest::Kind::kClass;
      ++kinds;
    } else if (name == "blank" || name == "form_feed") {
      bool on = false;
      if (!flag(value, name, &on)) return false;
      if (!on) return fail(lineOf(value), name + " = false tests nothing; write " + name + " = true or leave it out");
      test->kind = name == "blank" ? LineTest::Kind::kBlank : LineTest::Kind::kFormFeed;
      ++kinds;
    } else if (name == "parent_field") {
      if (!text(value, name, &test->parentField)) return false;
    } else {
      return unknownKey(key, "a test", kKeys);
    }
  }
  // equals beside one_of counts 2 and is refused although both end as kEquals; a test with nothing
  // but `at` counts 0.
  if (kinds != 1) {
    return fail(test->sourceLine, std::string(kinds == 0 ? "a test says nothing to look for" : "a test says more than one thing to look for") +
                                      "; write one of equals, one_of, prefix, class, blank or form_feed (a list of tests must all pass)");
  }
  // These kinds look at one place, so they need `at`. On a parent's field it may be left out, and
  // start then keeps the value that LineTest begins with.
  const bool placed = test->kind == LineTest::Kind::kEquals || test->kind == LineTest::Kind::kClass;
  if (placed && !hasAt && test->parentField.empty()) {
    return fail(test->sourceLine, "the test does not say where to look; write at = N, the first byte to compare");
  }
  if (!placed && hasAt) {
    return fail(test->sourceLine, "at goes with equals, one_of and class; a prefix, blank or form_feed test looks at the whole line");
  }
  if (test->kind == LineTest::Kind::kClass) {
    // A class test without a length looks at a single byte.
    if (!hasLength) test->length = 1;
  } else if (hasLength) {
    return fail(test->sourceLine, "length goes with class; equals and one_of compare as many bytes as their texts hold");
  }
  if (!test->parentField.empty() && (test->kind == LineTest::Kind::kBlank || test->kind == LineTest::Kind::kFormFeed)) {
    return fail(test->sourceLine, "a parent's field is tested with equals, one_of, prefix or class");
  }
  return true;
}

// Takes one test or a list of them, so when = { ... } and when = [ { ... } ] give the same result.
// An empty list is refused: without tests a type would count as the default type, which takes what
// the others leave.
bool Reader::readTests(const toml::node& node, const std::string& key, std::vector<LineTest>* tests) {
  tests->clear();
  if (const auto* array = node.as_array()) {
    if (array->empty()) return fail(lineOf(node), key + " = [] holds no test; write one, or leave " + key + " out");
    for (const toml::node& item : *array) {
      LineTest test;
      if (!readTest(item, &test)) return false;
      tests->push_back(std::move(test));
    }
    return true;
  }
  LineTest test;
  if (!readTest(node, &test)) return false;
  tests->push_back(std::move(test));
  return true;
}

// Handles the keys of the field's place itself and passes other names on to findFieldKey. What
// concerns more than one key waits until after the loop, because toml++ hands out the keys sorted
// and not as written: end comes before start, and length before both name and start.
bool Reader::readField(const toml::node& node, FieldAttributes* field) {
  const auto* table = node.as_table();
  if (table == nullptr) return wrongKind(node, "a field", "a table such as { name = \"YEAR\", start = 2, length = 4 }");
  *field = FieldAttributes();
  field->sourceLine = lineOf(node);
  bool hasName = false, hasStart = false, hasLength = false, hasEnd = false, typeGiven = false;
  long end = 0;
  for (auto&& [key, value] : *table) {
    const std::string name(key.str());
    if (name == "name") {
      if (!text(value, name, &field->name)) return false;
      hasName = true;
    } else if (name == "start") {
      if (!position(value, name, &field->start)) return false;
      hasStart = true;
    } else if (name == "end") {
      if (!position(value, name, &end)) return false;
      hasEnd = true;
    } else if (name == "length") {
      long long length = 0;
      if (!integer(value, name, 1, kLastByte, &length)) return false;
      field->length = static_cast<long>(length);
      hasLength = true;
    } else if (name == "line") {
      long long line = 0;
      // The limit of 300 also stands in readType and, as kMostLines, in finishFileLayout; a change
      // has to reach all three.
      if (!integer(value, name, 1, 300, &line)) return false;
      field->line = static_cast<int>(line);
    } else if (const FieldKey* extra = findFieldKey(name)) {
      // The key's entry says which member of `given` is to be filled, and its set function then
      // carries the value over to the field. That way a new key of a known kind needs no change
      // here, while a new kind needs a case in this switch.
      KeyValue given;
      given.kind = extra->kind;
      bool ok = true;
      switch (extra->kind) {
        case KeyValue::Kind::kText: ok = text(value, name, &given.text); break;
        case KeyValue::Kind::kInteger: {
          const auto* number = value.as_integer();
          // The number is taken without a range, unlike in integer(), so a limit for such a key
          // has to come from its set function. The comma expression stores the number and then
          // yields true.
          ok = number != nullptr ? (given.integer = number->get(), true) : wrongKind(value, name, "a whole number");
          break;
        }
        case KeyValue::Kind::kBoolean: ok = flag(value, name, &given.boolean); break;
        case KeyValue::Kind::kTexts: ok = texts(value, name, &given.texts); break;
        case KeyValue::Kind::kLabels: ok = labels(value, name, &given.labels); break;
      }
      // Kept apart from the field because valueType starts as text: afterwards it could not tell a
      // type left out from one written as text, and settleFieldAttributes decides by that whether
      // decimals make the field a decimal.
      typeGiven = typeGiven || name == "type";
      if (!ok) return false;
      std::string why;
      // The set function is given no line, so its words are joined here with the line of the
      // value.
      if (!extra->set(given, field, &why)) return fail(lineOf(value), why);
    } else {
      return unknownKey(key, "a field", fieldKeyNames());
    }
  }
  if (!hasName || field->name.empty()) return fail(field->sourceLine, "a field without a name; write name = \"...\"");
  if (!hasStart) return fail(field->sourceLine, "the field " + field->name + " has no start; write start = N");
  // Equal flags mean that both keys are there or that neither is; one test refuses both cases, and
  // the message tells them apart.
  if (hasLength == hasEnd) {
    return fail(field->sourceLine, "the field " + field->name + (hasLength ? " has both length and end" : " has neither length nor end") +
                                       "; write one of them: length = N, or end = N (its last byte)");
  }
  if (hasEnd) {
    if (end < field->start) {
      return fail(field->sourceLine, "the field " + field->name + " ends (end = " + std::to_string(end + base_) +
                                         ") before it starts (start = " + std::to_string(field->start + base_) + ")");
    }
    // Both places count from 0 by now and `end` is the field's last byte, hence the 1: start = 2
    // and end = 5 in a file that counts from 1 become 1 and 4, and the length is 4. The check
    // above keeps the result at 1 or more.
    field->length = end - field->start + 1;
  }
  std::string why;
  if (!settleFieldAttributes(field, typeGiven, &why)) return fail(field->sourceLine, why);
  return true;
}

// Passes each table of an array to the member function readOne. An item joins the list once it has
// been read in full, so one that fails does not reach the layout, though those before it stay.
template <typename Item, typename ReadOne>
bool Reader::readTables(const toml::node& node, const char* key, std::vector<Item>* items, ReadOne readOne) {
  const auto* array = node.as_array();
  if (array == nullptr || !array->is_array_of_tables()) {
    return fail(lineOf(node), std::string(key) + " is " + kindName(node.type()) + "; write each as [[" + key + "]] followed by its keys");
  }
  for (const toml::node& item : *array) {
    Item one;
    // as_table cannot give null here, since the test above has made sure that the items are
    // tables.
    if (!(this->*readOne)(*item.as_table(), &one)) return false;
    items->push_back(std::move(one));
  }
  return true;
}

// Keeps the names of other types as text, because a parent may be written further down;
// finishFileLayout turns them into indices when the whole file has been read.
bool Reader::readType(const toml::table& table, RecordType* type) {
  type->sourceLine = lineOf(table);
  static const std::string kKeys = "name, when, lines, line_length, parent, carry, continues, fields, [[type.group]]";
  bool hasFields = false;
  std::vector<GroupDraft> groups;
  // Where a { group = "NAME" } in the fields puts a group's columns: before
  // the field read after it.
  std::vector<std::pair<std::size_t, std::string>> marks;
  for (auto&& [key, value] : table) {
    const std::string name(key.str());
    if (name == "name") {
      if (!text(value, name, &type->name)) return false;
    } else if (name == "when") {
      if (!readTests(value, name, &type->tests)) return false;
    } else if (name == "lines") {
      long long lines = 0;
      if (!integer(value, name, 1, 300, &lines)) return false;
      type->lines = static_cast<int>(lines);
    } else if (name == "line_length") {
      long long length = 0;
      if (!integer(value, name, 1, kLastByte, &length)) return false;
      type->lineLength = static_cast<long>(length);
    } else if (name == "parent") {
      if (!text(value, name, &type->parent)) return false;
    } else if (name == "carry") {
      if (!texts(value, name, &type->carry)) return false;
    } else if (name == "continues") {
      if (!text(value, name, &type->continues)) return false;
    } else if (name == "fields") {
      const auto* array = value.as_array();
      if (array == nullptr) return wrongKind(value, name, "a list of fields: [ { name = ..., start = ..., length = ... }, ... ]");
      for (const toml::node& item : *array) {
        // A table with the key group is a mark and not a field. It is noted by the number of
        // fields read before it: in [ A, { group = "G" }, B ] the mark gets 1, so G's columns go
        // between A and B.
        if (const toml::table* mark = item.as_table(); mark != nullptr && mark->contains("group")) {
          std::string group;
          // If the group's name is no text, the message that text() left is replaced by the one
          // below.
          if (mark->size() != 1 || !text(*mark->get("group"), "group", &group)) {
            return fail(lineOf(item), "{ group = \"NAME\" } places a group's columns among the fields and holds nothing else");
          }
          marks.emplace_back(type->fields.size(), group);
          continue;
        }
        FieldAttributes field;
        if (!readField(item, &field)) return false;
        type->fields.push_back(std::move(field));
      }
      hasFields = true;
    } else if (name == "group") {
      if (!readTables(value, "type.group", &groups, &Reader::readGroup)) return false;
    } else {
      return unknownKey(key, "a [[type]]", kKeys);
    }
  }
  // Placing a group needs the fields, the groups and line_length together, so it waits for the end
  // of the loop. Marks without a single group go in as well, so that placeGroups can refuse a mark
  // whose group does not exist.
  if (!groups.empty() || !marks.empty()) {
    if (!placeGroups(groups, marks, type)) return false;
  }
  if (type->name.empty()) return fail(type->sourceLine, "a [[type]] without a name; write name = \"...\"");
  // fields = [] counts as given, which allows a type made of groups alone. If no field comes from
  // the groups either, checkFields refuses the type later.
  if (!hasFields) return fail(type->sourceLine, "the type " + type->name + " has no fields; write fields = [ { name = ..., start = ..., length = ... } ]");
  return true;
}

// Reads the group's fields once, as they are written; the repeated ones are made when placeGroups
// hands the draft to appendOccurrences.
bool Reader::readGroup(const toml::table& table, GroupDraft* draft) {
  RepeatedGroup& group = draft->group;
  group.sourceLine = lineOf(table);
  static const std::string kKeys = "name, occurs, stride, fields";
  for (auto&& [key, value] : table) {
    const std::string name(key.str());
    if (name == "name") {
      if (!text(value, name, &group.name)) return false;
    } else if (name == "occurs") {
      long long occurs = 0;
      if (!integer(value, name, 1, kMostOccurrences, &occurs)) return false;
      group.occurs = static_cast<int>(occurs);
    } else if (name == "stride") {
      long long stride = 0;
      if (!integer(value, name, 1, kLastByte, &stride)) return false;
      group.stride = static_cast<long>(stride);
    } else if (name == "fields") {
      const auto* array = value.as_array();
      if (array == nullptr) return wrongKind(value, name, "a list of fields: [ { name = ..., start = ..., length = ... }, ... ]");
      for (const toml::node& item : *array) {
        FieldAttributes field;
        if (!readField(item, &field)) return false;
        draft->fields.push_back(std::move(field));
      }
    } else {
      return unknownKey(key, "a [[type.group]]", kKeys);
    }
  }
  return true;
}

// The type's fields with each group's occurrences where its mark stands,
// or after every field when it has none.
bool Reader::placeGroups(std::vector<GroupDraft>& drafts,
                         const std::vector<std::pair<std::size_t, std::string>>& marks, RecordType* type) {
  // Holds, for each group, how many of the type's own fields go before it. Starting at the full
  // count puts a group at the end unless a mark moves it.
  std::vector<std::size_t> placedAt(drafts.size(), type->fields.size());
  std::vector<bool> marked(drafts.size(), false);
  for (const auto& [at, name] : marks) {
    std::size_t i = 0;
    while (i < drafts.size() && drafts[i].group.name != name) ++i;
    if (i == drafts.size()) {
      return fail(type->sourceLine, "the fields of the type " + type->name + " place the group " + name +
                                        ", which no [[type.group]] of the type names");
    }
    if (marked[i]) return fail(type->sourceLine, "the fields of the type " + type->name + " place the group " + name + " twice");
    marked[i] = true;
    placedAt[i] = at;
  }
  std::vector<std::size_t> order(drafts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The sort is stable, so groups that share a place keep the order of their [[type.group]]
  // tables.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return placedAt[a] < placedAt[b]; });
  std::vector<FieldAttributes> fields;
  std::size_t next = 0;  // the type's own fields placed so far
  // Own fields are moved over up to the group's place, then the group's columns follow. With own
  // fields A and B and a group placed at 1, the result is A, the group's columns, B. As the places
  // are sorted, `next` never has to go back.
  for (std::size_t i : order) {
    for (; next < placedAt[i]; ++next) fields.push_back(std::move(type->fields[next]));
    std::string error;
    if (!appendOccurrences(drafts[i], type->lineLength, base_, &fields, &error)) {
      return fail(drafts[i].group.sourceLine, error);
    }
    // Groups are listed in the order they are placed, which can differ from the order of their
    // tables in the file.
    type->groups.push_back(drafts[i].group);
  }
  for (; next < type->fields.size(); ++next) fields.push_back(std::move(type->fields[next]));
  // The old list holds moved-out fields by now and is replaced as a whole. When a group fails
  // above, the list is left in that state, but readTables then drops the type.
  type->fields = std::move(fields);
  return true;
}

// Notes where each test stands and reads the tests after the loop, since the kind of the rule
// decides which keys may go together and where their tests are stored.
bool Reader::readSkip(const toml::table& table, SkipRule* rule) {
  rule->sourceLine = lineOf(table);
  static const std::string kKeys = "name, when, page_break, until, through, section_start, section_end";
  const toml::node* when = nullptr;
  const toml::node* pageBreak = nullptr;
  const toml::node* until = nullptr;
  const toml::node* through = nullptr;
  const toml::node* sectionStart = nullptr;
  const toml::node* sectionEnd = nullptr;
  for (auto&& [key, value] : table) {
    const std::string name(key.str());
    if (name == "name") {
      if (!text(value, name, &rule->name)) return false;
    } else if (name == "when") when = &value;
    else if (name == "page_break") pageBreak = &value;
    else if (name == "until") until = &value;
    else if (name == "through") through = &value;
    else if (name == "section_start") sectionStart = &value;
    else if (name == "section_end") sectionEnd = &value;
    else return unknownKey(key, "a [[skip]]", kKeys);
  }
  if (rule->name.empty()) return fail(rule->sourceLine, "a [[skip]] without a name; write name = \"...\"");
  // Each pointer counts 1 when its key is present. These three keys name the kind of rule, so
  // exactly one has to be there.
  const int kinds = (when != nullptr) + (pageBreak != nullptr) + (sectionStart != nullptr);
  if (kinds != 1) {
    return fail(rule->sourceLine, "the skip rule " + rule->name +
                                      " must be one of: when = TEST (a line to skip); page_break = TEST with until = TEST "
                                      "or through = TEST (a heading); section_start = TEST with section_end = TEST");
  }
  if (when != nullptr) {
    if (until || through || sectionEnd) return fail(rule->sourceLine, "the skip rule " + rule->name + " has when = ...: until, through and section_end go with page_break and section_start");
    rule->kind = SkipRule::Kind::kLine;
    return readTests(*when, "when", &rule->when);
  }
  if (pageBreak != nullptr) {
    // The first comparison is true when until and through are both present or both missing; a
    // heading needs one of the two.
    if ((until != nullptr) == (through != nullptr) || sectionEnd != nullptr) {
      return fail(rule->sourceLine, "the heading rule " + rule->name +
                                        " needs one end: until = TEST (the heading ends before that line) or through = TEST (it ends with it)");
    }
    rule->kind = SkipRule::Kind::kHeading;
    // Either key's test is stored in rule->until, so this flag is what tells whether the line that
    // passes it still belongs to the heading.
    rule->through = through != nullptr;
    return readTests(*pageBreak, "page_break", &rule->when) &&
           readTests(until != nullptr ? *until : *through, until != nullptr ? "until" : "through", &rule->until);
  }
  if (sectionEnd == nullptr || until || through) {
    return fail(rule->sourceLine, "the section rule " + rule->name + " needs section_end = TEST beside section_start");
  }
  // `when` opens a section and `until` closes it. The rule is for the lines outside, the reverse
  // of a heading, where the lines in between are the ones skipped.
  rule->kind = SkipRule::Kind::kOutside;
  return readTests(*sectionStart, "section_start", &rule->when) && readTests(*sectionEnd, "section_end", &rule->until);
}

// Adds to layout->types and layout->skips without clearing them, so it expects an empty layout, as
// readLayoutText passes it.
bool Reader::read(const toml::table& root, FileLayout* layout) {
  // The base first, wherever it is written: every position depends on it.
  if (const toml::node* base = root.get("count_from")) {
    if (!integer(*base, "count_from", 0, 1, &base_)) return false;
  }
  for (auto&& [key, value] : root) {
    const std::string name(key.str());
    if (name == "count_from") continue;
    if (name == "type") {
      if (!readTables(value, "type", &layout->types, &Reader::readType)) return false;
    } else if (name == "skip") {
      if (!readTables(value, "skip", &layout->skips, &Reader::readSkip)) return false;
    } else {
      return unknownKey(key, "the layout file", "count_from, [[type]] and [[skip]]");
    }
  }
  return true;
}

// The layout file's text with every character past ASCII written as an
// escape, for the parser: TOML allows such characters only in strings and
// comments, and toml++ 3.3 looks one up, wherever it meets it outside a
// string (an error's words take in the rest of a bad value too), in a table
// of blanks that misses most of U+00A1 to U+0499, reaching code it marks
// unreachable. So the parser sees ASCII alone: a character in a string as
// \uXXXX (a literal string becomes the basic string of the same text), one
// in a comment as '?'. Strings end on their line. Fails with the line of a
// character outside any string, or of bytes that are no UTF-8.
bool asciiForParser(std::string_view text, std::string* ascii, int* badLine) {
  static const char kHex[] = "0123456789ABCDEF";
  ascii->clear();
  int line = 1;
  std::size_t i = 0;
  // Appends the character at `i` as an escape and moves past it.
  auto escape = [&]() {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // Refuses a continuation byte in first place (extra is -1), a lead byte that would go past
    // U+10FFFF, and a character cut off by the end of the text. `i` has not moved then, and the
    // code after the string loop relies on that to find the bad byte.
    if (extra < 0 || lead > 0xF4 || i + extra >= text.size()) return false;
    std::uint32_t code = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    // Refuses a code written in more bytes than it needs (C0 80 would give 0, below the least
    // 0x80), one past the last code point, and the surrogates, which UTF-8 does not allow.
    if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    *ascii += code > 0xFFFF ? "\\U" : "\\u";
    // Writes the digits from the highest down: four of them from shift 12, eight from shift 28.
    for (int shift = code > 0xFFFF ? 28 : 12; shift >= 0; shift -= 4) *ascii += kHex[(code >> shift) & 15];
    i += extra + 1;
    return true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      *ascii += text[i++];
    } else if (c == '#') {
      // Stops before the line break, so that the outer loop copies and counts it. A '?' is written
      // for each byte, so a character of two bytes leaves two.
      for (; i < text.size() && text[i] != '\n'; ++i) *ascii += static_cast<unsigned char>(text[i]) >= 0x80 ? '?' : text[i];
    } else if (c == '"' || c == '\'') {
      *ascii += '"';
      // Runs to the quote that opened the string or to the end of the line. `i` moves in the body,
      // because an escape takes up more than one byte. If the line ends first, no closing quote is
      // written and the parser is left to judge the result.
      for (++i; i < text.size() && text[i] != c && text[i] != '\n';) {
        const char inside = text[i];
        if (static_cast<unsigned char>(inside) >= 0x80) {
          if (!escape()) break;
        } else if (c == '"' && inside == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          *ascii += text.substr(i, 2);
          // The backslash and the byte after it are passed over together, so that the quote in \"
          // does not end the string.
          i += 2;
        } else {
          // A literal string's backslashes and double quotes are its own.
          if (c == '\'' && (inside == '\\' || inside == '"')) *ascii += '\\';
          *ascii += inside;
          ++i;
        }
      }
      // After a failed escape `i` rests on a byte past ASCII; in the other cases the loop ends on
      // the quote, a line break or the end of the text. `line` is still right, since no line break
      // is passed inside the string loop.
      if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) {
        *badLine = line;
        return false;
      }
      if (i < text.size() && text[i] == c) {
        *ascii += '"';
        ++i;
      }
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      *badLine = line;
      return false;
    } else {
      *ascii += text[i++];
    }
  }
  return true;
}

}  // namespace

// Looks for a line that opens with [[type or [[skip, with blanks allowed before and after the
// brackets, and parses nothing. Four letters are compared, so [[type.group]] counts as well, while
// a file that writes its types as type = [ ... ] does not.
bool looksLikeLayoutFile(std::string_view text) {
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos) {
      line.remove_prefix(first);
      if (line.substr(0, 2) == "[[") {
        line.remove_prefix(2);
        // When only blanks follow the brackets, the search gives npos; min turns that into the
        // rest of the line, as remove_prefix must not go past the end.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.substr(0, 4) == "type" || line.substr(0, 4) == "skip") return true;
      }
    }
    // After a last line without a line break this is one past the size, which ends the loop.
    from = end + 1;
  }
  return false;
}

bool readLayoutText(std::string_view text, FileLayout* layout, std::string* error) {
  *layout = FileLayout();
  // A UTF-8 byte order mark goes first, since asciiForParser would refuse it as a character
  // outside quotes.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // TOML allows no control byte but a tab and the line ends, anywhere.
  const std::size_t control = std::find_if(text.begin(), text.end(), [](char c) {
                                const unsigned char byte = static_cast<unsigned char>(c);
                                return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
                              }) - text.begin();
  if (control < text.size()) {
    *error = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + control, '\n')) +
             ": a control byte (" + std::to_string(static_cast<unsigned char>(text[control])) +
             "); a layout file is text: write a byte to test for as an escape in quotes (\"\\f\", \"\\u0000\")";
    return false;
  }
  std::string ascii;
  int badLine = 0;
  if (!asciiForParser(text, &ascii, &badLine)) {
    *error = "line " + std::to_string(badLine) +
             ": a character past ASCII outside quotes, or bytes that are no UTF-8; a layout file is UTF-8, and "
             "names and texts with such characters go in quotes (name = \"Gr\u00f6\u00dfe\")";
    return false;
  }
  toml::table root;
  try {
    // The parser decodes the escapes again, so strings reach the Reader with their own characters,
    // in UTF-8. It throws on text that is no TOML, and the handler turns that into a message of
    // the same form as the others.
    root = toml::parse(ascii);
  } catch (const toml::parse_error& broken) {
    *error = "line " + std::to_string(broken.source().begin.line) + ": not TOML: " + std::string(broken.description()) +
             " (harvel-layout(5) shows the form of a layout file)";
    return false;
  }
  Reader reader;
  if (!reader.read(root, layout)) {
    *error = "line " + std::to_string(reader.failure().line) + ": " + reader.failure().what;
    return false;
  }
  // Messages from here bring their "line N: " with them, so nothing is added.
  return finishFileLayout(layout, error);
}

bool readLayoutFile(const std::string& name, std::string_view text, FileLayout* layout, std::string* error) {
  if (readLayoutText(text, layout, error)) return true;
  // "line N: what" becomes "NAME:N: what".
  if (error->rfind("line ", 0) == 0) {
    const std::size_t colon = error->find(": ");
    *error = name + ":" + error->substr(5, colon - 5) + error->substr(colon);
  } else {
    *error = name + ": " + *error;
  }
  return false;
}

}  // namespace harvel::record_types

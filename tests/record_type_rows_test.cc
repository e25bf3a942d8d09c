// The rows of record types written straight from their lines, with the
// lines found in the bytes the file layer holds (RecordTypeRows, sortLines
// by blocks), against the general way: every line read alone and every
// row's values written by TextRows. Random, seeded layouts (tests on bytes
// at a place, one_of, prefixes, classes, defaults, parents carrying fields
// over several levels, tests on a parent's field, records of two lines,
// continuation lines) over random data (marked bytes of both forms, blanks
// for --trim, control bytes and bytes past ASCII, short lines, lines over
// 255 bytes, every mix of CR and LF), in CSV and JSON Lines, with typed
// columns and without, on both kernel paths; and layouts of one-line types
// each told by its first byte, which the sorter hands on by a table of that
// byte. Then the type each line gets, by the sorter's table of first bytes,
// against the first type whose tests the line passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "batch/record_type_rows.h"
#include "batch/text_rows.h"
#include "batch/typed_columns.h"
#include "record_types/data_lines.h"
#include "record_types/file_layout.h"
#include "record_types/layout_file_reader.h"
#include "record_types/line_test.h"
#include "record_types/record_sorter.h"
#include "support/fake_file_system.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel::batch {
namespace {

using record_types::FileLayout;
using record_types::ParentRecord;
using record_types::RecordSorter;

// One output a type, on `disk` as "t<i>", and the rejects as "rejects";
// with `typed`, each typed column by its writer, the columns of all types
// numbered on in `valueNames`.
class Outputs final : public record_types::RecordSink {
 public:
  Outputs(const FileLayout& layout, RowFormat format, bool trim, bool typed, bool lines, KernelPath path,
          FakeFileSystem& disk)
      : lines_(lines), types_(layout.types.size()) {
    for (std::size_t i = 0; i < layout.types.size(); ++i) {
      if (layout.types[i].continuesIndex >= 0) continue;
      Type& type = types_[i];
      std::vector<std::string> names;
      for (const record_types::RowColumn& column : layout.types[i].columns) names.push_back(column.name);
      type.form = makeRowForm(format, names);
      for (std::size_t c = 0; typed && c < layout.types[i].columns.size(); ++c) {
        const record_types::RowColumn& column = layout.types[i].columns[c];
        valueNames.push_back(column.name);
        if (!writtenByType(column.type)) {
          type.typed.byColumn.push_back(nullptr);
          continue;
        }
        type.typed.writers.push_back(
            std::make_unique<TypedValueWriter>(column.type, valueNames.size() - 1, format == RowFormat::kJsonLines));
        type.typed.byColumn.push_back(type.typed.writers.back().get());
      }
      type.form->setColumnWriters(type.typed.byColumn);
      std::string file = "t";
      file += std::to_string(i);
      EXPECT_TRUE(openOutputFile(disk, file, &type.output).ok());
      type.rows = std::make_unique<TextRows>(*type.output, *type.form, trim);
      EXPECT_TRUE(type.rows->writeStart(names).ok());
      type.lineRows =
          std::make_unique<RecordTypeRows>(layout.types[i], *type.form, trim, *type.output, *type.rows, path);
    }
    EXPECT_TRUE(openOutputFile(disk, "rejects", &rejects_).ok());
  }

  Status row(int type, const std::vector<std::string_view>& values) override {
    HARVEL_RETURN_IF_FAILED(types_[type].lineRows->flush());
    return types_[type].rows->writeRow(values);
  }
  Status reject(long lineNumber, std::string_view line) override {
    HARVEL_RETURN_IF_FAILED(rejects_->write(std::to_string(lineNumber)));
    HARVEL_RETURN_IF_FAILED(rejects_->write(":"));
    HARVEL_RETURN_IF_FAILED(rejects_->write(line));
    return rejects_->write("\n");
  }
  bool takesLines(int) const override { return lines_; }
  Status lineRow(int type, std::string_view line, ParentRecord parent) override {
    return types_[type].lineRows->writeRow(line, parent);
  }

  void close() {
    for (Type& type : types_) {
      if (type.output == nullptr) continue;
      EXPECT_TRUE(type.lineRows->flush().ok());
      EXPECT_TRUE(type.output->close().ok());
    }
    EXPECT_TRUE(rejects_->close().ok());
  }

  std::vector<std::string> valueNames;

 private:
  struct Type {
    std::unique_ptr<RowForm> form;
    TypedColumns typed;
    std::unique_ptr<TextOutput> output;
    std::unique_ptr<TextRows> rows;
    std::unique_ptr<RecordTypeRows> lineRows;
  };
  bool lines_;
  std::vector<Type> types_;
  std::unique_ptr<TextOutput> rejects_;
};

// ------------------------------------------------------------ random input

std::string pick(std::mt19937& random, std::string_view from) { return std::string(1, from[random() % from.size()]); }

// A test on the line's first bytes, or on the parent's field `parentField`.
std::string randomTest(std::mt19937& random, const std::string& parentField = "") {
  const std::string on = parentField.empty() ? "" : "parent_field = \"" + parentField + "\", ";
  switch (random() % 5) {
    case 0: return "{ " + on + "at = 1, equals = \"" + pick(random, "ABC+") + "\" }";
    case 1: return "{ " + on + "at = " + std::to_string(1 + random() % 2) + ", equals = \"" + pick(random, "ABC") +
                   pick(random, "AB0") + "\" }";
    case 2: return "{ " + on + "at = 1, one_of = [\"" + pick(random, "ABC") + "\", \"" + pick(random, "+5") +
                   pick(random, "A0") + "\"] }";
    case 3: return "{ " + on + "prefix = \"" + pick(random, "ABC") + pick(random, "AB0 ") + "\" }";
    default: return "{ " + on + "at = 2, length = 2, class = \"" + (random() % 2 == 0 ? "digits" : "letters") + "\" }";
  }
}

// The fields of type `t`, on lines 1 to `lines`, their names added to
// `columns`.
std::string randomFields(std::mt19937& random, int t, int lines, std::vector<std::string>* columns) {
  std::string fields;
  for (int line = 1; line <= lines; ++line) {
    std::size_t start = 1 + random() % 4;
    const int count = 1 + static_cast<int>(random() % 5);
    for (int f = 0; f < count; ++f) {
      const std::size_t length = 1 + random() % (random() % 4 == 0 ? 70 : 12);
      std::string name = "f";
      name += std::to_string(t) + "_" + std::to_string(line) + std::to_string(f);
      // Now and then a number, which most of the random bytes are not,
      // or a text with missing codes that some of them are.
      const unsigned kind = random() % 8;
      const std::string typed = kind < 2   ? ", type = \"integer\""
                                : kind < 3 ? ", missing = [\"A\", \"\", \"B,\"]"
                                           : "";
      fields += (fields.empty() ? "" : ", ") + std::string("{ name = \"") + name + "\", line = " +
                std::to_string(line) + ", start = " + std::to_string(start) + ", length = " +
                std::to_string(length) + typed + " }";
      columns->push_back(name);
      start += length + random() % 3;
    }
  }
  return fields;
}

// The carry of a child of a type with `columns`, the names carried added to
// `carried`.
std::string randomCarry(std::mt19937& random, const std::vector<std::string>& columns,
                        std::vector<std::string>* carried) {
  std::string carry;
  for (const std::string& name : columns) {
    if (random() % 2 == 0) {
      carry += (carry.empty() ? "\"" : ", \"") + name + "\"";
      carried->push_back(name);
    }
  }
  return "carry = [" + carry + "]\n";
}

// A layout file's text; `plain`: one-line types with tests on their line
// alone or none, which the choice test models.
std::string randomLayout(std::mt19937& random, bool plain) {
  std::string layout;
  const int types = 1 + static_cast<int>(random() % 5);
  std::vector<std::vector<std::string>> columns(types);
  for (int t = 0; t < types; ++t) {
    std::string type = "[[type]]\nname = \"t" + std::to_string(t) + "\"\n";
    const bool last = t == types - 1;
    const bool continuation = !plain && t > 0 && random() % 6 == 0;
    const int parent = !plain && t > 0 && !continuation && random() % 2 == 0 ? static_cast<int>(random() % t) : -1;
    if (continuation) {
      type += "continues = \"t" + std::to_string(random() % t) + "\"\nwhen = { prefix = \"+\" }\n";
    } else if (parent >= 0 && !columns[parent].empty() && random() % 4 == 0) {
      type += "parent = \"t" + std::to_string(parent) + "\"\nwhen = [ " + randomTest(random) + ", " +
              randomTest(random, columns[parent][random() % columns[parent].size()]) + " ]\n";
    } else if (!(last && random() % 3 == 0)) {
      // The last type is the default (no test) now and then.
      type += random() % 5 == 0 ? "when = [ " + randomTest(random) + ", " + randomTest(random) + " ]\n"
                                : "when = " + randomTest(random) + "\n";
    }
    if (parent >= 0 && type.find("parent =") == std::string::npos) {
      type += "parent = \"t" + std::to_string(parent) + "\"\n";
    }
    if (parent >= 0 && !columns[parent].empty()) type += randomCarry(random, columns[parent], &columns[t]);
    const int lines = !plain && !continuation && random() % 6 == 0 ? 2 : 1;
    if (lines > 1) type += "lines = 2\n";
    const std::string fields = randomFields(random, t, lines, &columns[t]);
    type += "fields = [ " + fields + " ]\n\n";
    layout += type;
  }
  return layout;
}

// One-line types each told by its own first byte, as most files of record
// types are, children carrying fields of parents over several levels, and
// now and then a default type; the lines such a layout sorts by a table of
// that byte.
std::string randomByteLayout(std::mt19937& random) {
  std::string codes = "ABC+5";
  std::shuffle(codes.begin(), codes.end(), random);
  const int types = 2 + static_cast<int>(random() % 4);
  std::vector<std::vector<std::string>> columns(types);
  std::string layout;
  for (int t = 0; t < types; ++t) {
    layout += "[[type]]\nname = \"t" + std::to_string(t) + "\"\n";
    if (t < types - 1 || random() % 3 != 0) layout += "when = { at = 1, equals = \"" + codes.substr(t, 1) + "\" }\n";
    const int parent = t > 0 && random() % 4 != 0 ? static_cast<int>(random() % t) : -1;
    if (parent >= 0) layout += "parent = \"t" + std::to_string(parent) + "\"\n" +
                               randomCarry(random, columns[parent], &columns[t]);
    layout += "fields = [ " + randomFields(random, t, 1, &columns[t]) + " ]\n\n";
  }
  return layout;
}

std::string randomLine(std::mt19937& random) {
  static const std::string kBytes = std::string("ab  ,\",\\;AB09\t\x01\x7f\xe9\xc3", 19);
  std::string line = pick(random, "ABC+5 ") + pick(random, "ABC0+ 12");
  const std::size_t length = random() % 10 == 0 ? 240 + random() % 300 : random() % 70;
  while (line.size() < length) line += random() % 3 == 0 ? kBytes[random() % kBytes.size()] : 'x';
  line.resize(random() % 12 == 0 ? random() % 3 : line.size());
  return line;
}

std::string randomData(std::mt19937& random, int lines) {
  std::string data;
  for (int i = 0; i < lines; ++i) {
    data += randomLine(random);
    const unsigned end = random() % 20;
    data += end < 15 ? "\r\n" : end < 17 ? "\n" : end < 19 ? "\r" : "\r\n\n";
  }
  return data;
}

// The outputs of sorting `data` by `layout`: the values not of their type
// (with `typed`), then every type's file, then the rejects.
std::string sorted(const FileLayout& layout, const std::string& data, RowFormat format, bool trim, bool typed,
                   bool lines, record_types::LineRoute route) {
  FakeFileSystem disk;
  disk.files["data"] = data;
  std::unique_ptr<TextInput> input;
  EXPECT_TRUE(openInputFile(disk, "data", &input).ok());
  Outputs outputs(layout, format, trim, typed, lines, route.path, disk);
  ValueTally values;
  {
    TallyOnThisThread counting(&values, outputs.valueNames.size(), &outputs.valueNames);
    RecordSorter sorter(layout, outputs);
    EXPECT_TRUE(record_types::sortLines(*input, sorter, route).ok());
  }
  outputs.close();
  std::string all = values.rejects;
  for (const auto& [name, text] : disk.files) {
    if (name != "data") all += "== " + name + "\n" + text;
  }
  return all;
}

TEST(RecordTypeRows, WriteTheRowsTheGeneralWayWrites) {
  std::mt19937 random(26);
  int layouts = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string text = randomLayout(random, false);
    FileLayout layout;
    std::string error;
    if (!record_types::readLayoutText(text, &layout, &error)) continue;
    ++layouts;
    const std::string data = randomData(random, 30 + static_cast<int>(random() % 80));
    const RowFormat format = round % 2 == 0 ? RowFormat::kCsv : RowFormat::kJsonLines;
    const bool trim = round % 3 == 0;
    const bool typed = round % 5 < 2;
    const std::string expected = sorted(layout, data, format, trim, typed, false, {false, KernelPath::kPortable});
    for (KernelPath path : {KernelPath::kPortable, KernelPath::kVector}) {
      if (!runsKernelPath(path)) continue;
      ASSERT_EQ(sorted(layout, data, format, trim, typed, true, {true, path}), expected)
          << "layout:\n" << text << "format " << static_cast<int>(format) << " trim " << trim << " typed " << typed;
    }
  }
  // Most random layouts are ones the reader takes.
  EXPECT_GT(layouts, 200);
}

TEST(RecordTypeRows, WriteTheRowsOfTypesToldByAByteAsTheGeneralWayWrites) {
  std::mt19937 random(2626);
  for (int round = 0; round < 200; ++round) {
    const std::string text = randomByteLayout(random);
    FileLayout layout;
    std::string error;
    ASSERT_TRUE(record_types::readLayoutText(text, &layout, &error)) << error << "\n" << text;
    const std::string data = randomData(random, 40 + static_cast<int>(random() % 80));
    const RowFormat format = round % 3 == 2 ? RowFormat::kJsonLines : RowFormat::kCsv;
    const bool trim = round % 4 == 3;
    const bool typed = round % 5 == 4;
    const std::string expected = sorted(layout, data, format, trim, typed, false, {false, KernelPath::kPortable});
    for (KernelPath path : {KernelPath::kPortable, KernelPath::kVector}) {
      if (!runsKernelPath(path)) continue;
      ASSERT_EQ(sorted(layout, data, format, trim, typed, true, {true, path}), expected)
          << "layout:\n" << text << "format " << static_cast<int>(format) << " trim " << trim << " typed " << typed;
    }
  }
}

// Records the type of each row, in order.
class TypeSequence final : public record_types::RecordSink {
 public:
  Status row(int type, const std::vector<std::string_view>&) override {
    types.push_back(type);
    return Status();
  }
  Status reject(long, std::string_view) override {
    types.push_back(-1);
    return Status();
  }
  bool takesLines(int) const override { return true; }
  Status lineRow(int type, std::string_view, ParentRecord) override {
    types.push_back(type);
    return Status();
  }
  std::vector<int> types;
};

TEST(RecordSorter, GiveALineTheFirstTypeWhoseTestsItPasses) {
  std::mt19937 random(62);
  int layouts = 0;
  for (int round = 0; round < 300; ++round) {
    FileLayout layout;
    std::string error;
    if (!record_types::readLayoutText(randomLayout(random, true), &layout, &error)) continue;
    ++layouts;
    TypeSequence sink;
    RecordSorter sorter(layout, sink);
    std::vector<int> expected;
    for (int i = 0; i < 60; ++i) {
      const std::string line = randomLine(random);
      ASSERT_TRUE(sorter.feed(line).ok());
      // A type without tests takes what no other does.
      int chosen = -1;
      for (std::size_t t = 0; t < layout.types.size() && chosen < 0; ++t) {
        const auto& tests = layout.types[t].tests;
        if (!tests.empty() && record_types::passesAll(tests, line, nullptr)) chosen = static_cast<int>(t);
      }
      for (std::size_t t = 0; t < layout.types.size() && chosen < 0; ++t) {
        if (layout.types[t].tests.empty()) chosen = static_cast<int>(t);
      }
      expected.push_back(chosen);
    }
    ASSERT_EQ(sink.types, expected) << layout.types.size() << " types";
  }
  EXPECT_GT(layouts, 150);
}

}  // namespace
}  // namespace harvel::batch

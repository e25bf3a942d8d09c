// The layout file reader over any bytes: a file is refused in words naming
// its line, or read into a layout whose every name is resolved (parents
// known and without a loop, carried and tested columns and continued
// columns in range, fields on their type's lines); written back, it reads
// as the same text again; and the lines of the input sorted by it give rows
// of their type's columns, printable throughout, and counts no greater than
// the lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "invariant.h"
#include "record_types/file_layout.h"
#include "record_types/layout_file_reader.h"
#include "record_types/layout_file_writer.h"
#include "record_types/record_sorter.h"

using namespace harvel;
using namespace harvel::record_types;
using harvel::fuzz::require;

namespace {

void checkLayout(const FileLayout& layout) {
  require(!layout.types.empty(), "a layout has a type");
  const int count = static_cast<int>(layout.types.size());
  for (const RecordType& type : layout.types) {
    require(type.lines >= 1 && type.lines <= 300, "a type's lines");
    for (const FieldAttributes& field : type.fields) {
      require(field.line >= 1 && field.line <= type.lines && field.start >= 0 && field.length >= 1, "a field placed");
    }
    for (const RepeatedGroup& group : type.groups) {
      require(group.occurs >= 1 && group.each >= 1 && group.names.size() == group.each &&
                  group.first + group.occurs * group.each <= type.fields.size(),
              "a group's occurrences are fields of its type");
    }
    require(type.parentIndex >= -1 && type.parentIndex < count, "a parent in range");
    require(type.continuesIndex >= -1 && type.continuesIndex < count, "a continued type in range");
    int steps = 0;
    for (int at = type.parentIndex; at >= 0; at = layout.types[at].parentIndex) {
      require(++steps <= count, "no parent loop");
    }
    for (const RowColumn& column : type.columns) {
      if (column.carriedFrom < 0) continue;
      require(type.parentIndex >= 0 &&
                  column.carriedFrom < static_cast<int>(layout.types[type.parentIndex].columns.size()),
              "a carried column in range");
    }
    for (const LineTest& test : type.tests) {
      if (test.parentField.empty()) continue;
      require(test.parentValue >= 0 &&
                  test.parentValue < static_cast<int>(layout.types[type.parentIndex].columns.size()),
              "a tested parent column in range");
    }
    if (type.continuesIndex >= 0) {
      require(type.addsTo.size() == type.fields.size(), "a continuation adds each field");
      for (int to : type.addsTo) {
        require(to >= 0 && to < static_cast<int>(layout.types[type.continuesIndex].columns.size()),
                "a continuation's column in range");
      }
    }
  }
}

class CheckingSink final : public RecordSink {
 public:
  explicit CheckingSink(const FileLayout& layout) : layout_(layout) {}
  Status row(int type, const std::vector<std::string_view>& values) override {
    require(type >= 0 && type < static_cast<int>(layout_.types.size()) && layout_.types[type].continuesIndex < 0,
            "a row of a record type");
    require(values.size() == layout_.types[type].columns.size(), "a row of its type's columns");
    for (std::string_view value : values) {
      for (char c : value) require(c >= 32 && c <= 126, "a row's values printable");
    }
    return Status();
  }
  Status reject(long lineNumber, std::string_view) override {
    require(lineNumber > last_, "rejects in the order of their lines");
    last_ = lineNumber;
    return Status();
  }

 private:
  const FileLayout& layout_;
  long last_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FileLayout layout;
  std::string error;
  if (!readLayoutText(text, &layout, &error)) {
    require(!error.empty(), "a refusal says why");
    return 0;
  }
  checkLayout(layout);
  const std::string written = formatLayoutFile(layout, "");
  FileLayout again;
  require(readLayoutText(written, &again, &error), "a written layout reads back");
  require(formatLayoutFile(again, "") == written, "a written layout reads back the same");

  CheckingSink sink(layout);
  RecordSorter sorter(layout, sink);
  long lines = 0;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    require(sorter.feed(text.substr(from, end - from)).ok(), "a line sorted");
    ++lines;
    from = end + 1;
  }
  require(sorter.finish().ok(), "the end sorted");
  const SortCounts& counts = sorter.counts();
  long taken = counts.rejected;
  for (long n : counts.records) taken += n;
  for (long n : counts.skipped) taken += n;
  require(taken <= lines, "no line counted twice");
  return 0;
}

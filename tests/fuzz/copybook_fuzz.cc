// COBOL copybooks from any bytes: read or refused in words, never a fault;
// a copybook read has columns of at least one byte, in the order of their
// bytes (nothing is read twice: items that REDEFINES others are left out),
// names told apart, and types that settle. A copybook of several records
// gives a type for each, with tests from its conditions that finish as a
// layout file does, or says why they cannot be told apart. A group's
// occurrences lie a stride apart.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "invariant.h"
#include "layout_table/copybook_types.h"
#include "layout_table/layout_form.h"
#include "layout_table/layout_forms.h"
#include "layout_table/layout_table.h"
#include "record_types/file_layout.h"

using harvel::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  harvel::record_types::FileLayout types;
  std::vector<std::string> typeNotes;
  bool several = false;
  const harvel::layout::Outcome typed = harvel::layout::readCopybookTypes("f", text, &types, &typeNotes, &several);
  require(typed.ok() || !typed.message().empty(), "a refusal of record types says why");
  if (typed.ok() && several) {
    require(types.types.size() >= 2, "several records are several types");
    for (const auto& type : types.types) require(type.tests.size() == 1 && !type.columns.empty(), "each type is tested and finished");
  }
  std::string untold;
  if (harvel::layout::readCopybookTypes("f", text, &types, &typeNotes, &several, &untold).ok() && several && !untold.empty()) {
    for (const auto& type : types.types) require(type.tests.empty(), "types not told apart have no tests");
  }
  harvel::layout::Layout layout;
  std::vector<std::string> notes;
  const harvel::layout::Outcome read = harvel::layout::readCopybook(text, &layout, &notes);
  if (!read.ok()) {
    require(!read.message().empty(), "a refusal says why");
    return 0;
  }
  require(!layout.columns.empty(), "a copybook read has columns");
  std::set<std::string> names;
  long end = 0;
  for (const harvel::layout::Column& column : layout.columns) {
    require(column.length >= 1 && column.start >= end, "columns follow each other, each of one byte or more");
    end = column.start + column.length;
    require(names.insert(column.name).second, "no two columns share a name");
    harvel::types::FieldType type = column.valueType;
    std::string error;
    require(harvel::types::settleFieldType(&type, &error), "a column's type settles");
  }
  // A repeated group's occurrences are its columns at its stride.
  for (const harvel::record_types::RepeatedGroup& group : layout.groups) {
    require(group.occurs >= 1 && group.each >= 1 && group.names.size() == group.each &&
                group.first + group.occurs * group.each <= layout.columns.size(),
            "a group's occurrences are columns of the layout");
    for (std::size_t k = 1; k < static_cast<std::size_t>(group.occurs); ++k) {
      for (std::size_t j = 0; j < group.each; ++j) {
        require(layout.columns[group.first + k * group.each + j].start ==
                    layout.columns[group.first + j].start + static_cast<long>(k) * group.stride,
                "an occurrence lies a stride after the one before");
      }
    }
  }
  return 0;
}

#include "support/written_rows.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/fake_file_system.h"
#include "textio/files/text_file.h"

namespace harvel::testing {

WrittenRows writtenRows(const FieldDefinitions& definitions, const batch::RowOutput& rows, const std::string& data,
                        batch::RowRoute route) {
  FakeFileSystem disk;
  disk.files["data"] = data;
  std::unique_ptr<TextInput> input;
  std::unique_ptr<TextOutput> output;
  EXPECT_TRUE(openInputFile(disk, "data", &input).ok());
  EXPECT_TRUE(openOutputFile(disk, "out", &output).ok());
  WrittenRows written;
  if (!input || !output) return written;
  auto buffer = std::make_unique<RecordBuffer>();
  written.status = batch::writeRows(*input, *output, definitions, rows, *buffer, &written.records, route);
  EXPECT_TRUE(output->close().ok());
  written.output = disk.files["out"];
  return written;
}

}  // namespace harvel::testing

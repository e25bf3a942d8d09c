// Rows of text values written by TextRows, which puts a value that its form
// writes as it is straight into the row: random values, with every byte that
// matters to a form (separators, quotes, CR, LF, other controls, DEL, bytes
// past ASCII, blanks, empty values), come out as the form writes each of
// them itself, in CSV and JSON Lines, with and without --trim.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "batch/text_rows.h"
#include "support/fake_file_system.h"
#include "textio/files/text_output.h"

namespace harvel::batch {
namespace {

// The row as the form says it, value by value.
std::string formsOwnRow(const RowForm& form, const std::vector<std::string_view>& values, bool trim) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += form.before(i);
    form.writeValue(i, trim ? withoutEndBlanks(values[i]) : values[i], values.size() == 1, text);
    text += form.after(i);
  }
  text += form.rowEnd();
  return text;
}

TEST(TextRows, WriteEveryRowAsTheFormDoes) {
  const std::string alphabet = std::string("ab ,\"\r\n\t\x01\x7f\xc3\xa9;:\\", 16);
  std::mt19937 random(7);
  for (RowFormat format : {RowFormat::kCsv, RowFormat::kJsonLines}) {
    for (bool trim : {false, true}) {
      for (std::size_t columns : {1u, 2u, 5u}) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < columns; ++i) names.push_back(std::string(1, 'c') += std::to_string(i));
        const std::unique_ptr<RowForm> form = makeRowForm(format, names);
        FakeFileSystem disk;
        std::unique_ptr<TextOutput> output;
        ASSERT_TRUE(openOutputFile(disk, "out", &output).ok());
        TextRows rows(*output, *form, trim);
        std::string expected;
        for (int row = 0; row < 300; ++row) {
          std::vector<std::string> texts(columns);
          for (std::string& text : texts) {
            const std::size_t length = random() % 12;
            for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
          }
          const std::vector<std::string_view> values(texts.begin(), texts.end());
          ASSERT_TRUE(rows.writeRow(values).ok());
          expected += formsOwnRow(*form, values, trim);
        }
        ASSERT_TRUE(output->close().ok());
        EXPECT_EQ(disk.files["out"], expected) << "format " << static_cast<int>(format) << " trim " << trim;
      }
    }
  }
}

}  // namespace
}  // namespace harvel::batch

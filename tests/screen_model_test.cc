/*
 * Checks the console's cursor arithmetic by sending the same output to two places: the model works
 * out where the cursor should be, and a fake terminal receives the bytes the model emits and moves
 * its own cursor. Harness joins the two, starts them at the same position and compares them after
 * each write. The tests then look at the final position, the cells and the counts of cells and
 * bells. Rows and columns count from 1, and the window has 24 lines. The last test is separate and
 * checks the table of symbols for cell bytes.
 */
#include "textio/console/screen_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/fake_screen.h"
#include "textio/console/glyphs.h"

namespace harvel {
namespace {

// Writes through the model into a fake terminal, checking after every byte
// that the terminal's cursor stands where the model says.
struct Harness {
  ScreenModel model;
  FakeScreen screen;

  // Both cursors are set by hand, without output, so a test can begin anywhere in the window. They
  // must start equal, or the first check fails whatever was written.
  Harness(int row, int column, int lineWidth = 80) : screen(kWindowLines, lineWidth) {
    model.row = screen.row = row;
    model.column = screen.column = column;
    model.lineWidth = lineWidth;
  }

  // A failed assertion leaves only this function, so the bytes after it are still written.
  void checkCursor() const {
    ASSERT_EQ(screen.row, model.row);
    ASSERT_EQ(screen.column, model.column);
  }
  void write(std::string_view bytes) {
    for (char c : bytes) {
      // The cast keeps codes above 127 positive where char is signed; 200 would otherwise arrive
      // as a negative number.
      writeScreenByte(model, static_cast<unsigned char>(c), screen.sink());
      checkCursor();
    }
  }
  // The text goes out in one call, so the cursors are compared at its end and not after each byte.
  void print(std::string_view text) {
    writeWrappedText(model, text, screen.sink());
    checkCursor();
  }
};

// Begins with 'a', which the wrap test looks for where the text should start.
std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

struct WrapCase {
  const char* name;
  int lineWidth;
  int column;
  std::size_t length;
  int endRow;       // the cursor after the text, starting on line 5
  int endColumn;
  int firstRow;     // where the text's first byte landed
  int firstColumn;
};

TEST(PrintedTextTest, WrapRule) {
  const WrapCase cases[] = {
      {"10 at 75: new line first", 80, 75, 10, 6, 11, 6, 1},
      {"6 at 75: fills the line, cursor below", 80, 75, 6, 6, 1, 5, 75},
      {"100 at 30: no line end first, runs on", 80, 30, 100, 6, 50, 5, 30},
      {"80 at 1: exactly one line", 80, 1, 80, 6, 1, 5, 1},
      {"80 at 2: a full line starts on the next", 80, 2, 80, 7, 1, 6, 1},
      {"81 at 1: longer than a line, no line end first", 80, 1, 81, 6, 2, 5, 1},
      {"81 at 40: longer than a line, starts where it stands", 80, 40, 81, 6, 41, 5, 40},
      {"empty at 80: nothing at all", 80, 80, 0, 5, 80, 0, 0},
      {"10 at 35 of 40 columns: new line first", 40, 35, 10, 6, 11, 6, 1},
      {"6 at 35 of 40 columns: stays", 40, 35, 6, 6, 1, 5, 35},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(5, c.column, c.lineWidth);
    const std::string text = letters(c.length);
    h.print(text);
    EXPECT_EQ(h.model.row, c.endRow);
    EXPECT_EQ(h.model.column, c.endColumn);
    // Only letters count as cells; a line end put before the text adds nothing.
    EXPECT_EQ(h.screen.shown, static_cast<int>(c.length));
    if (c.length > 0) {
      // Cells are indexed from 0, positions from 1.
      EXPECT_EQ(h.screen.cells[c.firstRow - 1][c.firstColumn - 1], 'a');
    } else {
      EXPECT_EQ(h.screen.line(5), "");
    }
  }
}

TEST(PrintedTextTest, FullLineThenLineEndLeavesAnEmptyLine) {
  Harness h(5, 75);
  h.print("abcdef");
  h.write("\r");
  EXPECT_EQ(h.model.row, 7);
  EXPECT_EQ(h.model.column, 1);
  EXPECT_EQ(h.screen.line(5, 75), "abcdef");
  EXPECT_EQ(h.screen.line(6), "");
}

TEST(PrintedTextTest, EachPieceMeetsTheRuleByItself) {
  Harness h(5, 70);
  h.print("File ");       // 70..74
  // Starts at 75, as "File " took five columns.
  h.print("ABCDEFGH");    // would end at 82: new line first
  h.print(" cannot be opened");
  // The blank at the end was written, so it counts as part of the line.
  EXPECT_EQ(h.screen.line(5, 70), "File ");
  EXPECT_EQ(h.screen.line(6), "ABCDEFGH cannot be opened");
}

TEST(ScreenWriterTest, Tabs) {
  // Stops are at columns 1, 9, 17 and so on: from 12 a tab writes 5 blanks to reach 17. It fills
  // cells and doesn't merely move the cursor.
  struct TabCase {
    int column;
    int endRow;
    int endColumn;
    int blanks;
  } cases[] = {
      {1, 5, 9, 8}, {8, 5, 9, 1}, {9, 5, 17, 8}, {12, 5, 17, 5},
      {75, 6, 1, 6},  // runs to the line's end; column 1 is a stop
      {80, 6, 1, 1},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.column);
    Harness h(5, c.column);
    h.write("\t");
    EXPECT_EQ(h.model.row, c.endRow);
    EXPECT_EQ(h.model.column, c.endColumn);
    EXPECT_EQ(h.screen.shown, c.blanks);
  }
}

TEST(ScreenWriterTest, ScrollsAtTheLastLine) {
  Harness h(1, 1);
  h.write("top");
  h.write("\x0b");  // back to line 1 column 1, to fill the window
  for (int line = 1; line <= 23; ++line) h.write("\n");
  EXPECT_EQ(h.model.row, 24);
  h.write("bottom");
  h.write("\n");  // scrolls: "top" leaves the window
  EXPECT_EQ(h.model.row, 24);
  EXPECT_EQ(h.model.column, 1);
  EXPECT_EQ(h.screen.line(1), "");
  EXPECT_EQ(h.screen.line(23), "bottom");
  EXPECT_EQ(h.screen.line(24), "");

  // A full last line scrolls too, at once.
  h.write(letters(80));
  EXPECT_EQ(h.model.row, 24);
  EXPECT_EQ(h.model.column, 1);
  EXPECT_EQ(h.screen.line(22), "bottom");
  EXPECT_EQ(h.screen.line(23), letters(80));
}

struct CodeCase {
  unsigned char code;
  int row, column;        // before
  int endRow, endColumn;  // after
  int shown;              // cells written
  int bells;
};

TEST(ScreenWriterTest, ControlCodes) {
  const CodeCase cases[] = {
      {7, 5, 10, 5, 10, 0, 1},
      {10, 5, 10, 6, 1, 0, 0},
      {13, 5, 10, 6, 1, 0, 0},
      {13, 5, 1, 6, 1, 0, 0},   // a line end also from column 1
      {11, 5, 10, 1, 1, 0, 0},
      {28, 5, 10, 5, 11, 0, 0},
      {28, 5, 80, 6, 1, 0, 0},
      {28, 24, 80, 24, 80, 0, 0},
      {29, 5, 10, 5, 9, 0, 0},
      {29, 5, 1, 4, 80, 0, 0},
      {29, 1, 1, 1, 1, 0, 0},
      {30, 5, 10, 4, 10, 0, 0},
      {30, 1, 10, 1, 10, 0, 0},
      {31, 5, 10, 6, 10, 0, 0},
      {31, 24, 10, 24, 10, 0, 0},
      // Codes without an effect take one cell each, like printable bytes.
      {0, 5, 10, 5, 11, 1, 0},
      {8, 5, 10, 5, 11, 1, 0},
      {27, 5, 80, 6, 1, 1, 0},
      {200, 5, 10, 5, 11, 1, 0},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    Harness h(c.row, c.column);
    // Built by length, so code 0 is sent as a byte; as a literal it would be an empty text.
    h.write(std::string(1, static_cast<char>(c.code)));
    EXPECT_EQ(h.model.row, c.endRow);
    EXPECT_EQ(h.model.column, c.endColumn);
    EXPECT_EQ(h.screen.shown, c.shown);
    EXPECT_EQ(h.screen.bells, c.bells);
  }
}

TEST(ScreenWriterTest, FormFeedClearsTheScreen) {
  Harness h(5, 10);
  // The hex escape ends at the "n", which is no hex digit.
  h.write("text\x0cnew");
  EXPECT_EQ(h.screen.line(5), "");
  EXPECT_EQ(h.screen.line(1), "new");
  EXPECT_EQ(h.model.row, 1);
  EXPECT_EQ(h.model.column, 4);
}

// Each symbol cell is one UTF-8 code point of its own, so no two bytes look
// alike and none takes more than one cell's text.
TEST(GlyphsTest, EveryCellByteHasItsOwnSymbol) {
  std::set<std::string> seen;
  // Starts at 1 because byte 0 is shown as a blank like byte 32 and would count as a repeat.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string glyph(glyphFor(static_cast<unsigned char>(byte)));
    SCOPED_TRACE(byte);
    ASSERT_FALSE(glyph.empty());
    const auto lead = static_cast<unsigned char>(glyph[0]);
    // The first byte of a UTF-8 sequence gives its length, so a glyph of two code points has the
    // wrong size.
    const std::size_t expected = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    EXPECT_EQ(glyph.size(), expected);
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte)));
    } else {
      // Rules out plain ASCII and bytes that can't begin a UTF-8 sequence.
      EXPECT_GE(lead, 0xc2) << "not shown as a symbol";
    }
    EXPECT_TRUE(seen.insert(glyph).second) << "symbol used twice";
  }
  EXPECT_EQ(glyphFor(0), " ");
  EXPECT_EQ(glyphFor(3), "\u2665");
  EXPECT_EQ(glyphFor(0xdb), "\u2588");
}

}  // namespace
}  // namespace harvel

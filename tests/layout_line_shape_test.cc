// A line's shape marks each position that is not a blank, eight at a time,
// as a position-by-position look does, for lines of every length about the
// words of the shape and past its width; and how alike two shapes are
// counts only the positions of the lines.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "layout/line_shape.h"

namespace harvel::layout {
namespace {

TEST(LineShapeTest, FilledPositionsAreThoseNotBlank) {
  std::mt19937 random(2527);
  for (int round = 0; round < 500; ++round) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 600)(random);
    std::string line;
    // Bytes either side of the blank and above 127 among blanks.
    static const std::string kBytes = "    !\x1f\xa0\x80x";
    for (std::size_t i = 0; i < length; ++i) line.push_back(kBytes[random() % kBytes.size()]);
    const LineShape shape = shapeOf(line);
    ASSERT_EQ(shape.width, std::min(length, kShapeWidth));
    for (std::size_t i = 0; i < kShapeWidth; ++i) {
      const bool filled = i < length && line[i] != ' ';
      ASSERT_EQ((shape.filled[i / 64] >> (i % 64)) & 1, filled ? 1u : 0u) << "position " << i << " of " << length;
    }
  }
}

TEST(LineShapeTest, AlikeCountsThePositionsOfBothLines) {
  const LineShape a = shapeOf("AB  CD");
  const LineShape b = shapeOf("AB  C" + std::string(100, ' ') + "Z");
  // Same first word, lengths differ, 2 of 106 positions differ.
  EXPECT_DOUBLE_EQ(alike(a, b), (1.0 + 0.0 + (1.0 - 2.0 / 106.0)) / 3.0);
  EXPECT_DOUBLE_EQ(alike(a, a), 1.0);
}

}  // namespace
}  // namespace harvel::layout

// The level format's helpers, on literal text: what a byte stands for, how a
// file splits into lines, which paths are levels, and the size limits.
#include "levelformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using levelformat::Tile;

TEST(LevelFormat, OnlyFourBytesAreTiles) {
  // The counter is an int because a char could not reach 256 to end the loop. The cast also gives
  // the negative values that bytes from 0x80 up have where char is signed.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    SCOPED_TRACE(b);
    // Everything starts as unknown and at most one of the comparisons below changes it, so a byte
    // added to the format by mistake fails here.
    Tile expected = Tile::Unknown;
    if (c == ' ') expected = Tile::Empty;
    if (c == '=') expected = Tile::Wall;
    if (c == 'x') expected = Tile::Enemy;
    if (c == '@') expected = Tile::Hero;
    EXPECT_EQ(levelformat::tileOf(c), expected);
  }
  // The likely mistakes, by name.
  EXPECT_EQ(levelformat::tileOf('X'), Tile::Unknown);
  EXPECT_EQ(levelformat::tileOf('\t'), Tile::Unknown);
  EXPECT_EQ(levelformat::tileOf('\xEF'), Tile::Unknown);  // a UTF-8 byte-order mark's first byte
}

// Copies each view into a string of its own, so the result can be compared with the expected lines
// and does not depend on the text staying alive.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view line : levelformat::splitLines(text)) out.emplace_back(line);
  return out;
}

TEST(LevelFormat, LinesEndAtCrLfLfOrCr) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    // Built with a length where the text contains a NUL, which would otherwise end it early.
    std::string text;
    Lines lines;
  };
  // CR directly followed by LF is one line end, and in any other order each of them ends a line.
  // "\n\n\r\n" therefore has three ends and gives three empty lines.
  const Case cases[] = {
      {"no line at all", "", {}},
      {"one line without an end", "=@", {"=@"}},
      {"a line end at the very end starts no line", "=@\n", {"=@"}},
      {"each of the three line ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"two CRLF pairs make one empty row", "a\r\n\r\nb", {"a", "", "b"}},
      {"only line ends", "\n\n\r\n", {"", "", ""}},
      {"a lone CR at the end", "a\r", {"a"}},
      {"a NUL is a byte like any other", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(linesOf(c.text), c.lines);
  }
}

TEST(LevelFormat, TheCursorStopsWhereItIsLeft) {
  levelformat::LineCursor cursor("one\r\ntwo\nthree");
  std::string_view line;
  ASSERT_TRUE(cursor.next(line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(cursor.next(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(cursor.next(line));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(cursor.next(line));
  // Asked again after the end, the cursor still answers false and does not start over.
  EXPECT_FALSE(cursor.next(line));
}

TEST(LevelFormat, LevelPathsEndInMaAnyPsOneByteAndTxt) {
  struct Case {
    std::string path;
    bool listed;
  };
  // The name must end in "ma", any number of p, one byte of any kind and ".txt", and whatever
  // stands before that is free. In map.txt the p itself is the one byte, ma1.txt has no p at all,
  // and map10.txt fails because two bytes follow the p.
  const Case cases[] = {
      {"map1.txt", true},       {"mapA.txt", true},        {"map.txt", true},
      {"xmap2.txt", true},      {"ma1.txt", true},         {"mapppp7.txt", true},
      {"extra/map3.txt", true}, {"map\n.txt", true},       {"map10.txt", false},
      {"map1.txt.bak", false},  {"Map1.txt", false},       {"map1.TXT", false},
      {"mp1.txt", false},       {"notes.txt", false},      {".txt", false},
      {"a.txt", false},         {"ma.txt", false},         {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(levelformat::listed(c.path), c.listed);
  }
}

TEST(LevelFormat, TooLargeIsMoreTilesThanTheCapOnEitherAxisOrInAll) {
  const int64_t cap = levelformat::kMaxTiles;
  const auto n = [](int64_t v) { return static_cast<size_t>(v); };
  struct Case {
    size_t width, height;
    bool tooLarge;
  };
  // 2048 x 2048 is 4194304 tiles and fits, while one more column adds 2048 and does not. Each axis
  // is also limited alone, so a width of 0 does not excuse too great a height. SIZE_MAX times
  // itself wraps round to 1, so a plain product would let that row pass.
  const Case cases[] = {
      {2048, 2048, false},  {2049, 2048, true},       {n(cap), 1, false}, {n(cap + 1), 1, true},
      {1, n(cap), false},   {1, n(cap + 1), true},    {0, n(cap + 1), true}, {0, 0, false},
      // Overflowing products are still too large.
      {SIZE_MAX, SIZE_MAX, true}, {n(cap) * 2, n(cap) * 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(levelformat::tooLarge(c.width, c.height), c.tooLarge);
  }
}

TEST(LevelFormat, NoLevelWithinTheTileCapNeedsMoreThanTheFileCap) {
  // Every tile a byte and every line ended by "\r\n": h x (w + 2) bytes,
  // largest for the narrowest grid.
  const int64_t cap = levelformat::kMaxTiles;
  // The values are all written as int64_t because a braced list in a range loop needs a single
  // type.
  for (int64_t width : {int64_t{1}, int64_t{2}, int64_t{2048}, cap}) {
    // Rounded down, so the grid stays within the tile cap. For width 2048 that is 2048 rows of
    // 2050 bytes, or 4198400.
    const int64_t height = cap / width;
    SCOPED_TRACE(width);
    EXPECT_LE(height * (width + 2), levelformat::kMaxFileBytes);
  }
  // A grid one tile wide takes three bytes a row and meets the file limit exactly, so the two
  // constants have to be changed together.
  EXPECT_EQ(cap * (1 + 2), levelformat::kMaxFileBytes) << "and not more than it takes";
}

}  // namespace

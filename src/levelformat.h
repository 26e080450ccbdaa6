// The level file format. This is the one description of it: the loader
// (map.h), the level list (maplist.h), the level checker (levelcheck.h) and
// the README point here, and read a file through the helpers below.
//
// A level is a file read as bytes; each byte is one 32 x 32 tile, and the
// byte at column c of line r (both from 0) makes its object at
// (32 x c, 32 x r):
//   '='  a Wall ("wall.png")     'x'  an Enemy1     '@'  the Hero     ' '  nothing
// Any other byte is an error: letters are case-sensitive ('X' is one), and so
// are a tab and a UTF-8 byte-order mark.
//
// Lines end at "\r\n", "\n" or "\r", each one line end ("\n\r" is two). A
// last line without a line end is a line; a line end at the very end of the
// file starts no new line; empty lines are rows. The first line's length in
// bytes is the width, the number of lines the height. A shorter line leaves
// the rest of its row empty; a longer one is refused (its extra bytes would
// lie outside the grid). A file with no line, or with only empty lines, is
// refused, as is a grid of more than kMaxTiles tiles or a file of more than
// kMaxFileBytes bytes.
//
// Which files are levels: every file below the data directory, links to
// directories followed, whose path matches "map*.\.txt$" searched anywhere
// in "data/<path>" (see listed: map1.txt, mapA.txt, map.txt, extra/map2.txt;
// not map10.txt, not map1.txt.bak), in the order of the path's signed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace levelformat {

// What a byte of a level file stands for.
enum class Tile { Empty, Wall, Enemy, Hero, Unknown };

constexpr Tile tileOf(char c) {
  switch (c) {
    case ' ': return Tile::Empty;
    case '=': return Tile::Wall;
    case 'x': return Tile::Enemy;
    case '@': return Tile::Hero;
    default: return Tile::Unknown;
  }
}

// Largest grid a level may have, in tiles (e.g. 2048 x 2048).
constexpr int64_t kMaxTiles = int64_t{1} << 22;

// True when a grid of width x height tiles is larger than a level may be.
constexpr bool tooLarge(size_t width, size_t height) {
  return width > static_cast<size_t>(kMaxTiles) || height > static_cast<size_t>(kMaxTiles) ||
         static_cast<int64_t>(width) * static_cast<int64_t>(height) > kMaxTiles;
}

// No level of at most kMaxTiles tiles takes more bytes than this (every tile
// a byte, every line ended by "\r\n"): a longer file is too large unread.
constexpr int64_t kMaxFileBytes = 3 * kMaxTiles;

// Whether a path below the data directory matches the pattern, searched
// anywhere in "data/<path>": it ends in "ma", any number of 'p', one byte of
// any kind (a line end too, which std::regex's '.' would not match), and
// ".txt". "data/" in front of the path cannot change the answer.
bool listed(std::string_view path);

// The lines of a level file one at a time, without their line ends (views
// into content), so a reader can stop at the first line it refuses.
class LineCursor {
 public:
  explicit LineCursor(std::string_view content) : text_(content) {}
  // The next line, or false after the last.
  bool next(std::string_view& line);

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The lines of a level file, without their line ends (views into content).
std::vector<std::string_view> splitLines(std::string_view content);

}  // namespace levelformat

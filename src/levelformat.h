// The level file format, in one place for the game's loader (map.cpp) and the
// level checker (levelcheck.cpp), so that both read a file the same way.
//
// A level is a text file read as bytes; each byte is one 32 x 32 tile:
//   '='  a wall     'x'  an enemy     '@'  the hero     ' '  nothing
// anything else is an error (letters are case-sensitive, a tab is an error).
// Lines end at "\r\n", "\n" or "\r"; a line end at the very end of the file
// starts no new line; empty lines are rows. The first line's length is the
// width, the number of lines the height; shorter lines leave the rest of the
// row empty, longer ones are refused. The game lists every file under data/
// whose path matches the pattern "map*.\.txt$" (see listed), in byte order
// of the path.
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

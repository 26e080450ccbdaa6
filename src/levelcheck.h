// The level checker: says everything that is wrong with a level file before
// anyone plays it, by the format's rules (levelformat.h: every broken rule is
// reported, an unknown byte with its likely cause, such as a UTF-8 byte-order
// mark, a tab or non-ASCII text) and the few that make a level playable:
//   - exactly one hero, at least one enemy;
//   - no hero or enemy can reach the edge of the grid through open tiles
//     (spaces, actors and the rest of a short row are open).
// Positions are 1-based lines and byte columns, as compilers and editors
// count them (the game's own "Unknown char" line counts from 0). A UTF-8
// byte-order mark at the start is reported at 1:1 and then set aside: the
// width and the first line's columns count from the byte after it, as an
// editor shows the file and as it will be once saved without the mark.
// Nothing here prints; the quibbleton-check program formats the results.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace levelcheck {

struct Problem {
  size_t line = 1;    // from 1
  size_t column = 1;  // from 1, in bytes
  std::string message;
};

struct Report {
  std::vector<Problem> problems;  // by line, then column
  size_t width = 0;               // tiles (the first line's length)
  size_t height = 0;              // tiles (the number of lines)
  size_t heroes = 0;
  size_t enemies = 0;
  bool ok() const { return problems.empty(); }
};

// Checks a level held in memory.
Report check(std::string_view content);

// Reads a level file without blocking on something that is not a file.
// Returns false with a one-line reason in error when it is unreadable, not a
// regular file, or larger than any level can be (then tooLarge is set and
// the reason is a level problem rather than a read error).
bool readFile(const std::string& path, std::string& content, std::string& error, bool& tooLarge);

// The problem for a file too large to be read (see readFile).
Problem fileTooLarge(long long bytes);

// A file name as it may be printed on a terminal: printable ASCII and valid
// UTF-8 of printable characters are kept; every other byte (controls, so
// escape sequences, C1 controls, broken UTF-8) and the backslash itself are
// written as \xHH, so a name can neither drive the terminal nor pass for
// another name.
std::string printableName(std::string_view name);

}  // namespace levelcheck

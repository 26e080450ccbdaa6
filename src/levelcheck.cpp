/*
 * Checks a level's text and collects its problems in one report instead of stopping at the first.
 * The check splits the text into lines and refuses shapes that give no usable grid; one pass over
 * the bytes then records open tiles, actors and misplaced or unknown bytes, and a flood fill from
 * the actors looks for gaps in the walls. The fill relies on that pass being finished, because it
 * reads the tile grid and actor list built there. File reading and the cleaning of names for
 * display stand beside the check and share its size message and UTF-8 decoder.
 */
#include "levelcheck.h"

#include "levelformat.h"
#include "readfile.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

namespace levelcheck {

namespace {

using levelformat::Tile;

constexpr const char* kTiles = "a level holds only '=' (wall), 'x' (enemy), '@' (hero) and spaces";

std::string hexByte(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// Length of the valid UTF-8 sequence that starts at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i, unsigned& codePoint) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  // The lead byte gives the length and the top bits of the code point. C0 and C1 are left out
  // because they could only begin overlong forms. For C3 A9 the lead leaves 3, and the next byte
  // makes it (3 << 6) | 0x29 = 0xE9, length 2.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    codePoint = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    codePoint = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    codePoint = b & 0x07u;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end when the text stops inside
  // a sequence.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0u) != 0x80u) return 0;
    codePoint = (codePoint << 6) | (c & 0x3Fu);
  }
  // Smallest code point that needs each length, indexed by n. E0 80 80 passes the byte tests but
  // decodes to 0, below 0x800, so it is rejected as overlong; surrogates and values above 0x10FFFF
  // fail here too.
  const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < least[n] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return n;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The message for the unknown byte(s) at line[c]; returns how many bytes it
// covers, so one character of UTF-8 text gets one message.
size_t unknownAt(std::string_view line, size_t c, std::string& message) {
  const auto b = static_cast<unsigned char>(line[c]);
  if (b == '\t') {
    message = std::string("unknown character: a tab (0x09); use spaces for empty tiles, ") + kTiles;
    return 1;
  }
  if (b >= 0x80) {
    unsigned cp = 0;
    if (const size_t n = utf8Length(line, c, cp)) {
      char text[16];
      std::snprintf(text, sizeof text, "U+%04X", cp);
      message = "unknown character: the non-ASCII character " + std::string(text) + " (" + std::to_string(n) +
                " bytes of UTF-8 text); " + kTiles;
      return n;
    }
    message = "unknown character: the non-ASCII byte " + hexByte(b) + "; " + kTiles;
    return 1;
  }
  if (b < 0x20 || b == 0x7F) {
    message = "unknown character: the control byte " + hexByte(b) + "; " + kTiles;
    return 1;
  }
  message = "unknown character '" + std::string(1, static_cast<char>(b)) + "' (" + hexByte(b) + ")";
  if (b == 'X') message += ": letters are case-sensitive, an enemy is 'x'";
  message += std::string("; ") + kTiles;
  return 1;
}

std::string position(size_t line, size_t column) {
  return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

std::string printableName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += name[i++];
      continue;
    }
    unsigned cp = 0;
    // utf8Length may leave a partial value in cp even when it returns 0, so cp counts only
    // together with n > 0.
    const size_t n = b >= 0x80 ? utf8Length(name, i, cp) : 0;
    // Below U+00A0: the C1 controls. The others turn or hide text: the
    // zero-width marks, the line separators, the direction overrides.
    const bool hides = (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
                       (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
    if (n > 0 && cp >= 0xA0 && !hides) {
      out.append(name.substr(i, n));
      i += n;
      continue;
    }
    // Escapes one byte and moves on by one, even inside a valid but hidden character. The
    // continuation bytes then fail as lead bytes and are escaped in turn: U+200B comes out as
    // \xe2\x80\x8b.
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", b);
    out += text;
    ++i;
  }
  return out;
}

Problem fileTooLarge(long long bytes) {
  return {1, 1,
          "level too large: the file has " + std::to_string(bytes) + " bytes, and no level of at most " +
              std::to_string(levelformat::kMaxTiles) + " tiles has more than " +
              std::to_string(levelformat::kMaxFileBytes)};
}

Report check(std::string_view content) {
  Report report;
  auto add = [&](size_t line, size_t column, std::string message) {
    report.problems.push_back({line, column, std::move(message)});
  };

  // A byte-order mark is one problem, then set aside: the rest is checked as
  // the file will be once it is saved without it, so the width and the first
  // line's columns do not count the mark.
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    add(1, 1,
        "unknown characters: a UTF-8 byte-order mark (EF BB BF) before the first tile; "
        "save the file without it");
    content.remove_prefix(kByteOrderMark.size());
  }

  const std::vector<std::string_view> lines = levelformat::splitLines(content);
  // Also reached when the file held nothing but a byte-order mark, which then gives two problems
  // at 1:1.
  if (lines.empty()) {
    add(1, 1, "empty file: a level needs at least one line");
    return report;
  }
  const size_t w = lines.front().size();
  const size_t h = lines.size();
  // Set before the refusals below, so a report on an empty first line or an oversized grid still
  // carries the measured size.
  report.width = w;
  report.height = h;
  if (w == 0) {
    add(1, 1, "the first line is empty: its length is the level's width, so the level has no tiles");
    return report;
  }
  // Has to precede the two grids, which take w x h entries each. It also keeps both sizes small
  // enough for the signed arithmetic of the walk.
  if (levelformat::tooLarge(w, h)) {
    add(1, 1,
        "level too large: " + std::to_string(w) + " x " + std::to_string(h) + " tiles, at most " +
            std::to_string(levelformat::kMaxTiles) + " tiles in all");
    return report;
  }

  // Open tiles for the walk to the edge: spaces, actors and the rest of a
  // short row. Unknown bytes count as closed, so their own message is the
  // only one they cause.
  std::vector<std::vector<bool>> open(h, std::vector<bool>(w, true));
  struct Actor {
    size_t row, col;
    bool hero;
  };
  std::vector<Actor> actors;
  size_t firstHeroRow = 0, firstHeroCol = 0;

  for (size_t r = 0; r < h; ++r) {
    const std::string_view line = lines[r];
    if (line.size() > w) {
      add(r + 1, w + 1,
          "line too long: " + std::to_string(line.size()) + " bytes, longer than the first line (" +
              std::to_string(w) + " bytes, the level's width)");
    }
    // Runs to the end of the line, not to w: unknown bytes beyond the width are still reported,
    // while walls and actors there are ignored.
    for (size_t c = 0; c < line.size();) {
      const Tile tile = levelformat::tileOf(line[c]);
      if (tile == Tile::Unknown) {
        std::string message;
        const size_t n = unknownAt(line, c, message);
        add(r + 1, c + 1, std::move(message));
        // A multi-byte character can straddle the width. With w = 4, a two-byte one at c = 3
        // closes column 3 only, and k < w stops the write past the row.
        for (size_t k = c; k < c + n && k < w; ++k) open[r][k] = false;
        c += n;
        continue;
      }
      if (c < w) {
        if (tile == Tile::Wall) open[r][c] = false;
        if (tile == Tile::Hero) {
          if (report.heroes == 0) {
            firstHeroRow = r;
            firstHeroCol = c;
          } else {
            add(r + 1, c + 1,
                "more than one hero: a level has exactly one '@', the first is at " +
                    position(firstHeroRow + 1, firstHeroCol + 1));
          }
          ++report.heroes;
          // Extra heroes are kept as actors too, so each one's region is also tested for leaks.
          actors.push_back({r, c, true});
        }
        if (tile == Tile::Enemy) {
          ++report.enemies;
          actors.push_back({r, c, false});
        }
      }
      ++c;
    }
  }
  // Counts only heroes inside the width: a lone '@' in the surplus of a long line gives this
  // problem as well as the one for the line.
  if (report.heroes == 0) add(1, 1, "no hero: a level needs one '@'");
  if (report.enemies == 0) add(1, 1, "no enemies: a level needs at least one 'x', or it can never be won");

  // Each region of open tiles that holds a hero or an enemy and touches the
  // edge of the grid: one message, at its first actor in reading order, with
  // the nearest edge tile it can reach.
  std::vector<std::vector<bool>> seen(h, std::vector<bool>(w, false));
  for (const Actor& a : actors) {
    // An earlier actor's walk already covered this region, so its leak, if there is one, has been
    // reported.
    if (seen[a.row][a.col]) continue;
    std::deque<std::pair<size_t, size_t>> queue{{a.row, a.col}};
    seen[a.row][a.col] = true;
    bool leaks = false;
    size_t edgeRow = 0, edgeCol = 0;
    while (!queue.empty()) {
      const auto [r, c] = queue.front();
      queue.pop_front();
      // The queue visits tiles in order of distance, so the first edge tile taken from it is a
      // nearest one; later ones are ignored. The walk still goes on, to mark the whole region as
      // seen. With rows "===", "=@ ", "===", the hero at 2:2 reaches the edge at 2:3.
      if (!leaks && (r == 0 || c == 0 || r == h - 1 || c == w - 1)) {
        leaks = true;
        edgeRow = r;
        edgeCol = c;
      }
      // Signed, so that a step up from row 0 gives -1 and is caught below instead of wrapping
      // round.
      const std::pair<long, long> steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto& [dr, dc] : steps) {
        const long nr = static_cast<long>(r) + dr;
        const long nc = static_cast<long>(c) + dc;
        if (nr < 0 || nc < 0 || nr >= static_cast<long>(h) || nc >= static_cast<long>(w)) continue;
        const auto ur = static_cast<size_t>(nr), uc = static_cast<size_t>(nc);
        if (seen[ur][uc] || !open[ur][uc]) continue;
        // Marked when queued, not when taken out, so a tile reachable from several neighbours
        // enters the queue once.
        seen[ur][uc] = true;
        queue.emplace_back(ur, uc);
      }
    }
    if (leaks) {
      add(a.row + 1, a.col + 1,
          std::string(a.hero ? "the hero" : "an enemy") + " can reach the edge of the grid at " +
              position(edgeRow + 1, edgeCol + 1) + " through open tiles: the level is not closed by walls");
    }
  }

  // Problems arrive by kind, not by place. The sort is stable so that those sharing a position
  // keep the order they were found in: at 1:1, the byte-order mark, then no hero, then no enemies.
  std::stable_sort(report.problems.begin(), report.problems.end(), [](const Problem& l, const Problem& r) {
    return l.line != r.line ? l.line < r.line : l.column < r.column;
  });
  return report;
}

bool readFile(const std::string& path, std::string& content, std::string& error, bool& tooLarge) {
  content.clear();
  tooLarge = false;
  try {
    // If this throws, content stays empty from the clear above. Exceptions other than FileError
    // pass through to the caller.
    content = readRegularFile(path, static_cast<size_t>(levelformat::kMaxFileBytes));
    return true;
  } catch (const FileError& e) {
    switch (e.kind) {
      case FileError::UNREADABLE: error = e.what(); break;
      case FileError::DIRECTORY: error = "is a directory"; break;
      case FileError::NOT_REGULAR: error = "not a regular file"; break;
      case FileError::TOO_LARGE:
        tooLarge = true;
        // Borrows the wording of the level problem, so both ways of reporting an oversized file
        // read the same.
        error = fileTooLarge(static_cast<long long>(e.bytes)).message;
        break;
    }
    return false;
  }
}

}  // namespace levelcheck

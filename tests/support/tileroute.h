// Paths over a level's tiles for the autopilot. Its idea of which tiles it
// may walk is its own (what it knows of the walls); the search is this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

namespace tiles {

struct Tile {
  int c, r;
};

// Every tile may be entered.
struct AnyTile {
  bool operator()(Tile) const { return true; }
};

// Breadth-first from start over a width x height grid, entering the tiles
// that are walkable(c, r) (asked first, so it may be asked off the grid) and
// open, to the nearest tile isGoal accepts. The path runs from start to that
// tile; it is empty when none can be reached. Neighbours are taken east,
// west, south, north, so among equally near goals the same one always wins.
template <class Walkable, class Goal, class Open = AnyTile>
std::vector<Tile> route(int width, int height, Walkable walkable, Tile start, Goal isGoal, Open open = {}) {
  auto index = [width](int c, int r) { return static_cast<size_t>(r * width + c); };
  std::vector<int> from(static_cast<size_t>(width * height), -1);
  std::deque<Tile> queue{start};
  from[index(start.c, start.r)] = static_cast<int>(index(start.c, start.r));
  int found = -1;
  while (!queue.empty()) {
    const Tile t = queue.front();
    queue.pop_front();
    if (isGoal(t)) {
      found = static_cast<int>(index(t.c, t.r));
      break;
    }
    const Tile next[4] = {{t.c + 1, t.r}, {t.c - 1, t.r}, {t.c, t.r + 1}, {t.c, t.r - 1}};
    for (const Tile n : next) {
      if (!walkable(n.c, n.r) || from[index(n.c, n.r)] >= 0 || !open(n)) continue;
      from[index(n.c, n.r)] = static_cast<int>(index(t.c, t.r));
      queue.push_back(n);
    }
  }
  std::vector<Tile> path;
  if (found < 0) return path;
  for (int i = found;; i = from[static_cast<size_t>(i)]) {
    path.push_back({i % width, i / width});
    if (i == from[static_cast<size_t>(i)]) break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace tiles

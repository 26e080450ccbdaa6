#include "map.h"

#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "gameobjects/wall.h"
#include "geometry.h"
#include "levelformat.h"
#include "readfile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

Map* Map::instance = nullptr;

namespace {

// Diagnostic lines go out at once: tests and scripts watch the console.
void flushLine() { std::fflush(stdout); }

// printf-style text; keeps embedded NUL bytes (a NUL map character).
template <class... Args>
std::string formatText(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.pop_back();
  return text;
}

// A level that cannot be played: its line on the console, then LevelError
// with the same text.
[[noreturn]] void levelError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  flushLine();
  throw LevelError(line);
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

Map::Map(const std::string& name, const std::string& dataDir) : name(name) {
  instance = this;
  try {
    const std::string path = dataDir + "/" + name;
    std::string content;
    try {
      content = readRegularFile(path, kMaxFileBytes);
    } catch (const FileError& e) {
      // Something that is not a level file at all is refused like a bad level;
      // a file that cannot be read goes to the caller.
      if (e.refused())
        levelError(formatText("Map file refused: \"%s\": %s.", name.c_str(), e.what()));
      throw std::runtime_error("Couldn't read map file \"" + path + "\": " + e.what());
    }
    load(content);
  } catch (...) {
    releaseLevel();
    throw;
  }
}

Map::Map(FromText, const std::string& name, std::string_view content) : name(name) {
  instance = this;
  try {
    load(content);
  } catch (...) {
    releaseLevel();
    throw;
  }
}

Map::~Map() { releaseLevel(); }

void Map::releaseLevel() {
  if (instance == this) instance = nullptr;
  // Nothing filed here may reach back into the map once it is gone (an
  // object made outside spawn may outlive it).
  tiles.forEachObject([](GameObject* o) {
    o->filedIn_ = nullptr;
    o->sweepQueued_ = false;
  });
  killed_.clear();
  // The lists first, so no element points at a released object.
  tiles.clear();
  removed_.clear();
  owned_.clear();
}

void Map::load(std::string_view content) {
  // The shape first, line by line, stopping at the first line that breaks it:
  // nothing is kept or made until the whole grid is known to fit.
  levelformat::LineCursor cursor(content);
  std::string_view line;
  if (!cursor.next(line)) levelError(formatText("Empty map: \"%s\".", name.c_str()));
  const size_t w = line.size();
  size_t h = 1;
  for (;;) {
    // Refused before its grid is allocated.
    // (Not levelformat::tooLarge: its height limit would call a file of
    // only line feeds too large, and that is an empty map.)
    if (static_cast<int64_t>(w) > kMaxTiles / static_cast<int64_t>(h)) {
      levelError(formatText("Map too large: \"%s\" reaches %zu x %zu tiles, more than %lld.", name.c_str(), w,
                            h, static_cast<long long>(kMaxTiles)));
    }
    if (!cursor.next(line)) break;
    if (line.size() > w) {
      // Its extra bytes would make objects outside the grid.
      levelError(formatText("Line too long in map: \"%s\" (y=%zu) has %zu bytes, the first line has %zu.",
                            name.c_str(), h, line.size(), w));
    }
    ++h;
  }
  // Every line empty (a longer one was refused above): no tile to play on.
  if (w == 0) levelError(formatText("Empty map: \"%s\".", name.c_str()));

  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  tiles.reset(width, height);
  // clipMove's scratch list, sized once for the tiles a move sweeps: the
  // first move against a wall should not allocate in the middle of play.
  obstacles_.reserve(64);

  levelformat::LineCursor rows(content);
  for (size_t r = 0; rows.next(line); ++r) {
    for (size_t c = 0; c < line.size(); ++c) {
      const float px = kTilePixels * static_cast<float>(c);
      const float py = kTilePixels * static_cast<float>(r);
      switch (levelformat::tileOf(line[c])) {
        case levelformat::Tile::Wall: spawn<Wall>(px, py, "wall.png"); break;
        case levelformat::Tile::Enemy: spawn<Enemy1>(px, py); break;
        case levelformat::Tile::Hero: spawn<Hero>(px, py); break;
        case levelformat::Tile::Empty: break;
        case levelformat::Tile::Unknown:
          levelError(formatText("Unknown char in map: '%c' (x=%u, y=%u).", line[c], static_cast<unsigned>(c),
                                static_cast<unsigned>(r)));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Ownership

void Map::releaseRemoved() { removed_.clear(); }

void Map::sweepKilled() {
  // By index: nothing below adds to the queue.
  for (size_t i = 0; i < killed_.size(); ++i) {
    GameObject* o = killed_[i];
    o->sweepQueued_ = false;
    if (o->has(GameObject::KILLED) && o->filedIn_ == this) removeObject(*o);
  }
  killed_.clear();
}

// ---------------------------------------------------------------------------
// Registration

void Map::reachChanged(GameObject& object) {
  if (object.filedIn_ == this) tiles.reachChanged(object);
}

void Map::unfileObject(GameObject& object) {
  if (object.filedIn_ != this) return;
  if (object.sweepQueued_) {
    // Leaves before the sweep comes round to it.
    object.sweepQueued_ = false;
    std::erase(killed_, &object);
  }
  tiles.unfile(object);
  object.filedIn_ = nullptr;
}

void Map::flagsChanged(GameObject& object, int32_t oldFlags) {
  if (object.filedIn_ != this) return;
  tiles.flagsChanged(object, oldFlags);
  const bool killedNow = (object.flags & GameObject::KILLED) != 0 && (oldFlags & GameObject::KILLED) == 0;
  if (killedNow && !object.sweepQueued_) {
    object.sweepQueued_ = true;
    killed_.push_back(&object);
  }
}

void Map::removeObject(GameObject& object) {
  const size_t slot = object.mapSlot_;
  const bool owned = slot < owned_.size() && owned_[slot].get() == &object;
  unfileObject(object);
  // Park it: it may still be on a caller's stack until the pass ends.
  if (owned) {
    if (slot != owned_.size() - 1) {
      std::swap(owned_[slot], owned_.back());
      owned_[slot]->mapSlot_ = slot;
    }
    removed_.push_back(std::move(owned_.back()));
    owned_.pop_back();
    object.mapSlot_ = GameObject::kRemoved;
  }
}

// The rest of objectMoved (map.h), out of its way: an object filed
// elsewhere, in another map or nowhere.
void Map::refile(GameObject& object, int oc, int orow, int nc, int nr) {
  if (tiles.tile(oc, orow).count == 0) {
    std::printf("bug obj=%s x=%f y=%f, xo=%d yo=%d, xn=%d yn=%d\n", object.className(),
                static_cast<double>(object.x), static_cast<double>(object.y), oc, orow, nc, nr);
    flushLine();
    if (pause) pause(2000);
  }
  if (oc == nc && orow == nr) {
    reachChanged(object);
    return;
  }
  // Taken from wherever it is filed (its old tile, unless its position was
  // written behind the map's back), so it is never listed twice.
  if (object.filedIn_ == this) {
    tiles.move(object, nc, nr);
  } else if (object.filedIn_ == nullptr) {
    tiles.file(object, nc, nr);
    object.filedIn_ = this;
  }  // else another map's object: not ours to file
}

// ---------------------------------------------------------------------------
// Queries

std::vector<GameObject*> Map::getObjects(int firstCol, int firstRow, int lastCol, int lastRow,
                                         int32_t mask) {
  std::vector<GameObject*> out;
  collectObjects(firstCol, firstRow, lastCol, lastRow, mask, out);
  return out;
}

void Map::collectObjects(int firstCol, int firstRow, int lastCol, int lastRow, int32_t mask,
                         std::vector<GameObject*>& out) const {
  out.clear();
  // Tiles outside the grid add nothing.
  firstCol = std::max(firstCol, 0);
  firstRow = std::max(firstRow, 0);
  lastCol = std::min(lastCol, width - 1);
  lastRow = std::min(lastRow, height - 1);
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstCol; c <= lastCol; ++c) {
      // The members' copies of the flags, side by side: neither the list's
      // elements nor the objects are read. A hole's flags are 0. Each is
      // written and kept or not without a branch (a crowd's tiles mix holes
      // and members in no order), a block at a time, so the vector grows
      // only by what is kept, as it did one by one.
      const TileGrid::Members& members = tiles.membersAt(c, r);
      GameObject* block[64];
      for (size_t i = 0; i < members.size(); i += std::size(block)) {
        const size_t end = std::min(members.size(), i + std::size(block));
        size_t kept = 0;
        for (size_t j = i; j < end; ++j) {
          block[kept] = members[j].object;
          kept += (members[j].flags & mask) != 0 ? 1 : 0;
        }
        out.insert(out.end(), block, block + kept);
      }
    }
  }
}

// Map collision. Movers and overlap candidates are measured by their boxes;
// an obstacle by its image (32 x 32 without one). Objects are found through
// the tile of their top-left corner: getCollisions widens its rectangle by 3
// columns and 2 rows so it finds boxes reaching into neighbouring tiles;
// clipMove does not widen (walls sit on tile corners).

std::vector<GameObject*> Map::getCollisions(GameObject& g) {
  std::vector<GameObject*> out;
  collectCollisions(g, out);
  return out;
}

// The walk of collectCollisions (map.h), a call of its own so the quick
// returns (most sparks of a crowd) set up nothing of it.
void Map::collectFrom(const GameObject& g, std::vector<GameObject*>& out, bool spark, int firstCol, int lastCol,
                      int firstRow, int lastRow) const {
  const float L = g.x + g.box.left;
  const float T = g.y + g.box.top;
  const float R = g.x + g.box.right;
  const float B = g.y + g.box.bottom;
  // Only the tiles' indexes: they hold exactly the COLLIDABLE, not KILLED
  // objects (of those, the spark targets), in list order.
  for (int c = firstCol; c <= lastCol; ++c) {
    for (int r = firstRow; r <= lastRow; ++r) {
      const TileGrid::Index* index = tiles.indexAt(c, r);
      if (index == nullptr) continue;
      const TileGrid::Reach& reach = spark ? index->sparkReach : index->reach;
      if (!(L < reach.right && R > reach.left && T < reach.bottom && B > reach.top)) continue;
      for (GameObject* o : spark ? index->sparkTargets : index->collidable) {
        if (o == &g) continue;
        const float oL = o->x + o->box.left;
        const float oT = o->y + o->box.top;
        const float oR = o->x + o->box.right;
        const float oB = o->y + o->box.bottom;
        if (L < oR && R > oL && T < oB && B > oT) out.push_back(o);
      }
    }
  }
}

// The rest of clipMove (map.h), a call of its own so the quick return
// (nearly every move of a crowd) sets up nothing of it.
void Map::clipAgainstObstacles(float L, float T, float R, float B, float& dx, float& dy, int32_t mask, bool indexed,
                               int firstCol, int lastCol, int firstRow, int lastRow) {
  obstacles_.clear();
  if (indexed) {
    for (int c = firstCol; c <= lastCol; ++c) {
      for (int r = firstRow; r <= lastRow; ++r) {
        const TileGrid::Index* index = tiles.indexAt(c, r);
        if (index == nullptr) continue;
        for (GameObject* o : index->obstacles) {
          if ((o->flags & mask) != 0) obstacles_.push_back(o);
        }
      }
    }
  } else {
    for (int c = firstCol; c <= lastCol; ++c) {
      for (int r = firstRow; r <= lastRow; ++r) {
        tiles.tile(c, r).forEach([&](GameObject* o) {
          if ((o->flags & mask) != 0) obstacles_.push_back(o);
          return 0;
        });
      }
    }
  }
  // In open space (most moves of a crowd) there is nothing to stop at.
  if (obstacles_.empty()) return;

  // Vertical pass, against the box's columns before the move.
  for (const GameObject* o : obstacles_) {
    const float oL = o->x;
    const float oT = o->y;
    const float oR = o->x + static_cast<float>(o->imageWidth());
    const float oB = o->y + static_cast<float>(o->imageHeight());
    if (!(oR > L && oL < R)) continue;
    if (dy < 0) {
      if (oB > T + dy && oT <= T) {
        if (oB > T) { std::puts("inbox y < 0"); flushLine(); }
        dy = oB - T;
      }
    } else if (dy > 0) {
      if (B + dy > oT && oB >= B) {
        if (oT < B) { std::puts("inbox y > 0"); flushLine(); }
        dy = oT - B;
      }
    }
  }

  // Horizontal pass, against the rows the box occupies after its vertical move.
  for (const GameObject* o : obstacles_) {
    const float oL = o->x;
    const float oT = o->y;
    const float oR = o->x + static_cast<float>(o->imageWidth());
    const float oB = o->y + static_cast<float>(o->imageHeight());
    if (!(oB > T + dy && B + dy > oT)) continue;
    if (dx < 0) {
      if (oR > L + dx && oL <= L) {
        if (oR > L) { std::puts("inbox x < 0"); flushLine(); }
        dx = oR - L;
      }
    } else if (dx > 0) {
      if (R + dx > oL && oR >= R) {
        if (oL < R) { std::puts("inbox x > 0"); flushLine(); }
        dx = oL - R;
      }
    }
  }
}

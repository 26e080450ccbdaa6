#include "map.h"

#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "gameobjects/wall.h"
#include "geometry.h"
#include "levelformat.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

MapList* MapList::instance = nullptr;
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

bool signedBytesLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char l, char r) {
    return static_cast<signed char>(l) < static_cast<signed char>(r);
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// The level list

MapList::MapList(const std::string& dataDir) {
  instance = this;
  namespace fs = std::filesystem;
  // The pattern and the order work on "data/<path below the data dir>",
  // whatever directory the files really live in.
  const std::regex pattern(levelformat::kListPattern);
  const fs::path root(dataDir);
  try {
    // Directory symlinks are not followed (the iterator's default): a link
    // back up the tree would otherwise be walked without end.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const fs::directory_entry& entry = *it;
      std::error_code ec;
      // Only files (or links to files) can be levels; directories and links
      // to directories are never listed.
      if (!entry.is_regular_file(ec)) continue;
      const std::string path = "data/" + entry.path().lexically_relative(root).generic_string();
      if (std::regex_search(path, pattern)) files.push_back(path);
    }
  } catch (...) {
    // An unreadable directory is fatal to the caller; no list is left current.
    instance = nullptr;
    throw;
  }
  std::sort(files.begin(), files.end(), signedBytesLess);
  for (std::string& f : files) f.erase(0, 5);
  maps = files;
}

MapList::~MapList() {
  if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------------------
// Loading

Map::Map(const std::string& name, const std::string& dataDir) : name(name) {
  instance = this;
  try {
    const std::string path = dataDir + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Couldn't read map file \"" + path + "\"");
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw std::runtime_error("Couldn't read map file \"" + path + "\"");
    load(content.str());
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
  // The lists first, so no element points at a released object.
  tiles.clear();
  spareElements_.clear();
  removed_.clear();
  owned_.clear();
}

void Map::load(std::string_view content) {
  const std::vector<std::string_view> lines = levelformat::splitLines(content);
  if (lines.empty()) levelError(formatText("Empty map: \"%s\".", name.c_str()));
  const size_t w = lines.front().size();
  const size_t h = lines.size();
  // A grid this large cannot be a real level; refuse it before allocating.
  if (levelformat::tooLarge(w, h)) {
    levelError(formatText("Map too large: \"%s\" has %zu x %zu tiles.", name.c_str(), w, h));
  }
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  tiles.resize(h);
  for (auto& row : tiles) row.resize(w);

  for (size_t r = 0; r < h; ++r) {
    const std::string_view line = lines[r];
    if (line.size() > w) {
      // Its extra bytes would make objects outside the grid.
      levelError(formatText("Line too long in map: \"%s\" (y=%zu) has %zu bytes, the first line has %zu.",
                            name.c_str(), r, line.size(), w));
    }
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

void Map::adopt(std::unique_ptr<GameObject> object) {
  object->mapSlot_ = owned_.size();
  owned_.push_back(std::move(object));
}

void Map::releaseRemoved() { removed_.clear(); }

// ---------------------------------------------------------------------------
// Registration

int Map::columnOf(float px) const {
  const int c = tileOf(px);
  return std::clamp(c, 0, std::max(width - 1, 0));
}

int Map::rowOf(float py) const {
  const int r = tileOf(py);
  return std::clamp(r, 0, std::max(height - 1, 0));
}

ObjectList* Map::tileAt(float px, float py) {
  if (width <= 0 || height <= 0) return nullptr;  // a grid without tiles
  return &tiles[static_cast<size_t>(rowOf(py))][static_cast<size_t>(columnOf(px))];
}

std::unique_ptr<ObjectList::Element> Map::newElement(GameObject& object) {
  std::unique_ptr<ObjectList::Element> e;
  if (spareElements_.empty()) {
    e = std::make_unique<ObjectList::Element>();
  } else {
    e = std::move(spareElements_.back());
    spareElements_.pop_back();
  }
  e->object = &object;
  return e;
}

std::unique_ptr<ObjectList::Element> Map::unlinkAnywhere(GameObject& object) {
  for (auto& row : tiles) {
    for (ObjectList& list : row) {
      if (auto e = list.take(&object)) return e;
    }
  }
  return nullptr;
}

void Map::addObject(GameObject& object) {
  if (ObjectList* tile = tileAt(object.x, object.y)) tile->append(newElement(object));
}

void Map::removeObject(GameObject& object) {
  const size_t slot = object.mapSlot_;
  const bool owned = slot < owned_.size() && owned_[slot].get() == &object;
  std::unique_ptr<ObjectList::Element> e;
  if (ObjectList* tile = tileAt(object.x, object.y)) e = tile->take(&object);
  // Not where its position says: only a position written behind the map's
  // back gets here. Find it anyway, so nothing keeps pointing at it.
  if (!e && owned) e = unlinkAnywhere(object);
  if (e) {
    e->object = nullptr;
    spareElements_.push_back(std::move(e));
  }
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

void Map::objectMoved(GameObject& object, float oldX, float oldY) {
  // An object that has left the map must not be filed again.
  if (width <= 0 || height <= 0 || object.mapSlot_ == GameObject::kRemoved) return;
  const int nc = columnOf(object.x);
  const int nr = rowOf(object.y);
  const int oc = columnOf(oldX);
  const int orow = rowOf(oldY);
  ObjectList& oldTile = tiles[static_cast<size_t>(orow)][static_cast<size_t>(oc)];
  if (oldTile.count == 0) {
    std::printf("bug obj=%s x=%f y=%f, xo=%d yo=%d, xn=%d yn=%d\n", object.className(),
                static_cast<double>(object.x), static_cast<double>(object.y), oc, orow, nc, nr);
    flushLine();
    if (pause) pause(2000);
  }
  if (oc == nc && orow == nr) return;
  std::unique_ptr<ObjectList::Element> e = oldTile.take(&object);
  if (!e) {
    // Not in its old tile: filing it anew could list it twice, and a later
    // removal would then leave a stale pointer behind. Take it from wherever
    // it is first (only after a bug, so the search may be slow).
    e = unlinkAnywhere(object);
    if (!e) e = newElement(object);
  }
  tiles[static_cast<size_t>(nr)][static_cast<size_t>(nc)].append(std::move(e));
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
    const std::vector<ObjectList>& row = tiles[static_cast<size_t>(r)];
    for (int c = firstCol; c <= lastCol; ++c) {
      row[static_cast<size_t>(c)].forEach([&](GameObject* o) {
        if ((o->flags & mask) != 0) out.push_back(o);
        return 0;
      });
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

void Map::collectCollisions(const GameObject& g, std::vector<GameObject*>& out) const {
  out.clear();
  const float L = g.x + g.box.left;
  const float T = g.y + g.box.top;
  const float R = g.x + g.box.right;
  const float B = g.y + g.box.bottom;
  const int firstCol = std::max(tileOf(L - 96.0f), 0);
  const int lastCol = std::min(tileOf(R + 96.0f), width - 1);
  const int firstRow = std::max(tileOf(T - 64.0f), 0);
  const int lastRow = std::min(tileOf(B + 64.0f), height - 1);
  for (int c = firstCol; c <= lastCol; ++c) {
    for (int r = firstRow; r <= lastRow; ++r) {
      tiles[static_cast<size_t>(r)][static_cast<size_t>(c)].forEach([&](GameObject* o) {
        if (o == &g || !o->has(GameObject::COLLIDABLE) || o->has(GameObject::KILLED)) return 0;
        const float oL = o->x + o->box.left;
        const float oT = o->y + o->box.top;
        const float oR = o->x + o->box.right;
        const float oB = o->y + o->box.bottom;
        if (L < oR && R > oL && T < oB && B > oT) out.push_back(o);
        return 0;
      });
    }
  }
}

void Map::clipMove(float L, float T, float R, float B, float& dx, float& dy, int32_t mask) {
  // The swept rectangle covers the box before and after the move.
  const float sweptLeft = dx < 0 ? L + dx : L;
  const float sweptRight = dx < 0 ? R : R + dx;
  const float sweptTop = dy < 0 ? T + dy : T;
  const float sweptBottom = dy < 0 ? B : B + dy;
  const int firstCol = std::max(tileOf(sweptLeft), 0);
  const int lastCol = std::min(tileOf(sweptRight), width - 1);
  const int firstRow = std::max(tileOf(sweptTop), 0);
  const int lastRow = std::min(tileOf(sweptBottom), height - 1);

  obstacles_.clear();
  for (int c = firstCol; c <= lastCol; ++c) {
    for (int r = firstRow; r <= lastRow; ++r) {
      tiles[static_cast<size_t>(r)][static_cast<size_t>(c)].forEach([&](GameObject* o) {
        if ((o->flags & mask) != 0) obstacles_.push_back(o);
        return 0;
      });
    }
  }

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

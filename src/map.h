// Map: one level, loaded from its file, and the objects in it.
//
// A level file (its format: levelformat.h) is read whole and its objects are
// made in file order, line by line. A level that breaks the format prints one
// console line and throws LevelError; the decision to end the program is
// main's:
//   Unknown char in map: '<c>' (x=<col>, y=<row>).
//   Line too long in map: "<name>" (y=<row>) has <n> bytes, the first line has <w>.
//   Empty map: "<name>".                       (no line, or only line ends)
//   Map too large: "<name>" reaches <w> x <h> tiles, more than <max>.
//   Map file refused: "<name>": <cause>.       (not a regular file, or too big)
// Rows are counted from 0, as in the unknown-character line. The shape is
// checked line by line before the grid is made, so a level too large is
// refused after reading only as many lines as it takes to tell. A file that
// cannot be read throws std::runtime_error naming it and the cause (no
// console line).
//
// The map owns every object of its level (see spawn). Objects are registered
// in the tile of their top-left corner; positions outside the grid are
// registered in the nearest edge tile (columnOf / rowOf clamp), the same tile
// for adding, moving and removing, so nothing ever indexes outside tiles.
// What a tile holds, and the indexes the collision queries read, are kept by
// the map's TileGrid (tilegrid.h); the map tells it of every change.
// Dropping a map releases its objects; an object's destructor clears the
// view's target and the hero instance when they point at it. A load that
// fails releases what it had made and leaves no current map.
#pragma once

#include "gameobject.h"
#include "geometry.h"
#include "levelformat.h"
#include "objectlist.h"
#include "tilegrid.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A level file that cannot be played (unknown character, bad shape). The
// console line has been printed already when this is thrown.
class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Final: nothing derives from it, so a call through Map::instance is a direct
// one, and the quick answers below are inlined into every move of a crowd.
class Map final {
 public:
  static Map* instance;  // the current map; objects register with it

  // Loads "<dataDir>/<name>". Becomes the current map first of all.
  Map(const std::string& name, const std::string& dataDir);
  // Loads a level from text already in memory (tests, fuzzing).
  struct FromText {};
  Map(FromText, const std::string& name, std::string_view content);
  virtual ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // Collision (see the map collision notes in map.cpp).
  // The other COLLIDABLE, not KILLED objects whose boxes overlap g's box.
  virtual std::vector<GameObject*> getCollisions(GameObject& g);
  // Shortens dx, dy so the box (L, T, R, B) stops at obstacles sharing a bit
  // with mask; vertical pass first. Prints the "inbox" lines.
  virtual void clipMove(float L, float T, float R, float B, float& dx, float& dy, int32_t mask);

  // Objects registered in the tiles of the rectangle (both ends included)
  // whose flags share a bit with mask; rows top to bottom, columns left to
  // right, each tile in list order.
  virtual std::vector<GameObject*> getObjects(int firstCol, int firstRow, int lastCol,
                                              int lastRow, int32_t mask);
  // Moves the registration when the tile changed. An old tile with an empty
  // list is a bug: prints the "bug obj=" line and pauses 2 s (see pause).
  virtual void objectMoved(GameObject& object, float oldX, float oldY);
  virtual void addObject(GameObject& object);
  virtual void removeObject(GameObject& object);

  // Makes an object on the current map and hands it to that map. The
  // constructor registers it in its tile; the map keeps it until it is removed
  // (then released at the end of the update pass) or the map is dropped.
  template <class T, class... Args>
  static T& spawn(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *object;
    instance->adopt(std::move(object));
    return ref;
  }
  // Inline: a burst hands over 100 objects an enemy.
  void adopt(std::unique_ptr<GameObject> object) {
    object->mapSlot_ = owned_.size();
    owned_.push_back(std::move(object));
  }
  // Removes every object that gained KILLED since the last sweep (in the
  // order they gained it) and is still KILLED and filed here. Called by the
  // registry at the end of its pass, whoever did the killing.
  void sweepKilled();
  // Releases the objects removed since the last call. Called by the registry
  // at the end of its pass, so nothing still on the stack is freed.
  void releaseRemoved();

  // Told by GameObject::setFlags when a filed object's flags changed.
  void flagsChanged(GameObject& object, int32_t oldFlags);
  // Told when a filed object moved within its tile or (by GameObject::setBox)
  // changed its box: its tile's collidable reach follows.
  void reachChanged(GameObject& object);
  // Takes the object out of its tile and this map's indexes (its destructor,
  // when it is still filed).
  void unfileObject(GameObject& object);

  // Tile of a position, clamped into the grid.
  int columnOf(float px) const;
  int rowOf(float py) const;

  // Same queries as getObjects / getCollisions, into a caller's vector
  // (cleared first), so per-frame callers can keep its capacity.
  void collectObjects(int firstCol, int firstRow, int lastCol, int lastRow, int32_t mask,
                      std::vector<GameObject*>& out) const;
  void collectCollisions(const GameObject& g, std::vector<GameObject*>& out) const;

  // The wait after a "bug obj=" line; tests replace it so they never sleep.
  std::function<void(uint32_t)> pause = [](uint32_t ms) { SDL_Delay(ms); };

  // Largest grid a level may have, in tiles.
  static constexpr int64_t kMaxTiles = levelformat::kMaxTiles;  // 64 MB of tiles
  // Largest level file read: no grid of kMaxTiles needs more.
  static constexpr size_t kMaxFileBytes = static_cast<size_t>(levelformat::kMaxFileBytes);

  TileGrid tiles;  // what each tile holds: tiles[row][column]
  int32_t width = 0;
  int32_t height = 0;
  std::string name;

 private:
  // objectMoved for an object not filed here in its old position's tile.
  [[gnu::noinline]] void refile(GameObject& object, int oc, int orow, int nc, int nr);
  // The walks of collectCollisions and clipMove past their quick answers.
  [[gnu::noinline]] void collectFrom(const GameObject& g, std::vector<GameObject*>& out, bool spark, int firstCol,
                                     int lastCol, int firstRow, int lastRow) const;
  [[gnu::noinline]] void clipAgainstObstacles(float L, float T, float R, float B, float& dx, float& dy, int32_t mask,
                                              bool indexed, int firstCol, int lastCol, int firstRow, int lastRow);
  void load(std::string_view content);
  void releaseLevel();  // drops every object and the grid; no longer current
  std::vector<std::unique_ptr<GameObject>> owned_;    // live objects; GameObject::mapSlot_ indexes it
  std::vector<std::unique_ptr<GameObject>> removed_;  // unlinked, released by releaseRemoved
  std::vector<GameObject*> obstacles_;                // clipMove's scratch list
  std::vector<GameObject*> killed_;                   // waiting for sweepKilled
};

// The quick answers of the two calls every move makes; the rest out of line.

inline int Map::columnOf(float px) const { return std::clamp(tileOf(px), 0, std::max(width - 1, 0)); }

inline int Map::rowOf(float py) const { return std::clamp(tileOf(py), 0, std::max(height - 1, 0)); }

// Inline: every object made files itself here, 100 a burst.
inline void Map::addObject(GameObject& object) {
  if (width <= 0 || height <= 0) return;  // a grid without tiles
  if (object.filedIn_ != nullptr) return;  // filed already: never twice
  tiles.file(object, columnOf(object.x), rowOf(object.y));
  object.filedIn_ = this;
}

inline void Map::objectMoved(GameObject& object, float oldX, float oldY) {
  // An object that has left the map must not be filed again.
  if (width <= 0 || height <= 0 || object.mapSlot_ == GameObject::kRemoved) return;
  const int nc = columnOf(object.x);
  const int nr = rowOf(object.y);
  const int oc = columnOf(oldX);
  const int orow = rowOf(oldY);
  // Filed here, in the old position's tile, as nearly every move is: that
  // list holds it, so it is not empty, and the list itself need not be read.
  if (object.filedIn_ == this && object.tileCol_ == oc && object.tileRow_ == orow) {
    if (oc == nc && orow == nr) {
      tiles.reachChanged(object);
    } else {
      tiles.move(object, nc, nr);
    }
    return;
  }
  refile(object, oc, orow, nc, nr);
}

inline void Map::clipMove(float L, float T, float R, float B, float& dx, float& dy, int32_t mask) {
  // The swept rectangle covers the box before and after the move. Without a
  // branch on the sign (sparks fly every way, in no order): the smaller of L
  // and L + dx is L + dx when dx < 0 and L otherwise (a NaN dx too); the
  // larger of R + dx and R is R when dx < 0 and R + dx otherwise (NaN too).
  const float sweptLeft = std::min(L, L + dx);
  const float sweptRight = std::max(R + dx, R);
  const float sweptTop = std::min(T, T + dy);
  const float sweptBottom = std::max(B + dy, B);
  const int firstCol = std::max(tileOf(sweptLeft), 0);
  const int lastCol = std::min(tileOf(sweptRight), width - 1);
  const int firstRow = std::max(tileOf(sweptTop), 0);
  const int lastRow = std::min(tileOf(sweptBottom), height - 1);

  // A mask of obstacle bits only (every mover's) needs only the obstacle
  // indexes; any other mask walks the whole tiles.
  const bool indexed = (mask & ~(GameObject::SOLID | GameObject::ENEMY_SOLID)) == 0;
  // A move within the 3 x 3 tiles around its first tile (nearly every move
  // of a crowd) where none has obstacles meets nothing: no walk at all.
  if (indexed && firstCol <= lastCol && firstRow <= lastRow && lastCol <= firstCol + 1 && lastRow <= firstRow + 1 &&
      tiles.obstacleTilesNear(firstCol, firstRow) == 0) {
    return;
  }
  clipAgainstObstacles(L, T, R, B, dx, dy, mask, indexed, firstCol, lastCol, firstRow, lastRow);
}

inline void Map::collectCollisions(const GameObject& g, std::vector<GameObject*>& out) const {
  out.clear();
  const float L = g.x + g.box.left;
  const float T = g.y + g.box.top;
  const float R = g.x + g.box.right;
  const float B = g.y + g.box.bottom;
  // A particle's collide does nothing, and of what it can touch only enemies
  // and the hero react to it: it is paired with those alone, in the same
  // order, so every collide that does anything still happens, in turn.
  const bool spark = g.type == GameObject::Type::PARTICLE;
  // The tiles an object can overlap the box from: at most 3 columns and 2
  // rows away (the query's rule), and no farther than the boxes of such
  // objects reach from their positions (a pixel to spare for rounding).
  const TileGrid::Reach& extent = tiles.extent(spark);
  if (!(extent.left <= extent.right)) return;  // nothing collidable yet
  const int firstRow = std::max(tileOf(T - std::min(64.0f, extent.bottom + 1.0f)), 0);
  const int lastRow = std::min(tileOf(B + std::min(64.0f, 1.0f - extent.top)), height - 1);
  // Most sparks of a crowd are rows away from every enemy and the hero:
  // told by the rows alone, before any column is worked out.
  if (spark && !tiles.sparkTargetsInRows(firstRow, lastRow)) return;
  const int firstCol = std::max(tileOf(L - std::min(96.0f, extent.right + 1.0f)), 0);
  const int lastCol = std::min(tileOf(R + std::min(96.0f, 1.0f - extent.left)), width - 1);
  // And those in the right rows may still be columns away from them all.
  if (spark && !tiles.sparkTargetsInColumns(firstCol, lastCol)) return;
  collectFrom(g, out, spark, firstCol, lastCol, firstRow, lastRow);
}

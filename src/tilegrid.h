// TileGrid: what each tile of a level holds, and the two per-tile indexes
// the hot queries read instead of the whole list.
//
// A tile holds an ObjectList of the objects filed there (an object is filed
// in the tile of its top-left corner, which the map works out). Beside it,
// made the first time such an object is filed there:
//   collidable  the members that are COLLIDABLE and not KILLED (the overlap
//               query's candidates);
//   obstacles   the members that are SOLID or ENEMY_SOLID (the move
//               clipping's candidates);
//   reach       a rectangle in map pixels holding the box of every member of
//               `collidable`, so the overlap query can pass over a tile whose
//               members cannot touch its box without looking at each;
//   sparkTargets the members of `collidable` that react to a particle's
//               touch (enemies and the hero), with their own `sparkReach`. A
//               particle's collide does nothing and a power-up reacts to the
//               hero alone, so a particle pairs only with these: a burst's
//               fragments lie on one spot, and every spark around would
//               otherwise test them all.
// And, for every tile, its members side by side (membersAt): what the walks
// by flag (the registry's and the view's) read instead of chasing the list's
// elements, which lie in the order objects arrived, scattered in memory.
// Per tile, how many tiles of its 3 x 3 block (itself and its neighbours
// inside the grid) have obstacles: a move that sweeps only that block, as
// nearly every move of a crowd does, has none to look for when it is 0.
// Beside the tiles, the grid keeps how far the boxes of its collidable
// members (and of its spark targets) reach from their positions, at most;
// the overlap query looks only at the tiles such a box can reach in from.
//
// Invariants, after every call below:
//  - An object is filed at most once, in the tile its tileCol_, tileRow_
//    name, through its element_; element_ is null when it is filed nowhere.
//  - For every tile, the entries of membersAt that hold an object are the
//    tile list's objects, in the list's order, each with a copy of its flags
//    (walks by flag read the entries alone); the others are holes (object
//    null, flags 0) left by members that went. A tile has at most
//    2 x count + 8 entries: holes are squeezed out as they pile up. A filed
//    object's memberSlot_ names its entry.
//  - For every tile, `collidable`, `obstacles` and `sparkTargets` hold
//    exactly the members of the tile's list that their rule takes, in the
//    list's order. An object's type is set before it becomes COLLIDABLE (the
//    constructors do so) and never changes after.
//  - For every tile, `reach` contains every box of `collidable`, and
//    `sparkReach` every box of `sparkTargets` (NaN edges, which overlap
//    nothing, aside); `extent` (and `sparkExtent`) contains the box, relative
//    to its position, of every collidable member (spark target) filed since
//    the last reset; `sparkTargetsInRow` (`sparkTargetsInColumn`) counts
//    the spark targets of a row (a column). A reach or extent may be wider
//    than the boxes are: it grows when a member moves or changes its box,
//    and is made exact again only when a member leaves the index.
//  - For every tile, obstacleTilesNear counts the tiles of its 3 x 3 block
//    inside the grid whose `obstacles` is not empty.
//  - A tile without an index has had no such member yet; an index, once
//    made, stays (with its capacity) until clear.
// The grid learns of every change through file, unfile, move, flagsChanged
// and reachChanged: it is the one place that writes these structures.
// Positions are the caller's business: the grid never reads x or y except to
// measure a box for the reach.
#pragma once

#include "gameobject.h"
#include "objectlist.h"
#include "poolalloc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class TileGrid {
 public:
  using Row = std::vector<ObjectList>;

  struct Reach {
    float left = std::numeric_limits<float>::infinity();
    float top = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
  };
  // A tile's member as the walks read it; a hole has no object and flags 0.
  struct Member {
    GameObject* object = nullptr;
    int32_t flags = 0;
  };
  // From pools that outlive the grid: a new map's tiles grow into the blocks
  // the last one gave back instead of asking the heap at every step.
  using Members = std::vector<Member, PoolAllocator<Member>>;
  struct Index {
    std::vector<GameObject*> collidable;    // COLLIDABLE, not KILLED; list order
    std::vector<GameObject*> obstacles;     // SOLID or ENEMY_SOLID; list order
    std::vector<GameObject*> sparkTargets;  // collidable enemies and hero; list order
    Reach reach;                            // holds every box of collidable
    Reach sparkReach;                       // holds every box of sparkTargets
  };

  // Whether flags (and type) put an object in each index.
  static bool collidable(int32_t flags) {
    return (flags & GameObject::COLLIDABLE) != 0 && (flags & GameObject::KILLED) == 0;
  }
  static bool obstacle(int32_t flags) { return (flags & (GameObject::SOLID | GameObject::ENEMY_SOLID)) != 0; }
  static bool sparkTarget(GameObject::Type type, int32_t flags) {
    return collidable(flags) && (type == GameObject::Type::ENEMY || type == GameObject::Type::HERO);
  }

  TileGrid() = default;
  ~TileGrid();  // forgets its members first, so none keeps an element of it
  TileGrid(const TileGrid&) = delete;
  TileGrid& operator=(const TileGrid&) = delete;

  // Makes a grid of width x height empty tiles (no object may be filed).
  void reset(int width, int height);
  // Forgets every member (their element_ cleared) and leaves a 0 x 0 grid.
  void clear();

  // How far, at most, the boxes of the collidable members (sparks: of the
  // spark targets) reach from their positions: the smallest left and top and
  // the largest right and bottom offsets. Empty (infinite) while none.
  const Reach& extent(bool sparks) const { return sparks ? sparkExtent_ : extent_; }
  // How many spark targets the tiles of a row (inside the grid) hold: a
  // spark far from every enemy and the hero asks no tile at all.
  uint32_t sparkTargetsInRow(int row) const { return sparkRows_[static_cast<size_t>(row)]; }
  // The same for a column (inside the grid): a spark in the rows of the
  // hero's pocket but columns away asks no tile either.
  uint32_t sparkTargetsInColumn(int col) const { return sparkCols_[static_cast<size_t>(col)]; }
  // Whether any row (column) from first to last, inside the grid, holds a
  // spark target; false when first > last.
  bool sparkTargetsInRows(int first, int last) const { return anyCounted(sparkRows_, first, last); }
  bool sparkTargetsInColumns(int first, int last) const { return anyCounted(sparkCols_, first, last); }

  int width() const { return width_; }
  int height() const { return height_; }

  // The tiles by row, then column: tiles[row][col]. Read only.
  const Row& operator[](size_t row) const { return rows_[row]; }
  const Row& at(size_t row) const { return rows_.at(row); }
  size_t size() const { return rows_.size(); }
  std::vector<Row>::const_iterator begin() const { return rows_.begin(); }
  std::vector<Row>::const_iterator end() const { return rows_.end(); }

  // The list of a tile inside the grid.
  const ObjectList& tile(int col, int row) const {
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
  }
  // Calls visit(object) for every member: rows top to bottom, columns left
  // to right, each tile in list order.
  template <class Visitor>
  void forEachObject(Visitor&& visit) const {
    for (const Row& row : rows_) {
      for (const ObjectList& list : row) {
        list.forEach([&](GameObject* o) {
          visit(o);
          return 0;
        });
      }
    }
  }
  // How many tiles within one column and row of a tile (inside the grid),
  // itself included, have obstacles.
  uint32_t obstacleTilesNear(int col, int row) const {
    return obstacleTilesNear_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
  }
  // The members of a tile inside the grid, in list order, with holes.
  const Members& membersAt(int col, int row) const {
    return members_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
  }
  // The indexes of a tile inside the grid; null while none was needed.
  const Index* indexAt(int col, int row) const {
    const uint32_t slot = slots_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
    return slot == 0 ? nullptr : &indexes_[slot - 1];
  }

  // Appends an object filed nowhere to the tile (inside the grid) and its indexes.
  void file(GameObject& object, int col, int row);
  // Takes a filed object out of its tile and indexes; its element is kept for reuse.
  void unfile(GameObject& object);
  // Hands a filed object to another tile, at that list's end, without a new element.
  void move(GameObject& object, int col, int row);
  // A filed object's flags changed from oldFlags: its indexes follow.
  void flagsChanged(GameObject& object, int32_t oldFlags);
  // A filed object moved within its tile or changed its box: its tile's reach follows.
  void reachChanged(const GameObject& object) {
    // Only collidable members have a reach (a crowd's sparks do not): told here, without a call.
    if (collidable(object.flags)) widenReach(object);
  }

 private:
  static constexpr int32_t kCollidable = 1;
  static constexpr int32_t kObstacles = 2;
  static constexpr int32_t kSparkTargets = 4;
  static int32_t indexesFor(GameObject::Type type, int32_t flags);
  static bool anyCounted(const std::vector<uint32_t>& counts, int first, int last) {
    if (first > last) return false;
    // The first three without a branch on how many there are (a spark spans
    // two or three, by where it lies in its tile, at random); more in a loop.
    const uint32_t* c = counts.data();
    uint32_t any = c[first] | c[std::min(first + 1, last)] | c[std::min(first + 2, last)];
    for (int i = first + 3; i <= last; ++i) any |= c[i];
    return any != 0;
  }
  static void widen(Reach& reach, const GameObject& object);
  static void remeasure(Index& index);
  static std::vector<GameObject*>& members(Index& index, int32_t bit);
  void widenExtents(const GameObject& object, int32_t which);
  void widenReach(const GameObject& object);  // reachChanged's work for a collidable member
  void countObstacleTile(int col, int row, int change);  // a tile's obstacles became (not) empty
  ObjectList& listOf(const GameObject& object);
  Members& membersOf(const GameObject& object);
  Index& indexFor(int col, int row);  // made on first use
  // Inlined into file and move: a burst files 100 objects an enemy.
  [[gnu::always_inline]] inline void attach(GameObject& object, int col, int row,
                                            std::unique_ptr<ObjectList::Element> e);
  std::unique_ptr<ObjectList::Element> detach(GameObject& object);
  void indexAdd(GameObject& object, int32_t which);
  void indexRemove(GameObject& object, int32_t which);

  std::vector<Row> rows_;                                            // [row][column]
  int width_ = 0;
  int height_ = 0;
  std::vector<Members> members_;                                     // per tile, row-major
  std::vector<uint8_t> obstacleTilesNear_;                           // per tile, row-major: at most 9
  std::vector<uint32_t> slots_;                                      // per tile, row-major; 0: no index yet
  std::vector<Index> indexes_;                                       // [slot - 1]
  std::vector<std::unique_ptr<ObjectList::Element>> spareElements_;  // recycled elements
  std::vector<uint32_t> sparkRows_;  // per row: the spark targets filed in it
  std::vector<uint32_t> sparkCols_;  // per column: the same
  Reach extent_;       // box offsets of every collidable member so far
  Reach sparkExtent_;  // of every spark target so far
};

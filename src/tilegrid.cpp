/*
 * Keeps each tile's object list, its flat member array and its optional index in step as objects
 * arrive, leave, move or change flags. Filing and moving both end in attach, which links the list
 * element first and then adds the object to the indexes; unfiling and moving both begin with
 * detach, which undoes this. The tile stored in the object leads back to its list, members and
 * index, so it may change only between those two halves. Reaches and extents widen cheaply as
 * boxes arrive, and a tile's reaches are measured afresh when a collidable member leaves its
 * index.
 */
#include "tilegrid.h"

#include <algorithm>
#include <utility>

TileGrid::~TileGrid() { clear(); }

// Negative sizes count as 0. Every slot starts at 0, so a new grid has no index until an object
// needs one.
void TileGrid::reset(int width, int height) {
  clear();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  rows_.resize(static_cast<size_t>(height_));
  for (Row& row : rows_) row.resize(static_cast<size_t>(width_));
  slots_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  members_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  obstacleTilesNear_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  sparkRows_.assign(static_cast<size_t>(height_), 0);
  sparkCols_.assign(static_cast<size_t>(width_), 0);
}

void TileGrid::clear() {
  // Must come before rows_.clear(): the walk needs the lists, and the objects would otherwise keep
  // pointers to destroyed elements.
  forEachObject([](GameObject* o) { o->element_ = nullptr; });
  rows_.clear();
  members_.clear();
  obstacleTilesNear_.clear();
  slots_.clear();
  sparkRows_.clear();
  sparkCols_.clear();
  indexes_.clear();
  spareElements_.clear();
  width_ = 0;
  height_ = 0;
  // Only here do the extents shrink; removing a member leaves them as wide as they were.
  extent_ = Reach{};
  sparkExtent_ = Reach{};
}

// Packs the three rules into one mask. A live ENEMY that is COLLIDABLE and SOLID gives 1 + 2 + 4 =
// 7; once KILLED it gives 2, since only the obstacle rule ignores KILLED.
int32_t TileGrid::indexesFor(GameObject::Type type, int32_t flags) {
  return (collidable(flags) ? kCollidable : 0) | (obstacle(flags) ? kObstacles : 0) |
         (sparkTarget(type, flags) ? kSparkTargets : 0);
}

ObjectList& TileGrid::listOf(const GameObject& object) {
  return rows_[static_cast<size_t>(object.tileRow_)][static_cast<size_t>(object.tileCol_)];
}

TileGrid::Members& TileGrid::membersOf(const GameObject& object) {
  return members_[static_cast<size_t>(object.tileRow_) * static_cast<size_t>(width_) +
                  static_cast<size_t>(object.tileCol_)];
}

// A slot holds the index's position plus one: the first index made is number 1 and lies at
// indexes_[0]. Making one may move the vector's storage, so a reference returned earlier must not
// be kept across a call for another tile.
TileGrid::Index& TileGrid::indexFor(int col, int row) {
  uint32_t& slot = slots_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
  if (slot == 0) {
    indexes_.emplace_back();
    slot = static_cast<uint32_t>(indexes_.size());
  }
  return indexes_[slot - 1];
}

inline void TileGrid::attach(GameObject& object, int col, int row, std::unique_ptr<ObjectList::Element> e) {
  e->object = &object;
  object.element_ = e.get();
  object.tileCol_ = col;
  object.tileRow_ = row;
  listOf(object).append(std::move(e));
  Members& members = membersOf(object);
  object.memberSlot_ = static_cast<uint32_t>(members.size());
  members.push_back({&object, object.flags});
  // Comes last because indexAdd compares the object's element with the list's tail.
  indexAdd(object, indexesFor(object.type, object.flags));
}

void TileGrid::file(GameObject& object, int col, int row) {
  std::unique_ptr<ObjectList::Element> e;
  if (spareElements_.empty()) {
    e = std::make_unique<ObjectList::Element>();
  } else {
    e = std::move(spareElements_.back());
    spareElements_.pop_back();
  }
  attach(object, col, row, std::move(e));
}

void TileGrid::unfile(GameObject& object) {
  std::unique_ptr<ObjectList::Element> e = detach(object);
  e->object = nullptr;
  spareElements_.push_back(std::move(e));
}

// The argument is evaluated before attach's body runs, so detach still sees the old tile's
// coordinates.
void TileGrid::move(GameObject& object, int col, int row) { attach(object, col, row, detach(object)); }

std::unique_ptr<ObjectList::Element> TileGrid::detach(GameObject& object) {
  // The mask is worked out from the current flags, so a flag change must have gone through
  // flagsChanged beforehand or an index entry would stay behind.
  indexRemove(object, indexesFor(object.type, object.flags));
  ObjectList& list = listOf(object);
  std::unique_ptr<ObjectList::Element> e = list.unlink(object.element_);
  object.element_ = nullptr;
  Members& members = membersOf(object);
  // Leaves a hole instead of erasing, so the other members' memberSlot_ values stay right. Holes
  // at the end are dropped at once.
  members[object.memberSlot_] = Member{};
  while (!members.empty() && members.back().object == nullptr) members.pop_back();
  // With 3 objects left, 14 entries are allowed and a 15th brings the squeeze.
  if (members.size() > 2 * static_cast<size_t>(list.count) + 8) {
    // Squeezed in order; the members that move learn their new entry.
    size_t kept = 0;
    for (const Member& m : members) {
      if (m.object == nullptr) continue;
      m.object->memberSlot_ = static_cast<uint32_t>(kept);
      members[kept++] = m;
    }
    members.resize(kept);
  }
  return e;
}

// The object must already carry its new flags, as a rebuild in indexAdd reads them. Only the
// differences are applied: a COLLIDABLE enemy that becomes KILLED goes from 5 to 0, so 5 is
// removed and nothing added.
void TileGrid::flagsChanged(GameObject& object, int32_t oldFlags) {
  const int32_t was = indexesFor(object.type, oldFlags);
  const int32_t is = indexesFor(object.type, object.flags);
  membersOf(object)[object.memberSlot_].flags = object.flags;
  indexRemove(object, was & ~is);
  indexAdd(object, is & ~was);
}

void TileGrid::widenReach(const GameObject& object) {
  const int32_t which = indexesFor(object.type, object.flags);
  if ((which & kCollidable) == 0) return;
  Index& index = indexFor(object.tileCol_, object.tileRow_);
  widen(index.reach, object);
  if ((which & kSparkTargets) != 0) widen(index.sparkReach, object);
  widenExtents(object, which);
}

// Takes box offsets without the position, so a move alone never changes an extent.
void TileGrid::widenExtents(const GameObject& object, int32_t which) {
  for (int32_t bit : {kCollidable, kSparkTargets}) {
    if ((which & bit) == 0) continue;
    Reach& e = bit == kCollidable ? extent_ : sparkExtent_;
    // As in widen: a NaN offset is not taken.
    e.left = std::min(e.left, object.box.left);
    e.top = std::min(e.top, object.box.top);
    e.right = std::max(e.right, object.box.right);
    e.bottom = std::max(e.bottom, object.box.bottom);
  }
}

void TileGrid::indexAdd(GameObject& object, int32_t which) {
  if (which == 0) return;
  Index& index = indexFor(object.tileCol_, object.tileRow_);
  const ObjectList& list = listOf(object);
  if ((which & kCollidable) != 0) widen(index.reach, object);
  if ((which & kSparkTargets) != 0) widen(index.sparkReach, object);
  widenExtents(object, which);
  for (int32_t bit : {kCollidable, kObstacles, kSparkTargets}) {
    if ((which & bit) == 0) continue;
    std::vector<GameObject*>& v = members(index, bit);
    if (bit == kSparkTargets) {
      ++sparkRows_[static_cast<size_t>(object.tileRow_)];
      ++sparkCols_[static_cast<size_t>(object.tileCol_)];
    }
    // Tested before v changes: only the step from empty to one obstacle alters the neighbours'
    // counts.
    if (bit == kObstacles && v.empty()) countObstacleTile(object.tileCol_, object.tileRow_, 1);
    if (list.tail == object.element_) {
      v.push_back(&object);  // the last of its tile: the usual case (just filed)
      continue;
    }
    // Gained later, in the middle of its tile: rebuilt in list order.
    v.clear();
    list.forEach([&](GameObject* o) {
      if ((indexesFor(o->type, o->flags) & bit) != 0) v.push_back(o);
      return 0;
    });
  }
}

// The clamping keeps the block inside the grid: in a 5 x 5 grid a corner tile updates 4 counters,
// an inner one 9.
void TileGrid::countObstacleTile(int col, int row, int change) {
  for (int r = std::max(row - 1, 0); r <= std::min(row + 1, height_ - 1); ++r) {
    for (int c = std::max(col - 1, 0); c <= std::min(col + 1, width_ - 1); ++c) {
      uint8_t& near = obstacleTilesNear_[static_cast<size_t>(r) * static_cast<size_t>(width_) + static_cast<size_t>(c)];
      near = static_cast<uint8_t>(near + change);
    }
  }
}

void TileGrid::indexRemove(GameObject& object, int32_t which) {
  if (which == 0) return;
  Index& index = indexFor(object.tileCol_, object.tileRow_);
  for (int32_t bit : {kCollidable, kObstacles, kSparkTargets}) {
    if ((which & bit) == 0) continue;
    std::vector<GameObject*>& v = members(index, bit);
    auto it = std::find(v.begin(), v.end(), &object);
    // An object that is not in the index leaves the counters alone, so they cannot drop below the
    // real number.
    if (it == v.end()) continue;
    v.erase(it);  // keeps the order of the rest
    if (bit == kSparkTargets) {
      --sparkRows_[static_cast<size_t>(object.tileRow_)];
      --sparkCols_[static_cast<size_t>(object.tileCol_)];
    }
    if (bit == kObstacles && v.empty()) countObstacleTile(object.tileCol_, object.tileRow_, -1);
  }
  // Losing only the obstacle bit skips this, since neither reach depends on obstacles.
  if ((which & (kCollidable | kSparkTargets)) != 0) remeasure(index);
}

// Adds the position to the box: x = 100 with offsets -4 and 20 spans 96 to 120, so a reach of 90
// to 110 becomes 90 to 120.
void TileGrid::widen(Reach& reach, const GameObject& object) {
  const float L = object.x + object.box.left;
  const float T = object.y + object.box.top;
  const float R = object.x + object.box.right;
  const float B = object.y + object.box.bottom;
  // std::min and std::max keep the first argument when the second is NaN: a
  // NaN edge, which fails every overlap test, never widens the reach.
  reach.left = std::min(reach.left, L);
  reach.top = std::min(reach.top, T);
  reach.right = std::max(reach.right, R);
  reach.bottom = std::max(reach.bottom, B);
}

// An emptied list leaves its reach inverted (left at infinity, right at minus infinity), which the
// next widen replaces.
void TileGrid::remeasure(Index& index) {
  index.reach = Reach{};
  for (const GameObject* o : index.collidable) widen(index.reach, *o);
  index.sparkReach = Reach{};
  for (const GameObject* o : index.sparkTargets) widen(index.sparkReach, *o);
}

// Expects a single bit, not a mask: whatever is neither kCollidable nor kObstacles selects
// sparkTargets.
std::vector<GameObject*>& TileGrid::members(Index& index, int32_t bit) {
  if (bit == kCollidable) return index.collidable;
  return bit == kObstacles ? index.obstacles : index.sparkTargets;
}

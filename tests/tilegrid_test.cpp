/*
 * Tests a tile grid by holding the indexes it keeps beside its tile lists against answers worked
 * out from the lists themselves. The small tests file a few objects by hand and check lists,
 * indexes and reaches directly. The random tests change one object per step, then compare
 * everything through firstDifference, which takes the tile lists as the truth; the lists are
 * therefore checked separately, against a model or against the objects' positions. In the
 * hand-driven tests an object is changed first and the grid told afterwards, while the last test
 * leaves the telling to a loaded map's objects.
 */
#include "tilegrid.h"

#include "worldtest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Objects = std::vector<GameObject*>;
using F = GameObject::Flags;

// The tests make their objects while no map is current, so nothing files them
// but the grid under test, and no hook runs behind the test's back.
using TileGridTest = WorldTest;

// Keeps the list's order, which matters because the callers compare the resulting vectors element
// by element: the same objects in another order count as a difference.
Objects listed(const ObjectList& list) {
  Objects out;
  list.forEach([&](GameObject* o) {
    out.push_back(o);
    return 0;
  });
  return out;
}

// Before the first label the string holds just the bracket, so its size is 1 and no space is
// added. No objects give "[]", two give "[a b]".
std::string names(const Objects& objects) {
  std::string out = "[";
  for (const GameObject* o : objects) out += (out.size() > 1 ? " " : "") + Probe::labelOf(*o);
  return out + "]";
}

// Holds four edges, not a corner with a size, so a width is right minus left.
struct Rect {
  float left, top, right, bottom;
};

// An object's box is stored as offsets from its position. An object at (50, 4) with offsets 0, 0,
// 32, 32 covers 50, 4 to 82, 36.
Rect boxOf(const GameObject& o) {
  return {o.x + o.box.left, o.y + o.box.top, o.x + o.box.right, o.y + o.box.bottom};
}

// The comparisons are strict, so rectangles that merely touch do not overlap: one ending at x = 32
// and one starting at x = 32 give false.
bool overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// Compares every answer the grid's indexes give with a brute-force walk of
// its tile lists, tile by tile in row-major order, then the overlap of one
// box. Returns the first query whose answers differ, "" when none does.
std::string firstDifference(const TileGrid& grid, const Rect& query) {
  auto differs = [](const std::string& what, const Objects& indexed, const Objects& walked) {
    return what + ": the index gives " + names(indexed) + ", the lists give " + names(walked);
  };
  // Both lists collect hits over the whole grid and are compared after the last tile. They are
  // filled in the same tile order, so the comparison covers the order of the hits as well.
  Objects byIndex, byWalk;
  for (int c = 0; c < grid.width(); ++c) {
    uint32_t targetsInColumn = 0;
    for (int r = 0; r < grid.height(); ++r) {
      // A tile without an index counts as holding no spark targets; the same reading of null is
      // used in the checks below.
      const TileGrid::Index* index = grid.indexAt(c, r);
      if (index != nullptr) targetsInColumn += static_cast<uint32_t>(index->sparkTargets.size());
    }
    if (grid.sparkTargetsInColumn(c) != targetsInColumn) {
      return "column " + std::to_string(c) + " counts " + std::to_string(grid.sparkTargetsInColumn(c)) +
             " spark targets, its tiles hold " + std::to_string(targetsInColumn);
    }
  }
  // Every range of rows and of columns (the first past the last included)
  // holds a spark target exactly when one of its lines counts one.
  auto rangeDifference = [&](const char* what, int lines, auto count, auto anyIn) -> std::string {
    for (int first = 0; first < lines; ++first) {
      // Starting one below first includes the empty range, such as 0 to -1. The inner loop then
      // runs zero times, counted stays false, and the grid has to answer false too.
      for (int last = first - 1; last < lines; ++last) {
        bool counted = false;
        for (int i = first; i <= last; ++i) counted = counted || count(i) != 0;
        if (anyIn(first, last) != counted) {
          return std::string(what) + " " + std::to_string(first) + " to " + std::to_string(last) +
                 (counted ? " hold" : " hold no") + " spark targets, the grid says otherwise";
        }
      }
    }
    return "";
  };
  // This tests the range query against the grid's own row counters. Whether those counters are
  // right is settled further down, where each is compared with the sum over its tiles.
  if (std::string d = rangeDifference(
          "rows", grid.height(), [&](int r) { return grid.sparkTargetsInRow(r); },
          [&](int a, int b) { return grid.sparkTargetsInRows(a, b); });
      !d.empty()) {
    return d;
  }
  if (std::string d = rangeDifference(
          "columns", grid.width(), [&](int c) { return grid.sparkTargetsInColumn(c); },
          [&](int a, int b) { return grid.sparkTargetsInColumns(a, b); });
      !d.empty()) {
    return d;
  }
  for (int r = 0; r < grid.height(); ++r) {
    uint32_t targetsInRow = 0;
    for (int c = 0; c < grid.width(); ++c) {
      const TileGrid::Index* index = grid.indexAt(c, r);
      if (index != nullptr) targetsInRow += static_cast<uint32_t>(index->sparkTargets.size());
    }
    if (grid.sparkTargetsInRow(r) != targetsInRow) {
      return "row " + std::to_string(r) + " counts " + std::to_string(grid.sparkTargetsInRow(r)) +
             " spark targets, its tiles hold " + std::to_string(targetsInRow);
    }
    for (int c = 0; c < grid.width(); ++c) {
      const std::string at = " (" + std::to_string(c) + ", " + std::to_string(r) + ")";
      // Counts tiles, not objects, in the 3 by 3 block around (c, r), its centre included. Two
      // obstacles on one tile add 1. The bounds are clamped to the grid, so the corner (0, 0) of a
      // 5 by 4 grid looks at 4 tiles.
      uint32_t obstacleTiles = 0;
      for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, grid.height() - 1); ++rr) {
        for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, grid.width() - 1); ++cc) {
          const TileGrid::Index* near = grid.indexAt(cc, rr);
          obstacleTiles += near != nullptr && !near->obstacles.empty();
        }
      }
      if (grid.obstacleTilesNear(c, r) != obstacleTiles) {
        return "tile" + at + " counts " + std::to_string(grid.obstacleTilesNear(c, r)) +
               " tiles with obstacles around it, there are " + std::to_string(obstacleTiles);
      }
      const Objects members = listed(grid.tile(c, r));
      // The members side by side: the list's objects in its order, each
      // with its flags; holes with flags 0; no more than the bound allows.
      const TileGrid::Members& side = grid.membersAt(c, r);
      Objects sideBySide;
      for (const TileGrid::Member& m : side) {
        if (m.object == nullptr) {
          if (m.flags != 0) return "a hole" + at + " holds flags " + std::to_string(m.flags);
          continue;
        }
        sideBySide.push_back(m.object);
        // The entry carries its own copy of the flags, so a filed object whose flags change
        // without the grid hearing of it is caught here.
        if (m.flags != static_cast<int32_t>(m.object->flags)) {
          return "member " + Probe::labelOf(*m.object) + at + " holds flags " + std::to_string(m.flags) +
                 ", the object has " + std::to_string(static_cast<int32_t>(m.object->flags));
        }
      }
      if (sideBySide != members) return differs("members" + at, sideBySide, members);
      // Limits how many holes may pile up: an empty tile may keep 8 entries, a tile with 3 objects
      // 14.
      if (side.size() > 2 * members.size() + 8) {
        return "members" + at + " has " + std::to_string(side.size()) + " entries for " +
               std::to_string(members.size()) + " objects";
      }
      // Rebuilds the three index lists from the objects' present flags and types, in list order,
      // so an index that holds the right objects in the wrong order fails as well.
      Objects collidable, obstacles, sparkTargets;
      for (GameObject* o : members) {
        if (o->has(F::COLLIDABLE) && !o->has(F::KILLED)) {
          collidable.push_back(o);
          if (o->type == GameObject::Type::ENEMY || o->type == GameObject::Type::HERO) sparkTargets.push_back(o);
        }
        // Either of the two flags is enough to make an obstacle. KILLED is not looked at, so a
        // killed solid object stays an obstacle although it is no longer collidable.
        if (o->has(F::SOLID | F::ENEMY_SOLID)) obstacles.push_back(o);
      }
      const TileGrid::Index* index = grid.indexAt(c, r);
      const Objects noObjects;
      const Objects& indexedCollidable = index != nullptr ? index->collidable : noObjects;
      const Objects& indexedObstacles = index != nullptr ? index->obstacles : noObjects;
      if (indexedCollidable != collidable) return differs("collidable" + at, indexedCollidable, collidable);
      if (indexedObstacles != obstacles) return differs("obstacles" + at, indexedObstacles, obstacles);
      const Objects& indexedTargets = index != nullptr ? index->sparkTargets : noObjects;
      if (indexedTargets != sparkTargets) return differs("sparkTargets" + at, indexedTargets, sparkTargets);
      // The index can be used without a null check: the comparison above has returned unless the
      // index holds these same targets, so a non-empty list means there is an index. The loop over
      // collidable further down relies on the same reasoning.
      for (const GameObject* o : sparkTargets) {
        const Rect b = boxOf(*o);
        const TileGrid::Reach& reach = index->sparkReach;
        // Asks that the reach contains the box, not that it fits tightly. A reach that is too wide
        // costs a query some extra work, while one that is too narrow would make it miss objects.
        if (b.left < reach.left || b.top < reach.top || b.right > reach.right || b.bottom > reach.bottom) {
          return "sparkReach" + at + " does not hold " + Probe::labelOf(*o) + "'s box";
        }
      }
      for (const GameObject* o : collidable) {
        const bool target = std::find(sparkTargets.begin(), sparkTargets.end(), o) != sparkTargets.end();
        // The extents are compared with the box offsets, not with world edges, and belong to the
        // whole grid instead of one tile. Each collidable object must fit the general extent; a
        // spark target must fit the second one too.
        for (const TileGrid::Reach* e : {&grid.extent(false), target ? &grid.extent(true) : nullptr}) {
          if (e != nullptr && (o->box.left < e->left || o->box.top < e->top || o->box.right > e->right ||
                               o->box.bottom > e->bottom)) {
            return "extent does not hold " + Probe::labelOf(*o) + "'s box offsets";
          }
        }
      }
      for (const GameObject* o : collidable) {
        const Rect b = boxOf(*o);
        const TileGrid::Reach& reach = index->reach;
        if (b.left < reach.left || b.top < reach.top || b.right > reach.right || b.bottom > reach.bottom) {
          std::ostringstream s;
          s << "reach" << at << " (" << reach.left << ", " << reach.top << ", " << reach.right << ", "
            << reach.bottom << ") does not hold " << Probe::labelOf(*o) << "'s box (" << b.left << ", " << b.top
            << ", " << b.right << ", " << b.bottom << ")";
          return s.str();
        }
      }
      // The overlap query as the map asks it: a tile's reach first, then its members.
      for (GameObject* o : collidable) {
        if (overlap(boxOf(*o), query)) byWalk.push_back(o);
      }
      if (index != nullptr) {
        const Rect reach{index->reach.left, index->reach.top, index->reach.right, index->reach.bottom};
        // A reach that is too small shows up here: the tile is skipped and byIndex lacks an object
        // that byWalk already has. Keep this block last in the loop body, because the continue
        // would skip whatever follows it.
        if (!overlap(reach, query)) continue;
        for (GameObject* o : index->collidable) {
          if (overlap(boxOf(*o), query)) byIndex.push_back(o);
        }
      }
    }
  }
  if (byIndex != byWalk) {
    std::ostringstream s;
    s << "overlap of (" << query.left << ", " << query.top << ", " << query.right << ", " << query.bottom << ")";
    return differs(s.str(), byIndex, byWalk);
  }
  return "";
}

std::unique_ptr<Block> block(const std::string& label, float x, float y, int32_t flags) {
  return std::make_unique<Block>(label, x, y, flags);
}

// A bare grid and the objects filed in it (declared first: they outlive the
// grid, which points at them).
struct Filed {
  explicit Filed(int width, int height) { grid.reset(width, height); }
  // The returned reference stays valid while further objects are filed: the vector may move its
  // pointers, but the blocks stay where they are. The tile is the one passed in and is not derived
  // from x and y.
  Block& file(const std::string& label, float x, float y, int32_t flags, int col, int row) {
    pool.push_back(block(label, x, y, flags));
    grid.file(*pool.back(), col, row);
    return *pool.back();
  }
  std::vector<std::unique_ptr<Block>> pool;
  TileGrid grid;
};

// Sets the flags of an object the grid files and tells the grid.
void setFlags(TileGrid& grid, GameObject& o, int32_t flags) {
  // The old value has to be saved before the assignment, since flagsChanged is given the former
  // flags and finds the new ones in the object.
  const int32_t old = o.flags;
  o.flags = flags;
  grid.flagsChanged(o, old);
}

TEST_F(TileGridTest, FilingAppendsToTheTileAndToEachIndexItsFlagsCallFor) {
  Filed f(3, 2);
  const TileGrid& grid = f.grid;
  f.file("wall", 32, 0, F::SOLID | F::ENEMY_SOLID, 1, 0);
  f.file("plain", 40, 8, 0, 1, 0);
  f.file("touchy", 50, 4, F::COLLIDABLE, 1, 0);
  // COLLIDABLE alone is not enough for the collidable index; KILLED keeps this object out although
  // it remains in the tile list.
  f.file("dead", 60, 4, F::COLLIDABLE | F::KILLED, 1, 0);

  EXPECT_EQ(names(listed(grid.tile(1, 0))), "[wall plain touchy dead]");
  const TileGrid::Index* index = grid.indexAt(1, 0);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(names(index->collidable), "[touchy]");
  EXPECT_EQ(names(index->obstacles), "[wall]");
  // The reach spans the collidable objects alone. The wall starts at x = 32, yet the left edge is
  // 50, from touchy, whose box of 32 by 32 ends at 82 and 36.
  EXPECT_EQ(index->reach.left, 50.0f);
  EXPECT_EQ(index->reach.top, 4.0f);
  EXPECT_EQ(index->reach.right, 82.0f);
  EXPECT_EQ(index->reach.bottom, 36.0f);
  // A tile that never held an indexed object has no index at all.
  EXPECT_EQ(grid.indexAt(0, 0), nullptr);
  EXPECT_EQ(firstDifference(grid, {0, 0, 96, 64}), "");
}

TEST_F(TileGridTest, AnObjectWithoutIndexedFlagsMakesNoIndex) {
  Filed f(2, 2);
  const TileGrid& grid = f.grid;
  f.file("plain", 0, 40, GameObject::UPDATED, 0, 1);
  EXPECT_EQ(names(listed(grid.tile(0, 1))), "[plain]");
  EXPECT_EQ(grid.indexAt(0, 1), nullptr);
}

TEST_F(TileGridTest, MovingGoesToTheEndOfTheNewTileAndTheOldReachShrinks) {
  Filed f(3, 1);
  TileGrid& grid = f.grid;
  f.file("a", 0, 0, F::COLLIDABLE, 0, 0);
  Block& b = f.file("b", 10, 0, F::COLLIDABLE | F::SOLID, 0, 0);
  f.file("c", 64, 0, F::COLLIDABLE | F::SOLID, 2, 0);

  // The position is set before the move so that the new tile's reach takes in the box where it now
  // lies: 70 + 32 = 102, the value expected below.
  b.x = 70;
  grid.move(b, 2, 0);
  EXPECT_EQ(names(listed(grid.tile(0, 0))), "[a]");
  EXPECT_EQ(names(listed(grid.tile(2, 0))), "[c b]");
  EXPECT_EQ(names(grid.indexAt(0, 0)->obstacles), "[]");
  EXPECT_EQ(names(grid.indexAt(2, 0)->obstacles), "[c b]");
  // Made exact again when b left: only a's box, 0 to 32.
  EXPECT_EQ(grid.indexAt(0, 0)->reach.right, 32.0f);
  EXPECT_EQ(grid.indexAt(2, 0)->reach.right, 102.0f);
  EXPECT_EQ(firstDifference(grid, {0, 0, 96, 32}), "");
}

TEST_F(TileGridTest, FlagsGainedInTheMiddleOfATileKeepTheListOrder) {
  Filed f(1, 1);
  TileGrid& grid = f.grid;
  Block& a = f.file("a", 0, 0, F::COLLIDABLE, 0, 0);
  Block& b = f.file("b", 0, 0, F::COLLIDABLE, 0, 0);
  f.file("c", 0, 0, F::COLLIDABLE, 0, 0);

  setFlags(grid, b, F::COLLIDABLE | F::KILLED);
  EXPECT_EQ(names(grid.indexAt(0, 0)->collidable), "[a c]");
  // Revived, b has to return between a and c, its place in the tile list. Appending it to the
  // index would give "[a c b]".
  setFlags(grid, b, F::COLLIDABLE | F::ENEMY_SOLID);
  EXPECT_EQ(names(grid.indexAt(0, 0)->collidable), "[a b c]");
  EXPECT_EQ(names(grid.indexAt(0, 0)->obstacles), "[b]");
  // This drops COLLIDABLE and adds SOLID in one change, so a leaves one index and enters the
  // other, ahead of b because it comes first in the tile list.
  setFlags(grid, a, F::SOLID);
  EXPECT_EQ(names(grid.indexAt(0, 0)->collidable), "[b c]");
  EXPECT_EQ(names(grid.indexAt(0, 0)->obstacles), "[a b]");
  EXPECT_EQ(firstDifference(grid, {0, 0, 32, 32}), "");
}

TEST_F(TileGridTest, AGrownBoxWidensTheReachAndLeavingMakesItExact) {
  Filed f(1, 1);
  TileGrid& grid = f.grid;
  f.file("a", 0, 0, F::COLLIDABLE, 0, 0);
  Block& b = f.file("b", 0, 0, F::COLLIDABLE, 0, 0);

  b.setBox({-50, 0, 32, 90});
  grid.reachChanged(b);
  EXPECT_EQ(grid.indexAt(0, 0)->reach.left, -50.0f);
  EXPECT_EQ(grid.indexAt(0, 0)->reach.bottom, 90.0f);
  // The query lies left of the tile and meets just the grown part of b, from x = -50 to -40. With
  // a reach still starting at 0 the tile would be skipped and b missed.
  EXPECT_EQ(firstDifference(grid, {-60, 40, -40, 60}), "");

  grid.unfile(b);
  EXPECT_EQ(grid.indexAt(0, 0)->reach.left, 0.0f);
  EXPECT_EQ(grid.indexAt(0, 0)->reach.bottom, 32.0f);
  EXPECT_EQ(names(listed(grid.tile(0, 0))), "[a]");
}

TEST_F(TileGridTest, AnUnfiledObjectCanBeFiledAgainAndClearForgetsEveryMember) {
  Filed f(2, 1);
  TileGrid& grid = f.grid;
  Block& a = f.file("a", 0, 0, F::COLLIDABLE, 0, 0);
  grid.unfile(a);
  EXPECT_EQ(grid.tile(0, 0).count, 0);
  // The index outlives its last object: it is empty here, not null, unlike that of a tile which
  // never held an indexed object.
  EXPECT_EQ(names(grid.indexAt(0, 0)->collidable), "[]");
  grid.file(a, 1, 0);
  EXPECT_EQ(names(listed(grid.tile(1, 0))), "[a]");

  // The object is still filed at (1, 0) at this point, so the filing after the reset also tests
  // that clear has detached it.
  grid.clear();
  EXPECT_EQ(grid.width(), 0);
  EXPECT_EQ(grid.size(), 0u);
  // Forgotten, so a new grid may file it.
  grid.reset(1, 1);
  grid.file(a, 0, 0);
  EXPECT_EQ(names(listed(grid.tile(0, 0))), "[a]");
}

// The differential test: random filing, unfiling, moves, flag and box
// changes on a small grid, each followed by every query of firstDifference
// and by a comparison of each tile list with a model of where the objects
// should be. The first difference is reported with its seed and step.
struct Model {
  int width, height;
  std::vector<Objects> tiles;  // row-major, in the order the lists must keep
  // With a width of 5, column 2 of row 1 is element 1 * 5 + 2 = 7.
  Objects& at(int c, int r) { return tiles[static_cast<size_t>(r * width + c)]; }
};

struct Spot {
  int col = -1, row = -1;  // -1: not filed
};

// The size is counted in tiles; objects is how many blocks exist, filed or not.
struct Board {
  int width, height, objects;
};

std::string playRandomly(uint32_t seed, int steps, Board board = {5, 4, 24}) {
  const int kW = board.width, kH = board.height, kObjects = board.objects;
  // All choices draw from this one generator, so a seed and a step identify a failure. Adding or
  // removing a draw anywhere changes everything that follows it.
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto randomFlags = [&] {
    int32_t f = 0;
    for (int32_t bit : {F::COLLIDABLE, F::KILLED, F::SOLID, F::ENEMY_SOLID}) f |= pick(2) != 0 ? bit : 0;
    return f;
  };
  // Right and bottom are drawn as a distance of at least 1 from left and top, so the box is never
  // inverted. It may lie entirely to one side of the position, for example from -40 to -39.
  auto randomBox = [&] {
    const float left = between(-40, 10);
    const float top = between(-40, 10);
    return GameObject::Box{left, top, left + between(1, 70), top + between(1, 70)};
  };

  // Declared before the grid and so destroyed after it, because the grid points at these blocks.
  std::vector<std::unique_ptr<Block>> pool;
  std::vector<Spot> spots(kObjects);
  const GameObject::Type kinds[] = {GameObject::Type::ENEMY, GameObject::Type::HERO, GameObject::Type::PARTICLE,
                                    GameObject::Type::POWERUP};
  for (int i = 0; i < kObjects; ++i) {
    pool.push_back(block("o" + std::to_string(i), 0, 0, randomFlags()));
    pool.back()->type = kinds[pick(4)];  // unfiled yet: set before the grid sees it
  }
  TileGrid grid;
  grid.reset(kW, kH);
  Model model{kW, kH, std::vector<Objects>(kW * kH)};

  for (int step = 0; step < steps; ++step) {
    const int i = pick(kObjects);
    Block& o = *pool[static_cast<size_t>(i)];
    Spot& spot = spots[static_cast<size_t>(i)];
    std::string op = o.label;
    if (spot.col < 0) {
      // Changing flags while unfiled makes sure that filing reads the flags afresh instead of
      // relying on what the grid knew from an earlier stay.
      if (pick(3) == 0) {
        o.flags = randomFlags();  // unfiled: the grid hears nothing
        op += " changes its flags while unfiled";
      } else {
        spot = {pick(kW), pick(kH)};
        // Tiles are 32 wide, so column 2 gives an x from 64 to 95, inside its tile. The box may
        // still hang over into the neighbours.
        o.x = 32.0f * static_cast<float>(spot.col) + between(0, 31);
        o.y = 32.0f * static_cast<float>(spot.row) + between(0, 31);
        grid.file(o, spot.col, spot.row);
        model.at(spot.col, spot.row).push_back(&o);
        op += " is filed";
      }
    } else {
      switch (pick(6)) {
        case 0: {
          grid.unfile(o);
          std::erase(model.at(spot.col, spot.row), &o);
          spot = {};
          op += " is unfiled";
          break;
        }
        case 1: {
          const Spot to{pick(kW), pick(kH)};
          o.x = 32.0f * static_cast<float>(to.col) + between(0, 31);
          o.y = 32.0f * static_cast<float>(to.row) + between(0, 31);
          // Within the same tile the object keeps its place in the list, so the model is left
          // alone. A real move puts it at the end of the new tile's list, in the grid and in the
          // model.
          if (to.col == spot.col && to.row == spot.row) {
            grid.reachChanged(o);
            op += " moves within its tile";
          } else {
            grid.move(o, to.col, to.row);
            std::erase(model.at(spot.col, spot.row), &o);
            model.at(to.col, to.row).push_back(&o);
            // Comes last because the erase above still needs the old spot.
            spot = to;
            op += " moves to another tile";
          }
          break;
        }
        case 2: {
          o.x = 32.0f * static_cast<float>(spot.col) + between(0, 31);
          o.y = 32.0f * static_cast<float>(spot.row) + between(0, 31);
          grid.reachChanged(o);
          op += " moves within its tile";
          break;
        }
        case 3:
        case 4: {
          setFlags(grid, o, randomFlags());
          op += " changes its flags";
          break;
        }
        default: {
          o.setBox(randomBox());
          grid.reachChanged(o);
          op += " changes its box";
          break;
        }
      }
    }
    const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + " (" + op + "): ";
    // Checked before firstDifference, which trusts the lists: an object missing from its list and
    // from the indexes alike would look consistent there.
    for (int r = 0; r < kH; ++r) {
      for (int c = 0; c < kW; ++c) {
        const Objects actual = listed(grid.tile(c, r));
        if (actual != model.at(c, r)) {
          return where + "list (" + std::to_string(c) + ", " + std::to_string(r) + ") holds " + names(actual) +
                 ", the objects filed there are " + names(model.at(c, r));
        }
      }
    }
    // The query may start 40 to the left of the grid or above it and may run past the far edges,
    // so boxes that hang outside are asked for too.
    const float left = between(-40, 32.0f * kW);
    const float top = between(-40, 32.0f * kH);
    const Rect query{left, top, left + between(1, 80), top + between(1, 80)};
    if (std::string d = firstDifference(grid, query); !d.empty()) return where + d;
  }
  return "";
}

TEST_F(TileGridTest, RandomChangesKeepEveryIndexInStepWithTheTileLists) {
  for (uint32_t seed : {1u, 2u, 3u, 20u, 1234u}) {
    const std::string difference = playRandomly(seed, 4000);
    EXPECT_EQ(difference, "") << "first differing query: " << difference;
    if (!difference.empty()) break;
  }
}

// Many objects on few tiles: a tile's members pile up holes as objects come
// and go, and are squeezed again and again while the others stay filed.
TEST_F(TileGridTest, CrowdedTilesKeepTheirMembersInStepWhileTheyAreSqueezed) {
  for (uint32_t seed : {5u, 6u, 77u}) {
    // A picked object is filed with chance 2/3 if it is out and unfiled with chance 1/6 if it is
    // in, which settles at about 80 percent filed: some 72 of the 90, or 18 on each of the 4
    // tiles.
    const std::string difference = playRandomly(seed, 6000, {2, 2, 90});
    EXPECT_EQ(difference, "") << "first differing query: " << difference;
    if (!difference.empty()) break;
  }
}

// The same comparison with the grid of a loaded map, told through the
// objects' own hooks: moveTo, setFlags (a kill included), setBox and removal.
TEST_F(TileGridTest, AMapsGridStaysInStepThroughTheObjectsOwnHooks) {
  Map& map = load(blankLevel(6, 5));
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  // These are plain pointers to probes the map has spawned. A probe is dropped from here in the
  // same step that removes it from the map, so it is not picked again.
  std::vector<Probe*> live;
  for (int i = 0; i < 20; ++i) {
    live.push_back(&Map::spawn<Probe>("p" + std::to_string(i), between(0, 190), between(0, 158), GameObject::Type::ENEMY,
                                      pick(2) != 0 ? F::COLLIDABLE : F::SOLID));
  }
  // A step removes a probe with chance 1/5 * 1/8 = 1/40, so the 20 probes last about 800 steps on
  // average and the loop usually ends because live is empty.
  for (int step = 0; step < 3000 && !live.empty(); ++step) {
    const size_t i = static_cast<size_t>(pick(static_cast<int>(live.size())));
    Probe& p = *live[i];
    // Copies the label up front, so the messages below do not need the probe after it has left the
    // map.
    std::string op = p.label;
    switch (pick(5)) {
      case 0:
        p.moveTo(between(-20, 200), between(-20, 170));
        op += " moves";
        break;
      case 1:
        // Nothing here calls the grid, unlike the setFlags helper above. The comparison after the
        // step holds only if the write to flags itself reaches the map's grid.
        p.flags ^= (pick(2) != 0 ? F::COLLIDABLE : F::ENEMY_SOLID);
        op += " changes its flags";
        break;
      case 2: {
        const float left = between(-40, 10);
        p.setBox({left, 0, left + between(1, 70), between(1, 70)});
        op += " changes its box";
        break;
      }
      case 3:
        p.flags ^= F::KILLED;
        op += " is killed or revived";
        break;
      default:
        if (pick(8) == 0) {
          map.removeObject(p);
          live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
          op += " leaves the map";
        } else {
          // Small steps mostly stay within a tile and now and then cross an edge, so both kinds of
          // change are exercised.
          p.moveTo(p.x + between(-3, 3), p.y + between(-3, 3));
          op += " nudges";
        }
        break;
    }
    const float left = between(-40, 190);
    const float top = between(-40, 160);
    for (const Probe* q : live) {
      const Objects there = tile(map.columnOf(q->x), map.rowOf(q->y));
      // Exactly one registration: a probe left behind in its old tile would give 2, a lost one 0.
      // The next check makes sure that the one tile is the right one.
      ASSERT_EQ(registrations(q), 1) << "step " << step << " (" << op << "): " << q->label;
      ASSERT_NE(std::find(there.begin(), there.end(), q), there.end())
          << "step " << step << " (" << op << "): " << q->label << " is not in the tile of its position";
    }
    const std::string d = firstDifference(map.tiles, {left, top, left + between(1, 80), top + between(1, 80)});
    ASSERT_EQ(d, "") << "step " << step << " (" << op << "): first differing query: " << d;
  }
  map.releaseRemoved();
}

}  // namespace

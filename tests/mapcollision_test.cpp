/*
 * Checks the two box queries of a level: clipMove, which corrects a displacement in the caller's
 * dx and dy, and getCollisions, which lists the objects overlapping a given one. A test loads a
 * text level of 32 px tiles, spawns blocks or probes, gives probes boxes relative to their
 * positions, then asks the level and compares the answer exactly, list order included. Tables hold
 * cases worked out by hand; the last test compares against a plain search over random crowds.
 * getCollisions picks tiles by an object's position and only then looks at its box, so where an
 * object is filed matters as much as how far it reaches.
 */
#include "worldtest.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <functional>
#include <string>
#include <utility>

namespace {

using MapCollisionTest = WorldTest;
using Type = GameObject::Type;

// Top left corner of an obstacle, in level pixels.
struct Point {
  float x, y;
};

TEST_F(MapCollisionTest, ClipMoveStopsTheBoxAtObstacles) {
  // 32 x 32 obstacles; the mover's box is (100, 100) - (120, 120).
  struct Case {
    const char* what;
    std::vector<Point> obstacles;
    // The displacement asked for; wantDx and wantDy are what clipMove must leave of it.
    float dx, dy;
    float wantDx, wantDy;
    // The exact console output; an empty text means that nothing may be printed.
    std::string console;
  };
  // A free path is cut to the gap: the box ends at x = 120 and the wall starts at 128, so 10
  // becomes 8. A box already inside an obstacle is pushed out, even against its motion: an
  // obstacle at y = 80 ends at 112, the box top is 100, so dy turns from -5 to 12. The vertical
  // move is settled first: past the corner at (128, 128) the box, still at x 100 to 120, keeps dy
  // = 10, and at its new height it then meets the obstacle after 8 px.
  const Case cases[] = {
      {"wall ahead", {{128, 96}}, 10, 0, 8, 0, ""},
      {"into a corner: vertical first", {{128, 96}, {96, 128}}, 10, 10, 8, 8, ""},
      {"past a corner: keeps the vertical move", {{128, 128}}, 10, 10, 8, 10, ""},
      {"touching on the right", {{120, 96}}, 5, 0, 0, 0, ""},
      {"edge exactly at the end", {{130, 96}}, 10, 0, 10, 0, ""},
      {"reaching in from above", {{110, 80}}, 0, -5, 0, 12, "inbox y < 0\n"},
      {"reaching in from below", {{110, 115}}, 0, 5, 0, -5, "inbox y > 0\n"},
      {"reaching in from the left", {{70, 100}}, -5, 0, 2, 0, "inbox x < 0\n"},
      {"reaching in from the right", {{117, 100}}, 5, 0, -3, 0, "inbox x > 0\n"},
      {"moving left to a wall", {{64, 100}}, -10, 0, -4, 0, ""},
      {"moving up to a wall", {{100, 64}}, 0, -10, 0, -4, ""},
      {"side touch does not block a vertical move", {{120, 128}}, 0, 10, 0, 10, ""},   // oL == R
      {"side touch does not block a horizontal move", {{128, 120}}, 10, 0, 10, 0, ""},  // oT == B + dy
      {"no displacement", {{120, 100}}, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A level for each case, so that obstacles of earlier cases cannot clip this one.
    load(blankLevel(10, 10));
    for (const Point& p : c.obstacles) Map::spawn<Block>("o", p.x, p.y, GameObject::SOLID, "wall.png");
    // clipMove writes its result into these, so the constant case is copied first.
    float dx = c.dx, dy = c.dy;
    const std::string out =
        captureStdout([&] { level->clipMove(100, 100, 120, 120, dx, dy, GameObject::SOLID); });
    // Exact comparison of floats works here because the wanted values are small whole numbers.
    EXPECT_EQ(dx, c.wantDx);
    EXPECT_EQ(dy, c.wantDy);
    EXPECT_EQ(out, c.console);
  }
}

// An obstacle counts when it has at least one flag of the mask. From the right edge at 120 the
// gaps are 20 to the SOLID block and 8 to the ENEMY_SOLID one; with both flags the nearer block
// decides, and COLLIDABLE matches neither, so the full 30 remain.
TEST_F(MapCollisionTest, ClipMoveOnlySeesObstaclesOfTheMask) {
  load(blankLevel(10, 10));
  Map::spawn<Block>("enemyOnly", 128.0f, 96.0f, GameObject::ENEMY_SOLID, "wall.png");
  Map::spawn<Block>("solidLater", 140.0f, 96.0f, GameObject::SOLID, "wall.png");
  float dx = 30.0f, dy = 0.0f;
  level->clipMove(100, 100, 120, 120, dx, dy, GameObject::SOLID);
  EXPECT_EQ(dx, 20.0f);
  // The call before has shortened dx, so it is set anew for each mask.
  dx = 30.0f;
  level->clipMove(100, 100, 120, 120, dx, dy, GameObject::ENEMY_SOLID);
  EXPECT_EQ(dx, 8.0f);
  dx = 30.0f;
  level->clipMove(100, 100, 120, 120, dx, dy, GameObject::SOLID | GameObject::ENEMY_SOLID);
  EXPECT_EQ(dx, 8.0f);
  dx = 30.0f;
  level->clipMove(100, 100, 120, 120, dx, dy, GameObject::COLLIDABLE);
  EXPECT_EQ(dx, 30.0f);
}

TEST_F(MapCollisionTest, ClipMoveMeasuresObstaclesByTheirImage) {
  load(blankLevel(10, 10));
  // Its box says 2 x 2, its image is 20 x 12: the image counts.
  auto& o = Map::spawn<Block>("o", 128.0f, 104.0f, GameObject::SOLID, "box20x12.png");
  // Measured by this box the obstacle would end at x = 130, merely touching the mover's left side,
  // and dy would stay -20.
  o.setBox({0, 0, 2, 2});
  float dx = 0.0f, dy = -20.0f;
  level->clipMove(130, 130, 140, 140, dx, dy, GameObject::SOLID);
  EXPECT_EQ(dy, -14.0f);  // stops at 104 + 12
}

TEST_F(MapCollisionTest, ClipMoveNearTheGridEdgeSkipsTilesOutsideIt) {
  // Two walls above two open tiles: the mover stands in the lower right one.
  load("==\n  \n");
  float dx = -200.0f, dy = 200.0f;
  // Swept rectangle reaches far outside the 2 x 2 grid; only its tiles count.
  level->clipMove(40, 40, 60, 60, dx, dy, GameObject::SOLID);
  // Down and to the left there is no wall, and the border of the grid does not stop a move by
  // itself.
  EXPECT_EQ(dx, -200.0f);
  EXPECT_EQ(dy, 200.0f);
  dy = -200.0f;
  dx = 0.0f;
  level->clipMove(40, 40, 60, 60, dx, dy, GameObject::SOLID);
  // The wall row ends at y = 32 and the box starts at 40, which leaves 8 px upwards.
  EXPECT_EQ(dy, -8.0f);
}

TEST_F(MapCollisionTest, GetCollisionsFindsStrictOverlapsOfCollidableLiveObjects) {
  struct Case {
    const char* what;
    // Given in level coordinates, unlike the boxes passed to setBox.
    GameObject::Box box;  // of the candidate, placed at (0, 0)
    int32_t flags;
    bool killed;
    bool found;
  };
  // The object asked about has box (100, 100) - (120, 120).
  const Case cases[] = {
      {"edges touch on the right", {120, 100, 140, 120}, GameObject::COLLIDABLE, false, false},
      {"edges touch below", {100, 120, 120, 140}, GameObject::COLLIDABLE, false, false},
      {"corner touch", {120, 120, 140, 140}, GameObject::COLLIDABLE, false, false},
      {"one pixel of overlap", {119, 100, 139, 120}, GameObject::COLLIDABLE, false, true},
      {"inside", {105, 105, 110, 110}, GameObject::COLLIDABLE, false, true},
      {"not collidable", {105, 105, 110, 110}, GameObject::SOLID | GameObject::COLLIDES, false, false},
      {"killed", {105, 105, 110, 110}, GameObject::COLLIDABLE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(blankLevel(10, 10));
    // g is collidable and overlaps itself, so the exact lists below also show that the query
    // leaves out the object it is asked about.
    auto& g = Map::spawn<Probe>("g", 100.0f, 100.0f, Type::PARTICLE, GameObject::COLLIDES | GameObject::COLLIDABLE);
    g.setBox({0, 0, 20, 20});
    // Placed in the same tile as g, its box offsets set so it covers c.box.
    auto& o = Map::spawn<Probe>("o", 100.0f, 100.0f, Type::ENEMY, c.flags);
    // For example {119, 100, 139, 120} becomes {19, 0, 39, 20}, relative to the position (100,
    // 100).
    o.setBox({c.box.left - 100, c.box.top - 100, c.box.right - 100, c.box.bottom - 100});
    if (c.killed) o.kill();
    const auto found = level->getCollisions(g);
    EXPECT_EQ(found, c.found ? std::vector<GameObject*>{&o} : std::vector<GameObject*>{});
  }
}

// The searched tiles reach 96 px sideways and 64 px up and down beyond g's box, which spans 320 to
// 340 on both axes. Every box in the table does overlap g; the cases not found fail only because
// the object's position lies in a tile outside that range. At x = 220 the box ends at 325, inside
// g, but column 6 is not searched.
TEST_F(MapCollisionTest, GetCollisionsWidensByThreeColumnsAndTwoRows) {
  load(blankLevel(20, 20));
  auto& g = Map::spawn<Probe>("g", 320.0f, 320.0f, Type::PARTICLE, GameObject::COLLIDES);  // tile (10, 10)
  g.setBox({0, 0, 20, 20});
  struct Case {
    const char* what;
    float x, y;
    GameObject::Box box;
    bool found;
  };
  const Case cases[] = {
      // Positions to the left whose boxes reach right into g's box.
      {"three columns to the left", 230.0f, 320.0f, {0, 0, 95, 20}, true},    // (320-96)/32 = 7
      {"four columns to the left", 220.0f, 320.0f, {0, 0, 105, 20}, false},   // column 6
      {"three columns to the right", 430.0f, 320.0f, {-95, 0, 0, 20}, true},  // (340+96)/32 = 13
      {"four columns to the right", 448.0f, 320.0f, {-130, 0, 0, 20}, false},
      {"two rows up", 320.0f, 256.0f, {0, 0, 20, 70}, true},                  // (320-64)/32 = 8
      {"three rows up", 320.0f, 250.0f, {0, 0, 20, 80}, false},               // row 7
      {"two rows down", 320.0f, 400.0f, {0, -70, 20, 0}, true},               // (340+64)/32 = 12
      {"three rows down", 320.0f, 416.0f, {0, -90, 20, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& o = Map::spawn<Probe>("o", c.x, c.y, Type::ENEMY, GameObject::COLLIDABLE);
    o.setBox(c.box);
    EXPECT_EQ(level->getCollisions(g), c.found ? std::vector<GameObject*>{&o} : std::vector<GameObject*>{});
    // One level serves the whole table, so a candidate has to go before the next one is spawned,
    // or it could turn up in the next list.
    level->removeObject(o);
    level->releaseRemoved();
  }
  EXPECT_TRUE(level->getCollisions(g).empty());  // never itself
}

TEST_F(MapCollisionTest, GetCollisionsFollowsEveryChangeInATile) {
  // a, c and b filed in that order in tile (3, 3), c not collidable; g asks
  // from two columns to the right, beyond the reach of all three at first.
  struct Case {
    const char* what;
    // Applied after the four probes are placed and before the query, so the answer must reflect
    // the state at the time of asking.
    std::function<void(Probe& a, Probe& b, Probe& c, Probe& d)> change;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"nothing changes", [](Probe&, Probe&, Probe&, Probe&) {}, {}},
      {"moves within its tile into g", [](Probe& a, Probe&, Probe&, Probe&) { a.moveTo(125, 100); }, {"a"}},
      {"its box grows into g", [](Probe& a, Probe&, Probe&, Probe&) { a.setBox({0, 0, 110, 20}); }, {"a"}},
      {"moves in from the next tile",
       [](Probe&, Probe&, Probe&, Probe& d) {
         // Crosses from column 2 to column 3, and the box now ends at 206, past g's left edge at
         // 200.
         d.moveTo(126, 101);
       },
       {"d"}},
      {"the other leaves the tile",
       [](Probe& a, Probe& b, Probe&, Probe&) {
         a.moveTo(125, 100);
         b.moveTo(400, 400);
       },
       {"a"}},
      {"the other is killed",
       [](Probe& a, Probe& b, Probe&, Probe&) {
         a.moveTo(125, 100);
         b.kill();
       },
       {"a"}},
      {"the other's box turns NaN",
       [](Probe& a, Probe& b, Probe&, Probe&) {
         // Comparisons with NaN are false, so b overlaps nothing; it must not hide a, which shares
         // its tile.
         b.setBox({NAN, NAN, NAN, NAN});
         a.moveTo(125, 100);
       },
       {"a"}},
      {"becomes collidable in the middle of its tile",
       [](Probe&, Probe&, Probe& c, Probe&) { c.flags |= GameObject::COLLIDABLE; },
       {"c"}},
      {"killed, then alive again",
       [](Probe& a, Probe&, Probe&, Probe&) {
         // The move happens while a is killed, and it has to count once the flag is cleared.
         a.kill();
         a.moveTo(125, 100);
         a.flags &= ~GameObject::KILLED;
       },
       {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(blankLevel(20, 20));
    // g is in column 6 and (200 - 96) / 32 gives 3, so column 3 is the farthest one searched on
    // the left.
    auto& g = Map::spawn<Probe>("g", 200.0f, 100.0f, Type::PARTICLE, GameObject::COLLIDES);
    g.setBox({0, 0, 20, 20});
    auto& a = Map::spawn<Probe>("a", 100.0f, 100.0f, Type::ENEMY, GameObject::COLLIDABLE);
    a.setBox({0, 0, 80, 20});  // reaches 180 at first, 205 from x = 125
    // Its box reaches 205 from the start, so only the absent COLLIDABLE flag keeps it out. It is
    // spawned between a and b to be filed between them.
    auto& mid = Map::spawn<Probe>("c", 125.0f, 100.0f, Type::ENEMY, 0);
    mid.setBox({0, 0, 80, 20});
    auto& b = Map::spawn<Probe>("b", 104.0f, 104.0f, Type::ENEMY, GameObject::COLLIDABLE);
    b.setBox({0, 0, 10, 10});
    auto& d = Map::spawn<Probe>("d", 90.0f, 101.0f, Type::ENEMY, GameObject::COLLIDABLE);  // tile (2, 3)
    d.setBox({0, 0, 80, 20});
    c.change(a, b, mid, d);
    // Compared by label, because the table is written before the probes of a case exist.
    std::vector<std::string> found;
    for (GameObject* o : level->getCollisions(g)) found.push_back(Probe::labelOf(*o));
    EXPECT_EQ(found, c.found);
  }
}

// The order is by column, then by row within it, not by spawning: the two objects of column 2 come
// before the one in column 3. Going row by row would put highRight ahead of lowLeft.
TEST_F(MapCollisionTest, GetCollisionsListsColumnByColumn) {
  load(blankLevel(10, 10));
  auto& g = Map::spawn<Probe>("g", 64.0f, 64.0f, Type::PARTICLE, GameObject::COLLIDES);
  g.setBox({0, 0, 64, 64});
  auto& lowLeft = Map::spawn<Probe>("lowLeft", 70.0f, 100.0f, Type::ENEMY, GameObject::COLLIDABLE);  // (2, 3)
  auto& highRight = Map::spawn<Probe>("highRight", 100.0f, 70.0f, Type::ENEMY, GameObject::COLLIDABLE);  // (3, 2)
  auto& highLeft = Map::spawn<Probe>("highLeft", 70.0f, 70.0f, Type::ENEMY, GameObject::COLLIDABLE);  // (2, 2)
  EXPECT_EQ(level->getCollisions(g), (std::vector<GameObject*>{&highLeft, &lowLeft, &highRight}));
}

// The overlap query against the rule read literally: the tiles from (L - 96,
// T - 64) to (R + 96, B + 64), column by column, each tile's list in order,
// every other COLLIDABLE, not KILLED object whose box overlaps; for a
// particle, of those only the enemies and the hero (the only ones whose
// collide reacts to it; its own does nothing). Random objects of every kind
// and box size, some reaching farther than the widening finds.
TEST_F(MapCollisionTest, GetCollisionsGivesWhatTheWholeRuleGivesInTheSameOrder) {
  // A fixed seed, so that a failing round comes back on the next run of the same build.
  std::mt19937 rng(11);
  // A whole number from 0 to n - 1; n must be above 0.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const Type kinds[] = {Type::ENEMY, Type::HERO, Type::PARTICLE, Type::POWERUP, Type::WALL};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    load(blankLevel(12, 10));
    std::vector<Probe*> all;
    const int count = 10 + pick(60);
    for (int i = 0; i < count; ++i) {
      // Crowds: half of them near one spot.
      const bool crowd = pick(2) == 0;
      // The crowd's positions fall into columns 4 and 5 of row 3. The others range slightly past
      // the 384 x 320 px grid on every side.
      const float x = crowd ? between(150, 170) : between(-10, 390);
      const float y = crowd ? between(100, 120) : between(-10, 330);
      int32_t flags = pick(4) != 0 ? GameObject::COLLIDABLE : GameObject::SOLID;
      if (pick(3) == 0) flags |= GameObject::COLLIDES;
      auto& o = Map::spawn<Probe>("o" + std::to_string(i), x, y, kinds[pick(5)], flags);
      // One in six may be up to 130 px in size, more than the widening of 96 and 64 px, so some
      // overlaps lie beyond the searched tiles and must be missing from both lists.
      const float size = pick(6) == 0 ? 130.0f : 34.0f;
      const float left = between(-size, 10);
      const float top = between(-size, 10);
      // Right and bottom are built from left and top plus at least 1, so a box is never empty or
      // inside out.
      o.setBox({left, top, left + between(1, size), top + between(1, size)});
      if (pick(8) == 0) o.kill();
      all.push_back(&o);
    }
    // Killed and non-collidable objects ask too: their own flags do not matter to the query, only
    // those of the candidates.
    for (Probe* g : all) {
      const float L = g->x + g->box.left, T = g->y + g->box.top;
      const float R = g->x + g->box.right, B = g->y + g->box.bottom;
      std::vector<GameObject*> want;
      // Cut to the grid, since a box near the border gives tiles outside it: L = 50 leads to -46,
      // left of column 0.
      const int c0 = std::max(tileOf(L - 96), 0), c1 = std::min(tileOf(R + 96), level->width - 1);
      const int r0 = std::max(tileOf(T - 64), 0), r1 = std::min(tileOf(B + 64), level->height - 1);
      for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
          level->tiles.tile(c, r).forEach([&](GameObject* o) {
            const bool reacts = g->type != Type::PARTICLE || o->type == Type::ENEMY || o->type == Type::HERO;
            // Strict comparisons: boxes that only share an edge do not overlap.
            if (o != g && o->has(GameObject::COLLIDABLE) && !o->has(GameObject::KILLED) && reacts &&
                L < o->x + o->box.right && R > o->x + o->box.left && T < o->y + o->box.bottom &&
                B > o->y + o->box.top) {
              want.push_back(o);
            }
            return 0;
          });
        }
      }
      // Comparing whole vectors also catches a wrong order or an object listed twice.
      EXPECT_EQ(level->getCollisions(*g), want) << g->label;
    }
  }
}

}  // namespace

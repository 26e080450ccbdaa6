// The players' shared strategy, decided over scenes and grounds made here.
#include "strategy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using pilot::Body;
using pilot::Ground;
using pilot::Keys;
using pilot::Mood;
using pilot::Point;
using pilot::Scene;
using pilot::Tile;

// Rows of tiles: '#' a wall, '.' floor, '?' not seen yet (a wall there is
// not known). The first row's first tile is tile (left, top).
class TextGround : public Ground {
 public:
  TextGround(std::vector<std::string> rows, int left = 0, int top = 0)
      : rows_(std::move(rows)), left_(left), top_(top) {}
  Area area() const override { return {left_, top_, static_cast<int>(rows_[0].size()), static_cast<int>(rows_.size())}; }
  bool walkable(int c, int r) const override { return inside(c, r) && at(c, r) != '#'; }
  bool seen(int c, int r) const override { return inside(c, r) && at(c, r) != '?'; }
  Tile tileAt(float x, float y) const override {
    return {static_cast<int>(std::floor(x / 32.0f)), static_cast<int>(std::floor(y / 32.0f))};
  }

 private:
  bool inside(int c, int r) const {
    return c >= left_ && r >= top_ && c < left_ + static_cast<int>(rows_[0].size()) &&
           r < top_ + static_cast<int>(rows_.size());
  }
  char at(int c, int r) const { return rows_[static_cast<size_t>(r - top_)][static_cast<size_t>(c - left_)]; }
  std::vector<std::string> rows_;
  int left_, top_;
};

const std::vector<std::string> kRoom = {
    "############",
    "#..........#",
    "#..........#",
    "#..........#",
    "############",
};

// The hero at rest in the middle of the room's middle row, tile (6, 2).
Scene atRest() {
  Scene s;
  s.hero = {192.0f, 64.0f};
  s.energy = 500.0f;
  s.maxEnergy = 500.0f;
  return s;
}

Keys decide(const Scene& s, const std::vector<std::string>& rows = kRoom) {
  const TextGround ground(rows);
  pilot::Strategy strategy(ground, {.slack = 5.0f});
  return strategy.decide(s);
}

std::string keys(const Keys& k) {
  std::string s;
  s += k.up ? 'U' : '.';
  s += k.down ? 'D' : '.';
  s += k.left ? 'L' : '.';
  s += k.right ? 'R' : '.';
  s += k.fire ? 'F' : '.';
  return s;
}

TEST(Strategy, OutOfEnergyItHoldsNoKey) {
  Scene s = atRest();
  s.energy = 0.0f;
  s.enemies.push_back({s.hero.x + 32.0f, s.hero.y, Mood::HAPPY});
  EXPECT_EQ(keys(decide(s)), ".....");
}

// Trouble two tiles to the right of the hero, or a spark farther off.
struct Trouble {
  const char* what;
  float dx;  // px right of the hero
  bool runs;
};

void PrintTo(const Trouble& t, std::ostream* os) { *os << t.what << " " << t.dx << " px away"; }

class Danger : public testing::TestWithParam<Trouble> {};

TEST_P(Danger, ItRunsAwayFromTroubleNearBy) {
  const Trouble& c = GetParam();
  Scene s = atRest();
  const std::string what = c.what;
  if (what == "shaking") s.enemies.push_back({s.hero.x + c.dx, s.hero.y, Mood::SHAKING});
  if (what == "burst") s.bursts.push_back({s.hero.x + c.dx, s.hero.y});
  if (what == "spark") s.sparks.push_back({s.hero.x + 16.0f + c.dx, s.hero.y + 16.0f});
  const Keys k = decide(s);
  // With nothing to run from it has nothing to do: the room is all seen.
  EXPECT_EQ(keys(k) != ".....", c.runs) << keys(k);
  EXPECT_FALSE(k.right);
  EXPECT_FALSE(k.fire);
}

// A spark counts as trouble only from 150 px closer than a shaking enemy.
INSTANTIATE_TEST_SUITE_P(Strategy, Danger,
                         testing::Values(Trouble{"shaking", 64.0f, true}, Trouble{"burst", 64.0f, true},
                                         Trouble{"spark", 64.0f, true}, Trouble{"spark", 96.0f, false},
                                         Trouble{"burst", 256.0f, false}),
                         [](const testing::TestParamInfo<Trouble>& i) {
                           return std::string(i.param.what) + std::to_string(static_cast<int>(i.param.dx));
                         });

// Fleeing from a shaking enemy along a corridor: the nearest safe spot lies
// to the left, then the enemy jolts 16 px left and the nearest safe spot is
// to the right. A careful player keeps to the way it chose (the spot it runs
// to is still nearly safe); the perfect mode turns round.
TEST(Strategy, FleeingACarefulPlayerKeepsToTheWayItChose) {
  const TextGround corridor({std::string(24, '#'), "#" + std::string(22, '.') + "#", std::string(24, '#')});
  for (const float keepWay : {0.0f, 48.0f}) {
    SCOPED_TRACE("keepWay " + std::to_string(keepWay));
    pilot::Strategy strategy(corridor, {.slack = 5.0f, .keepWay = keepWay});
    Scene s;
    s.hero = {352.0f, 32.0f};  // tile (11, 1)
    s.energy = s.maxEnergy = 500.0f;
    s.enemies.push_back({360.0f, 32.0f, Mood::SHAKING});
    EXPECT_EQ(keys(strategy.decide(s)), "..L..");
    s.enemies[0].x = 344.0f;
    EXPECT_EQ(keys(strategy.decide(s)), keepWay > 0.0f ? "..L.." : "...R.");
  }
}

// A careful player that began to hold fire on two goes on while its bar
// falls as it planned (a second's attack and touch on them), though the bar
// alone would now pay for one; once it has fallen further, it steps out.
TEST(Strategy, ACarefulPlayerHoldsFireOnWhatItPlannedFor) {
  const TextGround room(kRoom);
  pilot::Strategy careful(room, {.slack = 5.0f, .reserve = 30.0f});
  Scene s = atRest();
  s.enemies.push_back({s.hero.x + 40.0f, s.hero.y, Mood::TAGGED});
  s.enemies.push_back({s.hero.x + 20.0f, s.hero.y + 20.0f, Mood::TAGGED});
  s.energy = 200.0f;
  EXPECT_EQ(keys(careful.decide(s)), "....F");
  s.energy = 130.0f;
  EXPECT_EQ(keys(careful.decide(s)), "....F");
  s.energy = 50.0f;
  EXPECT_FALSE(careful.decide(s).fire);
  // Beginning with 130, it would not have taken on the two.
  pilot::Strategy fresh(room, {.slack = 5.0f, .reserve = 30.0f});
  s.energy = 130.0f;
  EXPECT_FALSE(fresh.decide(s).fire);
}

// Nor does it walk up to a pile of three tagged ones that it would step out
// of once there; the perfect mode goes.
TEST(Strategy, ACarefulPlayerDoesNotWalkIntoAPileItCannotPayFor) {
  const TextGround room(kRoom);
  Scene s = atRest();
  for (int i = 0; i < 3; ++i) s.enemies.push_back({s.hero.x - 128.0f, s.hero.y + 2.0f * static_cast<float>(i), Mood::TAGGED});
  s.energy = 170.0f;
  pilot::Strategy careful(room, {.slack = 5.0f, .reserve = 30.0f}), perfect(room, {.slack = 5.0f});
  EXPECT_EQ(keys(perfect.decide(s)), "..L..");
  EXPECT_FALSE(careful.decide(s).left);
  s.energy = 400.0f;
  EXPECT_EQ(keys(careful.decide(s)), "..L..");
}

// Cornered by a shaking one at its right: the way out runs down, then to
// the right past it. The perfect mode follows the route tile by tile (down
// first); a person runs straight at the farthest point of it in sight,
// down and to the right at once.
TEST(Strategy, ACarefulPlayerRunsStraightFromTrouble) {
  const TextGround hall({"##############", "#............#", "#............#", "#............#", "#............#",
                         "#............#", "#............#", "#............#", "##############"});
  Scene s;
  s.hero = {32.0f, 32.0f};  // tile (1, 1), in the corner
  s.energy = s.maxEnergy = 500.0f;
  s.enemies.push_back({80.0f, 36.0f, Mood::SHAKING});
  pilot::Strategy careful(hall, {.slack = 5.0f, .reserve = 30.0f, .keepWay = 48.0f, .runStraight = true}),
      perfect(hall, {.slack = 5.0f});
  EXPECT_EQ(keys(perfect.decide(s)), ".D...");
  EXPECT_EQ(keys(careful.decide(s)), ".D.R.");
  pilot::Strategy tileByTile(hall, {.slack = 5.0f, .reserve = 30.0f, .keepWay = 48.0f, .runStraight = false});
  EXPECT_EQ(keys(tileByTile.decide(s)), ".D...");
}

TEST(Strategy, ItTagsAHappyEnemyInReachAndHoldsTheAttackOnATaggedOne) {
  Scene s = atRest();
  s.enemies.push_back({s.hero.x + 40.0f, s.hero.y, Mood::HAPPY});
  EXPECT_TRUE(decide(s).fire);
  s.enemies[0].mood = Mood::TAGGED;
  EXPECT_EQ(keys(decide(s)), "....F");  // standing still until it shakes
}

TEST(Strategy, ItGoesToATaggedEnemyOutOfReach) {
  Scene s = atRest();
  s.enemies.push_back({s.hero.x - 128.0f, s.hero.y, Mood::TAGGED});
  EXPECT_EQ(keys(decide(s)), "..L..");
}

TEST(Strategy, ItFetchesAFragmentOnlyWhenEnergyIsMissing) {
  Scene s = atRest();
  s.fragments.push_back({s.hero.x - 96.0f + 8.0f, s.hero.y + 8.0f});
  s.energy = 400.0f;
  EXPECT_EQ(keys(decide(s)), "..L..");
  s.energy = 498.0f;
  EXPECT_EQ(keys(decide(s)), ".....");
}

TEST(Strategy, ItLooksAtWhatItHasNotSeen) {
  const std::vector<std::string> rows = {
      "####????????",
      "#.......????",
      "#.......????",
      "#.......????",
      "####????????",
  };
  EXPECT_EQ(keys(decide(atRest(), rows)), "...R.");
}

// The screen player's frame starts wherever its first picture was: the same
// scene moved by whole tiles, over the same ground moved with it, is decided
// alike.
TEST(Strategy, ItDecidesAlikeInAFrameMovedByWholeTiles) {
  std::vector<Scene> scenes;
  Scene s = atRest();
  s.bursts.push_back({s.hero.x + 64.0f, s.hero.y});
  scenes.push_back(s);
  s = atRest();
  s.enemies.push_back({s.hero.x + 40.0f, s.hero.y + 3.0f, Mood::HAPPY});
  s.enemies.push_back({s.hero.x - 128.0f, s.hero.y - 30.0f, Mood::TAGGED});
  scenes.push_back(s);
  s = atRest();
  s.hvx = 120.0f;
  s.energy = 300.0f;
  s.fragments.push_back({s.hero.x - 60.0f, s.hero.y + 40.0f});
  scenes.push_back(s);
  for (const Tile shift : {Tile{-9, -4}, Tile{3, -7}, Tile{130, 2}}) {
    for (size_t i = 0; i < scenes.size(); ++i) {
      SCOPED_TRACE("scene " + std::to_string(i) + ", moved by " + std::to_string(shift.c) + " " + std::to_string(shift.r));
      const float dx = 32.0f * static_cast<float>(shift.c), dy = 32.0f * static_cast<float>(shift.r);
      Scene moved = scenes[i];
      moved.hero = {moved.hero.x + dx, moved.hero.y + dy};
      for (Body& e : moved.enemies) e = {e.x + dx, e.y + dy, e.mood};
      for (Point& b : moved.bursts) b = {b.x + dx, b.y + dy};
      for (Point& f : moved.fragments) f = {f.x + dx, f.y + dy};
      const TextGround here(kRoom), there(kRoom, shift.c, shift.r);
      pilot::Strategy a(here, {.slack = 5.0f}), b(there, {.slack = 5.0f});
      const Keys k = a.decide(scenes[i]);
      EXPECT_NE(keys(k), ".....");
      EXPECT_EQ(keys(b.decide(moved)), keys(k));
    }
  }
}

TEST(Strategy, AheadSpeedsUpToTheTopSpeedAndBrakesToAStop) {
  struct Case {
    float v;
    bool negative, positive;
    float after;  // 0.1 s later
  };
  const Case cases[] = {{0.0f, false, true, 60.0f},   {390.0f, false, true, 400.0f}, {0.0f, true, false, -60.0f},
                        {-100.0f, false, false, -40.0f}, {30.0f, false, false, 0.0f},   {-30.0f, false, false, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(pilot::ahead(c.v, c.negative, c.positive, 0.1f), c.after, 1e-3f) << c.v;
  }
}

}  // namespace

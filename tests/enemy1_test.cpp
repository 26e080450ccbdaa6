// The enemy through the real registry pass and map: creeping toward the hero,
// tagging, shaking, the burst and its particles and fragment, chains through
// particles, and the end of the level.
#include "actors_world.h"

#include "texturemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

using actors::World;
using State = Enemy1::State;

namespace {

// 12 x 10 room, the hero at (160, 128).
const char* const kRoom =
    "============\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "=    @     =\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "============\n";

// The same room with nobody in it.
const char* const kEmptyRoom =
    "============\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "=          =\n"
    "============\n";

TEST(EnemySteering, CreepsTowardTheHeroOnEachAxisEqualGoingRightAndDown) {
  struct Case {
    const char* name;
    float dx, dy;  // enemy position - hero position
    bool tagged;
    float vx, vy;
  };
  const Case cases[] = {
      {"left of the hero, same row", -96.0f, 0.0f, false, 10.0f, 10.0f},
      {"right of and above the hero", 96.0f, -64.0f, false, -10.0f, 10.0f},
      {"same column, below", 0.0f, 64.0f, false, 10.0f, -10.0f},
      {"tagged, right of and below", 96.0f, 64.0f, true, -20.0f, -20.0f},
      {"tagged, left of and above", -96.0f, -64.0f, true, 20.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.load(kRoom);
    const Hero& h = w.hero();
    Enemy1& e = Map::spawn<Enemy1>(h.x + c.dx, h.y + c.dy);
    if (c.tagged) e.tag(1.0f);
    const float x0 = e.x;
    const float y0 = e.y;
    w.frame();
    EXPECT_EQ(e.vx, c.vx);
    EXPECT_EQ(e.vy, c.vy);
    // 0.016 s of movement, brought 0.001 px nearer to zero.
    EXPECT_NEAR(e.x - x0, c.vx * World::kDt - (c.vx > 0 ? 0.001f : -0.001f), 1e-4f);
    EXPECT_NEAR(e.y - y0, c.vy * World::kDt - (c.vy > 0 ? 0.001f : -0.001f), 1e-4f);
  }
}

// A wall down the middle of the room between the hero and the enemy.
const char* const kDividedRoom =
    "============\n"
    "=      =   =\n"
    "=      =   =\n"
    "=      =   =\n"
    "=    @ =   =\n"
    "=      =   =\n"
    "=      =   =\n"
    "============\n";

TEST(EnemySteering, KeepsPressingAgainstAWallBetweenItAndTheHero) {
  World w;
  w.load(kDividedRoom);
  Enemy1& e = Map::spawn<Enemy1>(262.0f, 64.0f);  // the wall's right face is at x = 256
  w.frames(120);
  EXPECT_EQ(e.vx, -10.0f);  // still pushing left
  EXPECT_GE(e.x, 256.0f);
  EXPECT_NEAR(e.x, 256.0f, 0.01f);
  EXPECT_GT(e.y, 64.0f);  // sliding along the wall toward the hero's row
}

// With no hero in the current level the enemies have nobody to creep toward;
// a hero of a level that is gone must not be read.
TEST(EnemySteering, WithoutAHeroEnemiesStandStill) {
  World w;
  w.load(kRoom);
  w.frames(2);
  w.load(kEmptyRoom);  // the previous level and its hero go
  ASSERT_EQ(Hero::instance, nullptr);
  Enemy1& e = Map::spawn<Enemy1>(96.0f, 96.0f);
  w.frames(30);
  EXPECT_EQ(e.vx, 0.0f);
  EXPECT_EQ(e.vy, 0.0f);
  EXPECT_EQ(e.x, 96.0f);
  EXPECT_EQ(e.y, 96.0f);
}

TEST(EnemyTag, ThresholdsAboveZeroAndAboveFiftyOneChangePerCall) {
  struct Case {
    const char* name;
    std::vector<float> amounts;
    State expected;
  };
  const Case cases[] = {
      {"nothing", {0.0f}, State::HAPPY},
      {"a little", {0.5f}, State::TAGGED},
      {"exactly fifty", {50.0f}, State::TAGGED},
      {"fifty, then nothing more", {50.0f, 0.0f}, State::TAGGED},
      {"fifty, then a bit more", {50.0f, 0.01f}, State::EXPLODING},
      {"a hundred at once is one step", {100.0f}, State::TAGGED},
      {"a hundred, then nothing", {100.0f, 0.0f}, State::EXPLODING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.load(kEmptyRoom);
    Enemy1& e = Map::spawn<Enemy1>(96.0f, 96.0f);
    for (float a : c.amounts) e.tag(a);
    EXPECT_EQ(e.state, c.expected);
    EXPECT_EQ(e.has(GameObject::COLLIDABLE), c.expected != State::EXPLODING);
    EXPECT_EQ(actors::channelsThatPlayed(e.taggedSound), c.expected != State::HAPPY ? 1 : 0);
    EXPECT_EQ(actors::channelsThatPlayed(e.explodingSound),
              c.expected == State::EXPLODING ? 1 : 0);
  }
}

// The whole life under the hero's attack: tagged at once, exploding just
// after 50, shaking for a second around where it started, then the burst.
TEST(EnemyLifecycle, AnAttackedEnemyTagsExplodesShakesAndBursts) {
  const uint32_t seed = 77u;
  World w;
  w.load(kRoom);
  Hero& h = w.hero();
  Enemy1& e = Map::spawn<Enemy1>(h.x + 40.0f, h.y);
  Rng::seed(seed);
  ASSERT_EQ(enemyCount, 1);
  Mix_Chunk* explosion = e.explosionSound;
  ASSERT_NE(explosion, nullptr) << "explosion_a.ogg must ship";

  w.hold(ACTION_FIRE);
  w.frame();
  EXPECT_EQ(e.state, State::TAGGED) << "tagged in the first frame of attack";
  int attackFrames = 1;
  while (e.state == State::TAGGED && attackFrames < 200) {
    w.frame();
    ++attackFrames;
  }
  ASSERT_EQ(e.state, State::EXPLODING);
  EXPECT_GT(e.tagLevel, 50.0f);
  EXPECT_LE(e.tagLevel, 50.0f + 50.0f * World::kDt);
  EXPECT_NEAR(attackFrames * World::kDt, 1.0f, 2 * World::kDt);
  w.releaseAll();

  // The enemy is after the hero in the pass, so it shook once already.
  const float ex = e.explodeX;
  const float ey = e.explodeY;
  std::vector<std::pair<float, float>> shakes{{e.x, e.y}};
  int shakeFrames = 1;
  auto alive = [&] {
    auto enemies = w.all<Enemy1>();
    return std::find(enemies.begin(), enemies.end(), &e) != enemies.end();
  };
  int w0 = e.imageWidth();
  int h0 = e.imageHeight();
  for (;;) {
    w.frame();
    if (!alive()) break;
    shakes.emplace_back(e.x, e.y);
    ++shakeFrames;
    ASSERT_LT(shakeFrames, 200);
  }
  const auto [lastX, lastY] = shakes.back();
  EXPECT_NEAR(shakeFrames * World::kDt, 1.0f, World::kDt + 1e-4f);
  for (const auto& [sx, sy] : shakes) {
    EXPECT_GE(sx, ex - 10.0f);
    EXPECT_LE(sx, ex + 9.0f);
    EXPECT_GE(sy, ey - 10.0f);
    EXPECT_LE(sy, ey + 9.0f);
  }

  // The burst: exactly 100 particles inside the exploding image, one fragment
  // 8 px right of and below the last shaken position, the count down.
  auto particles = w.all<Particle>();
  ASSERT_EQ(particles.size(), 100u);
  auto fragments = w.all<Powerup>();
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_EQ(fragments[0]->x, lastX + 8.0f);
  EXPECT_EQ(fragments[0]->y, lastY + 8.0f);
  EXPECT_EQ(fragments[0]->type, GameObject::Type::POWERUP);
  EXPECT_EQ(enemyCount, 0);
  EXPECT_EQ(actors::channelsThatPlayed(explosion), 1);

  // Replay the generator: x then y for every shake, then four draws per
  // particle in the order px, py, pvx, pvy.
  Rng::seed(seed);
  for (const auto& [sx, sy] : shakes) {
    const float ox = static_cast<float>(static_cast<int>(Rng::next() % 20u) - 10);
    const float oy = static_cast<float>(static_cast<int>(Rng::next() % 20u) - 10);
    EXPECT_EQ(sx, ex + ox);
    EXPECT_EQ(sy, ey + oy);
  }
  using P = std::tuple<float, float, float, float>;
  std::vector<P> expected;
  for (int i = 0; i < 100; ++i) {
    const float px = ex + static_cast<float>(Rng::next() % static_cast<uint32_t>(w0));
    const float py = ey + static_cast<float>(Rng::next() % static_cast<uint32_t>(h0));
    const float vx = static_cast<float>(static_cast<int>(Rng::next() % 200u) - 100);
    const float vy = static_cast<float>(static_cast<int>(Rng::next() % 200u) - 100);
    expected.emplace_back(px, py, vx, vy);
  }
  std::vector<P> actual;
  for (const Particle* p : particles) {
    EXPECT_GE(p->x, ex);
    EXPECT_LT(p->x, ex + static_cast<float>(w0));
    EXPECT_GE(p->y, ey);
    EXPECT_LT(p->y, ey + static_cast<float>(h0));
    EXPECT_GE(p->vx, -100.0f);
    EXPECT_LE(p->vx, 99.0f);
    actual.emplace_back(p->x, p->y, p->vx, p->vy);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
}

// A burst next to a tagged enemy sets it off; a happy one ignores particles.
TEST(EnemyChain, ParticlesSetOffATaggedNeighbourOnly) {
  struct Case {
    bool neighbourTagged;
    int lines;
    size_t bursts;
  };
  const Case cases[] = {{true, 1, 2}, {false, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neighbourTagged ? "tagged neighbour" : "happy neighbour");
    World w;
    w.load(kEmptyRoom);
    Enemy1& a = Map::spawn<Enemy1>(96.0f, 128.0f);
    Enemy1& b = Map::spawn<Enemy1>(128.0f, 128.0f);
    if (c.neighbourTagged) b.tag(1.0f);
    a.setState(State::EXPLODING);
    std::string out;
    for (int i = 0; i < 200; ++i) out += captureStdout([&] { w.frame(); });
    EXPECT_EQ(actors::countLines(out, "Enemy1 hit by particle.\n"), c.lines);
    EXPECT_EQ(w.all<Powerup>().size(), c.bursts) << "one fragment per burst";
    EXPECT_EQ(enemyCount, c.neighbourTagged ? 0 : 1);
    if (!c.neighbourTagged) {
      EXPECT_EQ(b.state, State::HAPPY);
    }
  }
}

// "Well done!" comes once, with the last burst; an enemy still shaking keeps
// the level open.
TEST(EnemyChain, ThreeEnemiesGiveOneWellDoneAtTheThirdBurst) {
  World w({sourceDataDir(), true});
  w.load(kEmptyRoom);
  std::array<Enemy1*, 3> enemies{&Map::spawn<Enemy1>(64.0f, 64.0f),
                                 &Map::spawn<Enemy1>(288.0f, 64.0f),
                                 &Map::spawn<Enemy1>(64.0f, 224.0f)};
  ASSERT_EQ(enemyCount, 3);
  std::vector<int> wellDoneFrames;
  std::vector<int> countAt;
  for (int i = 0; i < 200; ++i) {
    // Far apart (no chain), set off 20 frames after each other.
    if (i % 20 == 0 && i / 20 < 3) enemies[static_cast<size_t>(i / 20)]->setState(State::EXPLODING);
    const std::string out = captureStdout([&] { w.frame(); });
    for (int n = actors::countLines(out, "add message text=Well done!\n"); n > 0; --n) {
      wellDoneFrames.push_back(i);
    }
    countAt.push_back(enemyCount);
  }
  ASSERT_EQ(wellDoneFrames.size(), 1u);
  const int f = wellDoneFrames[0];
  EXPECT_EQ(countAt[static_cast<size_t>(f)], 0);
  EXPECT_EQ(countAt[static_cast<size_t>(f - 1)], 1) << "said at the third burst";
  ASSERT_EQ(Messages::messages.size(), 1u);
}

// Without the exploding image the burst must not divide by zero: the
// particles spread over the enemy's default 32 x 32 tile.
TEST(EnemyLifecycle, AMissingExplodingImageStillBurstsSafely) {
  actors::DataWithout data({"enemy1_exploding.png"});
  World w({data.str(), false});
  w.load(kEmptyRoom);
  Enemy1& e = Map::spawn<Enemy1>(96.0f, 96.0f);
  e.setState(State::EXPLODING);
  EXPECT_EQ(e.texture, nullptr);
  const float ex = e.explodeX;
  const float ey = e.explodeY;
  w.frames(70);
  auto particles = w.all<Particle>();
  ASSERT_FALSE(particles.empty());
  EXPECT_EQ(w.all<Enemy1>().size(), 0u);
  EXPECT_EQ(w.all<Powerup>().size(), 1u);
  // Ages differ by nothing: all were made in one frame; they moved at most
  // 100 px/s since.
  const float travelled = 100.0f * World::kDt * 8.0f;
  for (const Particle* p : particles) {
    EXPECT_GE(p->x, ex - travelled);
    EXPECT_LT(p->x, ex + 32.0f + travelled);
    EXPECT_GE(p->y, ey - travelled);
    EXPECT_LT(p->y, ey + 32.0f + travelled);
  }
}

// Each image of a spark's life is first asked by a whole burst at once; the
// enemy has them loaded when it is made, so none loads in the middle of play.
TEST(EnemyLifecycle, MakingAnEnemyLoadsEveryImageOfItsBurst) {
  const char* const sparkImages[] = {
      "particle_green_16.png", "particle_green_16_b.png", "particle_green_16_c.png", "particle_green_16_d.png",
      "particle_red_16.png",   "particle_red_16_b.png",   "particle_red_16_c.png",   "particle_red_16_d.png",
  };
  World w;
  w.load(kEmptyRoom);
  const auto& loaded = TextureManager::instance->textures;
  for (const char* name : sparkImages) ASSERT_EQ(loaded.count(name), 0u) << name;
  Map::spawn<Enemy1>(96.0f, 96.0f);
  for (const char* name : sparkImages) {
    SCOPED_TRACE(name);
    const auto it = loaded.find(name);
    ASSERT_NE(it, loaded.end());
    EXPECT_NE(it->second, nullptr);
  }
}

}  // namespace

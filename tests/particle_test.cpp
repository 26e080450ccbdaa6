// Particles through the real registry pass and map: their colours, their four
// images over one second, removal, reflection off walls, and that they leave
// what they touch alone.
#include "actors_world.h"

#include "rng.h"
#include "texturemanager.h"
#include "time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using actors::World;

namespace {

const char* const kImages[2][4] = {
    {"particle_green_16.png", "particle_green_16_b.png", "particle_green_16_c.png",
     "particle_green_16_d.png"},
    {"particle_red_16.png", "particle_red_16_b.png", "particle_red_16_c.png",
     "particle_red_16_d.png"},
};

// 20 x 8 room with nobody in it.
const char* const kRoom =
    "====================\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "====================\n";

bool registered(const World& w, const Particle* p) {
  for (const Particle* q : w.all<Particle>()) {
    if (q == p) return true;
  }
  return false;
}

TEST(Particle, ColourComesFromTheCLibraryGeneratorAndPicksTheFirstImage) {
  World w;
  w.load(kRoom);
  std::srand(4242u);
  std::vector<int> expected;
  for (int i = 0; i < 16; ++i) expected.push_back(std::rand() % 2);
  CRand::seed(4242u);  // the game's copy of glibc's rand(), seeded alike
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    Particle& p = Map::spawn<Particle>(64.0f, 64.0f, 10.0f, -20.0f);
    EXPECT_EQ(p.color, expected[static_cast<size_t>(i)]);
    EXPECT_EQ(p.texture, TextureManager::instance->getTexture(kImages[p.color][0]));
    EXPECT_EQ(p.frame, 0);
    EXPECT_EQ(p.type, GameObject::Type::PARTICLE);
    EXPECT_EQ(p.drawPriority, GameObject::DrawPriority::PARTICLE);
    EXPECT_TRUE(p.has(GameObject::COLLIDES));
    EXPECT_FALSE(p.has(GameObject::COLLIDABLE));
    EXPECT_EQ(p.vx, 10.0f);
    EXPECT_EQ(p.vy, -20.0f);
  }
}

// At 16 ms a frame: 0.25 s is passed in update 16, 0.5 s in 32, 0.75 s in 47
// and 1.0 s in 63.
TEST(Particle, ChangesImageAtQuartersOfItsLifeAndGoesAtTheFirstUpdatePastIt) {
  World w;
  w.load(kRoom);
  Particle* p = &Map::spawn<Particle>(96.0f, 96.0f, 0.0f, 0.0f);
  struct Row {
    int update;
    int frame;
  };
  const Row rows[] = {{1, 0},  {15, 0}, {16, 1}, {31, 1}, {32, 2},
                      {46, 2}, {47, 3}, {62, 3}};
  int done = 0;
  const float boxRight = p->box.right;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.update);
    while (done < r.update) {
      w.frame();
      ++done;
    }
    ASSERT_TRUE(registered(w, p));
    EXPECT_EQ(p->frame, r.frame);
    EXPECT_EQ(p->texture, TextureManager::instance->getTexture(kImages[p->color][r.frame]));
    EXPECT_EQ(p->box.right, boxRight) << "the box stays the first image's";
  }
  w.frame();  // update 63: age 1.008
  EXPECT_FALSE(registered(w, p)) << "removed at the end of the pass that reached 1 s";
}

// At 1/16 s a frame (exact in binary) the age lands exactly on each quarter
// and on the end of life: the image changes in the update that reaches the
// quarter, and the particle is killed in the one that reaches 1 s.
TEST(Particle, AQuarterReachedExactlyChangesTheImageAndOneSecondExactlyKills) {
  World w;
  w.load(kRoom);
  Particle& p = Map::spawn<Particle>(96.0f, 96.0f, 0.0f, 0.0f);
  struct Row {
    int update;
    float age;
    int frame;
    bool killed;
  };
  const Row rows[] = {{3, 0.1875f, 0, false}, {4, 0.25f, 1, false},  {7, 0.4375f, 1, false},
                      {8, 0.5f, 2, false},    {11, 0.6875f, 2, false}, {12, 0.75f, 3, false},
                      {15, 0.9375f, 3, false}, {16, 1.0f, 3, true}};
  w.services.time->frameTime = 0.0625f;
  int done = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.update);
    while (done < r.update) {
      p.update();
      ++done;
    }
    EXPECT_EQ(p.age, r.age);
    EXPECT_EQ(p.frame, r.frame);
    EXPECT_EQ(p.texture, TextureManager::instance->getTexture(kImages[p.color][r.frame]));
    EXPECT_EQ(p.has(GameObject::KILLED), r.killed);
  }
}

TEST(Particle, AtMostOneImageStepPerUpdateAndTheKillingUpdateStillMoves) {
  World w;
  w.load(kRoom);
  Particle& p = Map::spawn<Particle>(96.0f, 96.0f, 30.0f, 0.0f);
  p.lifetime = 0.1f;  // every quarter passes in one 1/15 s frame
  const int expectedFrame[] = {1, 2, 3};
  for (int f : expectedFrame) {
    w.services.frame(1.0f / 15.0f);
    p.update();
    EXPECT_EQ(p.frame, f);
    EXPECT_FALSE(p.has(GameObject::KILLED));
  }
  const float x0 = p.x;
  w.services.frame(1.0f / 15.0f);
  p.update();
  EXPECT_TRUE(p.has(GameObject::KILLED));
  EXPECT_GT(p.x, x0) << "the rest of the killing update runs";
}

// Walls whose faces are 200 px apart: x = 32 and x = 232.
TEST(Particle, ReflectsOffWallsWithoutLosingSpeed) {
  struct Case {
    const char* name;
    float x, vx;
    int bounces;
  };
  const Case cases[] = {
      {"slow, once off the right wall", 200.0f, 50.0f, 1},
      {"fast, off both walls", 120.0f, 400.0f, 2},
      {"fast leftward", 120.0f, -400.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.load(
        "============\n"
        "            \n"
        "            \n"
        "            \n"
        "            \n"
        "============\n");
    Map::spawn<Wall>(0.0f, 64.0f, "wall.png");
    Map::spawn<Wall>(232.0f, 64.0f, "wall.png");
    Particle* p = &Map::spawn<Particle>(c.x, 72.0f, c.vx, 0.0f);
    const float width = p->box.right;
    int bounces = 0;
    float previousVx = p->vx;
    for (int i = 0; i < 62; ++i) {
      w.frame();
      ASSERT_TRUE(registered(w, p));
      EXPECT_EQ(std::fabs(p->vx), std::fabs(c.vx));
      EXPECT_EQ(p->vy, 0.0f);
      EXPECT_GE(p->x, 32.0f);
      EXPECT_LE(p->x + width, 232.0f);
      if (p->vx != previousVx) ++bounces;
      previousVx = p->vx;
    }
    EXPECT_EQ(bounces, c.bounces);
    w.frame();
    EXPECT_FALSE(registered(w, p));
  }
}

// Into floors, ceilings and corners, with both components moving (or one of
// them exactly 0). In every frame each component either keeps its value or
// turns exactly round, sign included (-0.0 counts as turned), and it may turn
// only while the particle touches a wall across that axis.
TEST(Particle, ReflectsEachComponentOnlyOffTheWallsAcrossIt) {
  // The room's inner faces: x = 32 and 224, y = 32 and 160.
  const char* const room =
      "========\n"
      "=      =\n"
      "=      =\n"
      "=      =\n"
      "=      =\n"
      "========\n";
  struct Case {
    const char* name;
    float x, y, vx, vy;
    int xTurns, yTurns;    // over the particle's life
    bool cornerAtOnce;     // the first turns of both come in the same frame
  };
  const Case cases[] = {
      {"straight down, vx exactly 0", 100, 100, 0, 200, 0, 2, false},
      {"down onto the floor at a slant", 100, 100, 30, 200, 0, 2, false},
      {"up into the ceiling at a slant", 100, 100, -30, -200, 0, 2, false},
      {"into the right wall, climbing slowly", 150, 60, 200, 20, 1, 0, false},
      {"into the bottom-right corner, both at once", 180, 116, 150, 150, 1, 2, true},
      {"into the bottom-right corner, floor first", 180, 120, 150, 150, 1, 2, false},
      {"into the top-left corner", 60, 60, -150, -150, 1, 2, true},
  };
  auto touches = [](float a, float face) { return std::fabs(a - face) < 0.01f; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.load(room);
    Particle* p = &Map::spawn<Particle>(c.x, c.y, c.vx, c.vy);
    int xTurns = 0, yTurns = 0, frame = 0, firstX = -1, firstY = -1;
    while (registered(w, p)) {
      const float vx = p->vx;
      const float vy = p->vy;
      w.frame();
      ++frame;
      if (!registered(w, p)) break;
      SCOPED_TRACE("frame " + std::to_string(frame));
      const bool xTurned = std::signbit(p->vx) != std::signbit(vx);
      const bool yTurned = std::signbit(p->vy) != std::signbit(vy);
      EXPECT_EQ(p->vx, xTurned ? -vx : vx);
      EXPECT_EQ(p->vy, yTurned ? -vy : vy);
      const float L = p->x + p->box.left, R = p->x + p->box.right;
      const float T = p->y + p->box.top, B = p->y + p->box.bottom;
      if (xTurned) {
        EXPECT_TRUE(touches(L, 32) || touches(R, 224)) << "vx turned at x " << L << ".." << R;
        if (firstX < 0) firstX = frame;
        ++xTurns;
      }
      if (yTurned) {
        EXPECT_TRUE(touches(T, 32) || touches(B, 160)) << "vy turned at y " << T << ".." << B;
        if (firstY < 0) firstY = frame;
        ++yTurns;
      }
    }
    EXPECT_EQ(xTurns, c.xTurns);
    EXPECT_EQ(yTurns, c.yTurns);
    EXPECT_EQ(firstX == firstY, c.cornerAtOnce) << "first turns in frames " << firstX << " and " << firstY;
  }
}

TEST(Particle, PassesOverAFragmentAndLeavesIt) {
  World w;
  w.load(kRoom);
  Powerup& fragment =
      Map::spawn<Powerup>(160.0f, 96.0f, GameObject::Type::POWERUP, "energy_fragment.png");
  // Two particles start over it and one flies across it.
  Map::spawn<Particle>(162.0f, 98.0f, 0.0f, 0.0f);
  Map::spawn<Particle>(164.0f, 100.0f, 0.0f, 0.0f);
  Particle& across = Map::spawn<Particle>(100.0f, 100.0f, 90.0f, 0.0f);
  const float lifetime = fragment.lifetime;
  w.frames(40);
  EXPECT_EQ(w.all<Powerup>().size(), 1u);
  EXPECT_FALSE(fragment.has(GameObject::KILLED));
  EXPECT_NEAR(fragment.lifetime, lifetime - 40 * World::kDt, 1e-4f);
  EXPECT_EQ(fragment.x, 160.0f);
  EXPECT_EQ(across.vx, 90.0f) << "nothing but walls turns a particle";
}

TEST(Particle, ParticlesNeverMeetEachOther) {
  World w;
  w.load(kRoom);
  Particle& a = Map::spawn<Particle>(100.0f, 100.0f, 50.0f, 0.0f);
  Particle& b = Map::spawn<Particle>(140.0f, 100.0f, -50.0f, 0.0f);
  w.frames(50);  // they cross at about 0.4 s
  EXPECT_EQ(a.vx, 50.0f);
  EXPECT_EQ(b.vx, -50.0f);
  EXPECT_GT(a.x, b.x);
}

}  // namespace

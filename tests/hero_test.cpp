// The hero through the real registry pass and map: steering, braking, bounces
// and their sound, the attack and its reach, contact, fragments, running out
// of energy, and the life of Hero::instance.
#include "actors_world.h"

#include "view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using actors::World;

namespace {

// 30 x 15 open room; the hero in the middle.
const char* const kRoom =
    "==============================\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "=              @             =\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "=                            =\n"
    "==============================\n";

TEST(HeroSteering, HeldKeysAccelerateToExactlyTopSpeed) {
  struct Case {
    const char* name;
    std::vector<int32_t> held;
    float vx, vy;
  };
  const Case cases[] = {
      {"right", {ACTION_RIGHT}, 400.0f, 0.0f},
      {"left", {ACTION_LEFT}, -400.0f, 0.0f},
      {"up", {ACTION_UP}, 0.0f, -400.0f},
      {"down and left", {ACTION_DOWN, ACTION_LEFT}, -400.0f, 400.0f},
      {"left and right: right wins", {ACTION_LEFT, ACTION_RIGHT}, 400.0f, 0.0f},
      {"up and down: down wins", {ACTION_UP, ACTION_DOWN}, 0.0f, 400.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.load(kRoom);
    for (int32_t a : c.held) w.hold(a);
    float previous = 0.0f;
    for (int i = 0; i < 45; ++i) {
      w.frame();
      const float v = c.vx != 0.0f ? w.hero().vx : w.hero().vy;
      // 600 px/s^2 at 16 ms is 9.6 px/s a frame until the cap.
      if (std::fabs(v) < 400.0f) {
        EXPECT_NEAR(std::fabs(v) - std::fabs(previous), 9.6f, 1e-3f);
      }
      previous = v;
    }
    EXPECT_EQ(w.hero().vx, c.vx);
    EXPECT_EQ(w.hero().vy, c.vy);
  }
}

TEST(HeroSteering, ReleasingAtTopSpeedBrakesToExactlyZeroWithoutReversing) {
  World w;
  w.load(kRoom);
  w.hold(ACTION_RIGHT);
  w.frames(45);
  ASSERT_EQ(w.hero().vx, 400.0f);
  w.releaseAll();
  int frames = 0;
  while (w.hero().vx != 0.0f && frames < 100) {
    w.frame();
    ++frames;
    ASSERT_GE(w.hero().vx, 0.0f) << "after " << frames << " frames";
  }
  EXPECT_EQ(w.hero().vx, 0.0f);
  EXPECT_NEAR(frames * World::kDt, 400.0f / 600.0f, World::kDt);
  w.frames(10);
  EXPECT_EQ(w.hero().vx, 0.0f);  // and it stays there
}

// The hero's right side 0.1 px short of a wall, moving at v0 with the key
// toward the wall held (so it arrives at v0 + 9.6 px/s).
TEST(HeroBounce, ReversesAtSixtyFivePercentAndSoundsOnlyAboveTenPxPerSecond) {
  struct Case {
    const char* name;
    bool horizontal;
    float v0;
    float after;  // velocity after the bounce
    bool heard;
  };
  const Case cases[] = {
      {"right at top speed", true, 390.4f, -260.0f, true},
      {"down at top speed", false, 390.4f, -260.0f, true},
      {"right just above the threshold", true, 6.0f, -15.6f * 0.65f, true},
      {"right just below the threshold", true, 5.0f, -14.6f * 0.65f, false},
      {"right from rest", true, 0.0f, -9.6f * 0.65f, false},
      {"down from rest", false, 0.0f, -9.6f * 0.65f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.load(kRoom);
    Hero& h = w.hero();
    ASSERT_NE(h.bounceSound, nullptr) << "hero_bounce_a.ogg must ship";
    // The room's right wall starts at x = 928 and its bottom wall at y = 448.
    if (c.horizontal) {
      h.moveTo(928.0f - 28.0f - 0.1f, h.y);
      h.vx = c.v0;
      w.hold(ACTION_RIGHT);
    } else {
      h.moveTo(h.x, 448.0f - 28.0f - 0.1f);
      h.vy = c.v0;
      w.hold(ACTION_DOWN);
    }
    w.frame();
    const float v = c.horizontal ? h.vx : h.vy;
    EXPECT_NEAR(v, c.after, 1e-3f);
    EXPECT_EQ(actors::channelsThatPlayed(h.bounceSound), c.heard ? 1 : 0);
  }
}

// The threshold itself: a bounce that leaves exactly 10 px/s is silent, the
// next float above it is heard. Only a frame time whose steering step keeps
// every bit of the speed gets there: at 1/256 s the held key adds exactly
// 2.34375 px/s, and the hero, 0.03 px short of the wall, is clipped.
TEST(HeroBounce, ExactlyTenPxPerSecondAfterTheBounceIsSilent) {
  const float dt = 1.0f / 256.0f;
  const float atThreshold = 10.0f / 0.65f;  // the speed that bounces to exactly 10
  ASSERT_EQ(-atThreshold * 0.65f, -10.0f);
  const float above = std::nextafter(atThreshold, 100.0f);
  ASSERT_LT(-above * 0.65f, -10.0f);
  struct Case {
    const char* name;
    bool horizontal;
    float arrival;  // speed when it meets the wall
    bool heard;
  };
  const Case cases[] = {
      {"right at the threshold", true, atThreshold, false},
      {"right just above it", true, above, true},
      {"down at the threshold", false, atThreshold, false},
      {"down just above it", false, above, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.load(kRoom);
    Hero& h = w.hero();
    const float v0 = c.arrival - 600.0f * dt;
    ASSERT_EQ(v0 + 600.0f * dt, c.arrival);
    if (c.horizontal) {
      h.moveTo(928.0f - 28.0f - 0.03f, h.y);
      h.vx = v0;
      w.hold(ACTION_RIGHT);
    } else {
      h.moveTo(h.x, 448.0f - 28.0f - 0.03f);
      h.vy = v0;
      w.hold(ACTION_DOWN);
    }
    w.input->update();
    w.services.time->frameTime = dt;
    h.update();
    EXPECT_EQ(c.horizontal ? h.vx : h.vy, -c.arrival * 0.65f);
    EXPECT_EQ(actors::channelsThatPlayed(h.bounceSound), c.heard ? 1 : 0);
  }
}

TEST(HeroBounce, AWallHitAtFullSpeedFromAcrossTheRoom) {
  World w;
  w.load(kRoom);
  w.hold(ACTION_RIGHT);
  int frames = 0;
  while (w.hero().vx >= 0.0f && frames < 300) {
    w.frame();
    ++frames;
  }
  EXPECT_NEAR(w.hero().vx, -260.0f, 1e-3f);
  EXPECT_EQ(actors::channelsThatPlayed(w.hero().bounceSound), 1);
  // The box stopped short of the wall at x = 928.
  EXPECT_LE(w.hero().x + w.hero().box.right, 928.0f);
}

// Hero at (64, 64); the tests put enemies to its right and below, so the
// hero is updated before they creep.
const char* const kArena =
    "==========\n"
    "=        =\n"
    "= @      =\n"
    "=        =\n"
    "=        =\n"
    "=        =\n"
    "=        =\n"
    "==========\n";

TEST(HeroAttack, ReachIsManhattanDistanceBelowSixtyFour) {
  struct Case {
    float dx, dy;
    bool inReach;
  };
  const Case cases[] = {
      {64.0f, 0.0f, false}, {0.0f, 64.0f, false}, {32.0f, 32.0f, false},
      {63.0f, 0.0f, true},  {31.0f, 32.0f, true}, {0.0f, 63.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx=" << c.dx << " dy=" << c.dy);
    World w;
    Map& m = w.load(kArena);
    Hero& h = w.hero();
    Enemy1& e = Map::spawn<Enemy1>(h.x + c.dx, h.y + c.dy);
    (void)m;
    w.hold(ACTION_FIRE);
    w.frame();
    EXPECT_EQ(e.state, c.inReach ? Enemy1::State::TAGGED : Enemy1::State::HAPPY);
    EXPECT_FLOAT_EQ(h.energy, c.inReach ? 500.0f - 50.0f * World::kDt : 500.0f);
  }
}

TEST(HeroAttack, TwoEnemiesInReachCostOneHundredPerSecondAndBothAreTagged) {
  World w;
  w.load(kArena);
  Hero& h = w.hero();
  Enemy1& right = Map::spawn<Enemy1>(h.x + 32.0f, h.y);
  Enemy1& below = Map::spawn<Enemy1>(h.x, h.y + 32.0f);
  Map::spawn<Enemy1>(h.x + 96.0f, h.y + 96.0f);  // out of reach: free
  w.hold(ACTION_FIRE);
  w.frames(10);  // 0.16 s: the creeping enemies do not touch the hero yet
  EXPECT_NEAR(h.energy, 500.0f - 100.0f * 0.16f, 1e-3f);
  EXPECT_NEAR(right.tagLevel, 50.0f * 0.16f, 1e-4f);
  EXPECT_NEAR(below.tagLevel, 50.0f * 0.16f, 1e-4f);
  EXPECT_EQ(right.state, Enemy1::State::TAGGED);
  EXPECT_EQ(below.state, Enemy1::State::TAGGED);
  EXPECT_EQ(w.enemy(2).tagLevel, 0.0f);
}

TEST(HeroAttack, FireWithNobodyInReachCostsNothingAndTheSoundPlaysOncePerPress) {
  World w;
  w.load(kArena);
  Hero& h = w.hero();
  ASSERT_NE(h.attackSound, nullptr) << "hero_attack_a.ogg must ship";
  w.hold(ACTION_FIRE);
  w.frames(20);
  EXPECT_EQ(h.energy, 500.0f);
  EXPECT_TRUE(h.attacking);
  EXPECT_EQ(actors::channelsThatPlayed(h.attackSound), 1);
  w.hold(ACTION_FIRE, false);
  w.frame();
  EXPECT_FALSE(h.attacking);
  w.hold(ACTION_FIRE);
  w.frames(5);
  EXPECT_EQ(actors::channelsThatPlayed(h.attackSound), 2);
}

TEST(HeroContact, EachTouchingEnemyOrParticleCostsTwentyPerSecondWithItsHitSound) {
  World w;
  w.load(kArena);
  Hero& h = w.hero();
  ASSERT_NE(h.hitSound, nullptr) << "hero_hit_a.ogg must ship";
  // Standing particles over the hero, an enemy over it too.
  for (int i = 0; i < 3; ++i) Map::spawn<Particle>(h.x + 8.0f, h.y + 8.0f, 0.0f, 0.0f);
  Map::spawn<Enemy1>(h.x + 4.0f, h.y + 4.0f);
  w.frame();
  EXPECT_NEAR(h.energy, 500.0f - 4.0f * 20.0f * World::kDt, 1e-4f);
  EXPECT_EQ(actors::channelsThatPlayed(h.hitSound), 4);
}

TEST(HeroContact, AFragmentGivesTwentyFiveButNeverAboveTheMaximum) {
  struct Case {
    float before, after;
  };
  const Case cases[] = {{490.0f, 500.0f}, {400.0f, 425.0f}, {500.0f, 500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    World w;
    w.load(kArena);
    Hero& h = w.hero();
    h.energy = c.before;
    Map::spawn<Powerup>(h.x + 4.0f, h.y + 4.0f, GameObject::Type::POWERUP, "energy_fragment.png");
    w.frame();
    EXPECT_EQ(h.energy, c.after);
    EXPECT_TRUE(w.all<Powerup>().empty()) << "taken in the same frame";
    w.frame();
    EXPECT_EQ(h.energy, c.after) << "taken once";
  }
}

TEST(HeroEnergy, RunningOutGivesZeroGameOverOnceAndNoMoreControl) {
  World w;
  w.load(kArena);
  Hero& h = w.hero();
  h.energy = 5.0f;
  // 20 standing particles over the hero: 20 x 20 x 0.016 = 6.4 in one frame.
  for (int i = 0; i < 20; ++i) Map::spawn<Particle>(h.x + 8.0f, h.y + 8.0f, 0.0f, 0.0f);
  Enemy1& e = Map::spawn<Enemy1>(h.x + 40.0f, h.y);  // in reach of the attack
  std::string out = captureStdout([&] { w.frame(); });
  EXPECT_EQ(h.energy, 0.0f);
  EXPECT_FALSE(h.has(GameObject::COLLIDES));
  EXPECT_FALSE(h.has(GameObject::COLLIDABLE));
  EXPECT_EQ(actors::countLines(out, "add message text=Game Over!\n"), 1);

  // No further loss, no attack, no steering; more contact says nothing.
  w.hold(ACTION_FIRE);
  w.hold(ACTION_RIGHT);
  out = captureStdout([&] { w.frames(30); });
  EXPECT_EQ(h.energy, 0.0f);
  EXPECT_EQ(e.tagLevel, 0.0f);
  EXPECT_EQ(h.vx, 0.0f);
  EXPECT_FALSE(h.attacking);
  EXPECT_EQ(actors::countLines(out, "Game Over!"), 0);
}

TEST(HeroEnergy, OutOfEnergyTheHeroStillBrakesAndBounces) {
  World w;
  w.load(kRoom);
  Hero& h = w.hero();
  w.hold(ACTION_RIGHT);
  w.frames(45);
  ASSERT_EQ(h.vx, 400.0f);
  captureStdout([&] { h.loseEnergy(1000.0f); });
  ASSERT_EQ(h.energy, 0.0f);
  w.frame();  // the key is still held, but the hero brakes
  EXPECT_NEAR(h.vx, 400.0f - 9.6f, 1e-3f);
  // Push it at the wall at full speed: it still bounces.
  h.moveTo(928.0f - 28.0f - 0.1f, h.y);
  h.vx = 400.0f;
  w.frame();
  EXPECT_NEAR(h.vx, -(400.0f - 9.6f) * 0.65f, 1e-3f);
}

// The hero's own pass gathers what touches it before the first contact: a
// fatal hit and a fragment in the same frame must not bring it back.
TEST(HeroEnergy, AFragmentTouchedInTheFatalFrameDoesNotRevive) {
  World w;
  w.load(kArena);
  Hero& h = w.hero();
  h.energy = 0.1f;
  Map::spawn<Enemy1>(h.x - 8.0f, h.y);  // earlier column: found first
  Map::spawn<Powerup>(h.x + 8.0f, h.y + 8.0f, GameObject::Type::POWERUP, "energy_fragment.png");
  captureStdout([&] { w.frame(); });
  EXPECT_EQ(h.energy, 0.0f);
  w.hold(ACTION_RIGHT);
  w.frames(5);
  EXPECT_EQ(h.vx, 0.0f);
}

// In the frame the energy runs out, the rest of what touches the hero was
// gathered in its own turn before the fatal contact: every enemy among it is
// still heard, once each; a fragment among it is used up (its sound plays)
// but gives nothing, since a hero out of energy has lost its contacts. A
// particle finds the hero in the particle's own turn, later in the pass,
// when the hero is no longer to be found: it is not heard.
TEST(HeroEnergy, EveryContactOfTheFatalFrameIsHeardAndAFragmentGivesNothing) {
  World w;
  w.load(kArena);
  Hero& h = w.hero();
  h.energy = 0.1f;  // the first contact (0.32) is fatal
  // The hero's turn finds the two enemies in the column left of its own,
  // then the fragment in its own column.
  Map::spawn<Enemy1>(h.x - 8.0f, h.y);
  Map::spawn<Enemy1>(h.x - 4.0f, h.y);
  Map::spawn<Particle>(h.x + 8.0f, h.y + 8.0f, 0.0f, 0.0f);
  Powerup& fragment = Map::spawn<Powerup>(h.x + 8.0f, h.y + 8.0f, GameObject::Type::POWERUP, "energy_fragment.png");
  Mix_Chunk* const takenSound = fragment.takenSound;
  ASSERT_NE(takenSound, nullptr);
  const std::string out = captureStdout([&] { w.frame(); });
  EXPECT_EQ(h.energy, 0.0f);
  EXPECT_EQ(actors::channelsThatPlayed(h.hitSound), 2) << "both enemies";
  EXPECT_TRUE(w.all<Powerup>().empty()) << "the fragment is used up";
  EXPECT_EQ(actors::channelsThatPlayed(takenSound), 1);
  EXPECT_EQ(actors::countLines(out, "add message text=Game Over!\n"), 1);
  // Nothing touches the hero any more: no further sound, no energy back.
  w.frames(5);
  EXPECT_EQ(h.energy, 0.0f);
  EXPECT_EQ(actors::channelsThatPlayed(h.hitSound), 2);
}

TEST(HeroLifecycle, TheNewestHeroIsTheInstanceAndTheViewTargetUntilItsLevelGoes) {
  World w;
  w.load(kArena);
  Hero* first = Hero::instance;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(View::instance->target, first);
  EXPECT_EQ(first->box.left, 4.0f);
  EXPECT_EQ(first->box.top, 4.0f);
  EXPECT_EQ(first->box.right, static_cast<float>(first->imageWidth()) - 4.0f);
  EXPECT_EQ(first->box.bottom, static_cast<float>(first->imageHeight()) - 4.0f);
  EXPECT_EQ(first->type, GameObject::Type::HERO);
  EXPECT_EQ(first->drawPriority, GameObject::DrawPriority::HERO);

  // The next level's hero takes over while the old level still exists; the
  // old one going does not clear the new one.
  w.load(kRoom);
  ASSERT_NE(Hero::instance, nullptr);
  EXPECT_NE(Hero::instance, first);
  EXPECT_EQ(View::instance->target, Hero::instance);

  // A level without a hero leaves neither pointer dangling.
  w.load("=====\n=   =\n=====\n");
  EXPECT_EQ(Hero::instance, nullptr);
  EXPECT_EQ(View::instance->target, nullptr);
  w.frames(3);
}

TEST(HeroLifecycle, AMissingImageGivesTheDefaultBoxInsetAndNoCrash) {
  actors::DataWithout data({"redball.png"});
  World w({data.str(), false});
  w.load(kArena);
  Hero& h = w.hero();
  EXPECT_EQ(h.texture, nullptr);
  EXPECT_EQ(h.box.left, 4.0f);
  EXPECT_EQ(h.box.top, 4.0f);
  EXPECT_EQ(h.box.right, 28.0f);
  EXPECT_EQ(h.box.bottom, 28.0f);
  w.hold(ACTION_RIGHT);
  w.hold(ACTION_FIRE);
  w.frames(30);
  View::instance->draw();
  EXPECT_GT(h.vx, 0.0f);
}

}  // namespace

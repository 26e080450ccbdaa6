// The shipped levels: every file follows the level rules, and each one can be
// cleared. An autopilot plays each level through the input manager's key
// table, the real registry pass, the view and the game controller's frame, at
// a fixed frame time with a seeded generator, until "Well done!" rises.
#include "actors_world.h"
#include "autopilot.h"

#include "view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using actors::Autopilot;
using actors::World;
using State = Enemy1::State;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> shippedLevels() {
  MapList list(sourceDataDir());
  return list.getMaps();
}

TEST(ShippedLevels, AtLeastEightInOrderOfPlay) {
  const std::vector<std::string> names = shippedLevels();
  ASSERT_GE(names.size(), 8u);
  // map1.txt ... map9.txt, then letters: the list order is the order of play.
  const std::string order = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(names[i].size(), 8u);
    EXPECT_EQ(names[i].substr(0, 3), "map");
    EXPECT_EQ(names[i].substr(4), ".txt");
    EXPECT_EQ(names[i][3], order[i]) << "no gaps in the numbering";
  }
}

TEST(ShippedLevels, EachIsClosedByWallsHasOneHeroAndOnlyLevelCharacters) {
  for (const std::string& name : shippedLevels()) {
    SCOPED_TRACE(name);
    const std::string text = readFile(sourceDataDir() + "/" + name);
    ASSERT_EQ(text.find('\r'), std::string::npos) << "plain line feeds";
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_GE(lines.size(), 3u);
    const size_t width = lines[0].size();
    ASSERT_GE(width, 3u);
    int heroes = 0;
    int enemies = 0;
    for (size_t r = 0; r < lines.size(); ++r) {
      const std::string& line = lines[r];
      ASSERT_EQ(line.size(), width) << "row " << r << " is as wide as the first";
      EXPECT_EQ(line.front(), '=') << "row " << r;
      EXPECT_EQ(line.back(), '=') << "row " << r;
      for (size_t c = 0; c < width; ++c) {
        const char ch = line[c];
        EXPECT_NE(std::string("=x@ ").find(ch), std::string::npos) << "row " << r << " col " << c;
        if (r == 0 || r + 1 == lines.size()) {
          EXPECT_EQ(ch, '=') << "row " << r << " col " << c;
        }
        heroes += ch == '@';
        enemies += ch == 'x';
      }
    }
    EXPECT_EQ(heroes, 1);
    EXPECT_GE(enemies, 2);

    // The game's own loader agrees.
    World w;
    enemyCount = 0;
    Map map(name, sourceDataDir());
    EXPECT_EQ(map.width, static_cast<int32_t>(width));
    EXPECT_EQ(map.height, static_cast<int32_t>(lines.size()));
    EXPECT_EQ(w.all<Hero>().size(), 1u);
    EXPECT_EQ(enemyCount, enemies);
  }
}

TEST(ShippedLevels, TheMazeIsLargerThanTheWindowBothWays) {
  World w;
  Map map("map5.txt", sourceDataDir());
  EXPECT_GT(map.width, 20);
  EXPECT_GT(map.height, 15);
}

// ---------------------------------------------------------------------------
// Playthroughs by the autopilot (autopilot.h).

struct Playthrough {
  bool wellDone = false;
  bool gameOver = false;
  float seconds = 0.0f;
  float energyLeft = 0.0f;
  int chained = 0;  // "Enemy1 hit by particle."
  float maxViewX = 0.0f;
  float maxViewY = 0.0f;
};

// Plays one shipped level through the game controller's frame.
Playthrough play(const std::string& name, bool takeFragments, float limitSeconds = 240.0f) {
  World w({sourceDataDir(), true});
  w.game->startLevel(name);
  Autopilot pilot(w, takeFragments);
  Playthrough run;
  std::string out;
  const int frames = static_cast<int>(limitSeconds / World::kDt);
  const bool trace = std::getenv("QB_AUTOPILOT_TRACE") != nullptr;  // a line every 0.24 s
  for (int i = 0; i < frames && !run.wellDone && !run.gameOver; ++i) {
    pilot.steer();
    out = captureStdout([&] {
      w.services.fakeClock.now += World::kFrameMs;
      w.input->update();
      w.game->playFrame();
    });
    run.wellDone = out.find("add message text=Well done!\n") != std::string::npos;
    run.gameOver = out.find("add message text=Game Over!\n") != std::string::npos;
    run.chained += actors::countLines(out, "Enemy1 hit by particle.\n");
    run.maxViewX = std::max(run.maxViewX, View::instance->x);
    run.maxViewY = std::max(run.maxViewY, View::instance->y);
    run.seconds = static_cast<float>(i + 1) * World::kDt;
    if (trace && i % 15 == 0 && Hero::instance != nullptr) {
      const Hero& h = *Hero::instance;
      int happy = 0, tagged = 0, shaking = 0;
      for (Enemy1* e : w.all<Enemy1>()) {
        happy += e->state == State::HAPPY;
        tagged += e->state == State::TAGGED;
        shaking += e->state == State::EXPLODING;
      }
      std::fprintf(stderr, "%6.2f hero (%6.1f,%6.1f) v (%6.1f,%6.1f) e %5.1f fire %d | %d/%d/%d particles %zu fragments %zu\n",
                   static_cast<double>(run.seconds), static_cast<double>(h.x), static_cast<double>(h.y),
                   static_cast<double>(h.vx), static_cast<double>(h.vy), static_cast<double>(h.energy),
                   w.keys[SDLK_SPACE], happy, tagged, shaking, w.all<Particle>().size(), w.all<Powerup>().size());
    }
  }
  run.energyLeft = Hero::instance != nullptr ? Hero::instance->energy : 0.0f;
  std::printf("%s: %s after %.1f s, energy %.0f, %d set off by particles\n", name.c_str(),
              run.wellDone ? "Well done!" : (run.gameOver ? "Game Over!" : "unfinished"),
              static_cast<double>(run.seconds), static_cast<double>(run.energyLeft), run.chained);
  return run;
}

class EveryLevel : public testing::TestWithParam<std::string> {};

TEST_P(EveryLevel, CanBeCleared) {
  const Playthrough run = play(GetParam(), true);
  EXPECT_TRUE(run.wellDone);
  EXPECT_FALSE(run.gameOver);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, testing::ValuesIn(shippedLevels()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.size() - 4);
                         });

TEST(LevelDesign, TheSecondLevelIsClearedThroughAChain) {
  const Playthrough run = play("map2.txt", true);
  EXPECT_TRUE(run.wellDone);
  EXPECT_GE(run.chained, 1);
}

// The second level's crowd behind the wall gathers over the hero and can be
// tagged in passing, but holding the attack on it costs more energy than the
// hero has: it has to be set off by its neighbour's burst.
TEST(LevelDesign, TheSecondLevelsCrowdCannotBeAttackedDirectly) {
  World w({sourceDataDir(), true});
  w.game->startLevel("map2.txt");
  const int enemies = enemyCount;
  Hero& h = w.hero();
  h.moveTo(448.0f, 220.5f);  // against the pen's wall, under the crowd
  std::string out = captureStdout([&] { w.frames(700); });  // it gathers over the hero
  int overHead = 0;
  for (Enemy1* e : w.all<Enemy1>()) overHead += std::fabs(e->x - h.x) + std::fabs(e->y - h.y) < 64.0f;
  ASSERT_GE(overHead, 10);
  w.hold(ACTION_FIRE);
  out = captureStdout([&] { w.frames(90); });
  EXPECT_NE(out.find("add message text=Game Over!"), std::string::npos);
  EXPECT_EQ(enemyCount, enemies) << "nothing went off";
}

TEST(LevelDesign, TheThirdLevelRewardsALongChain) {
  const Playthrough run = play("map3.txt", true);
  EXPECT_TRUE(run.wellDone);
  EXPECT_GE(run.chained, 8);
}

TEST(LevelDesign, TheMazeScrollsBothWays) {
  const Playthrough run = play("map5.txt", true);
  EXPECT_TRUE(run.wellDone);
  EXPECT_GT(run.maxViewX, 0.0f);
  EXPECT_GT(run.maxViewY, 0.0f);
}

TEST(LevelDesign, TheCrowdNeedsTheFragments) {
  const Playthrough without = play("map8.txt", false);
  EXPECT_TRUE(without.gameOver);
  EXPECT_FALSE(without.wellDone);
  const Playthrough with = play("map8.txt", true);
  EXPECT_TRUE(with.wellDone);
  EXPECT_FALSE(with.gameOver);
}

}  // namespace

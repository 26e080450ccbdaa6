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
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using actors::World;
using State = Enemy1::State;

namespace {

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
    const std::string text = slurp(sourceDataDir() + "/" + name);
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

// The pilots are the two modes of the autopilot (tests/support/autopilot.h).
using pilot::Mode;

// Stacked enemies (the enemies never block each other) that stay together:
// a pile too big to attack can make a level unwinnable.
class PileWatch {
 public:
  void look(const World& w, float t) {
    std::vector<const Enemy1*> live;
    for (Enemy1* e : w.all<Enemy1>()) {
      if (e->state != State::EXPLODING) live.push_back(e);
    }
    std::vector<Pile> now;
    std::vector<char> taken(live.size(), 0);
    for (size_t i = 0; i < live.size(); ++i) {
      if (taken[i]) continue;
      Pile p;
      p.members.push_back(live[i]);
      taken[i] = 1;
      for (size_t k = 0; k < p.members.size(); ++k) {
        for (size_t j = 0; j < live.size(); ++j) {
          if (!taken[j] && std::fabs(live[j]->x - p.members[k]->x) < kTouching &&
              std::fabs(live[j]->y - p.members[k]->y) < kTouching) {
            taken[j] = 1;
            p.members.push_back(live[j]);
          }
        }
      }
      largest = std::max(largest, p.members.size());
      if (p.members.size() <= kFew) continue;
      p.since = t;
      for (const Pile& old : piles_) {
        size_t common = 0;
        for (const Enemy1* e : p.members) common += std::count(old.members.begin(), old.members.end(), e);
        if (common > kFew) p.since = std::min(p.since, old.since);
      }
      longest = std::max(longest, t - p.since);
      now.push_back(std::move(p));
    }
    piles_ = std::move(now);
  }
  size_t largest = 0;   // enemies in the biggest pile seen
  float longest = 0.0f;  // s the longest-lived pile of more than a few stayed
  static constexpr size_t kFew = 4;
  static constexpr float kTouching = 8.0f;  // px apart on both axes: one pile

 private:
  struct Pile {
    std::vector<const Enemy1*> members;
    float since = 0.0f;
  };
  std::vector<Pile> piles_;
};

struct Playthrough {
  bool wellDone = false;
  bool gameOver = false;
  float seconds = 0.0f;
  float energyLeft = 0.0f;
  int chained = 0;  // "Enemy1 hit by particle."
  float maxViewX = 0.0f;
  float maxViewY = 0.0f;
  size_t largestPile = 0;
  float longestPile = 0.0f;  // s
};

// Plays one shipped level through the game controller's frame.
Playthrough play(const std::string& name, Mode mode, uint32_t seed, bool takeFragments = true,
                 float limitSeconds = 240.0f) {
  World w({sourceDataDir(), true});
  w.game->startLevel(name);
  Rng::seed(seed);
  pilot::Autopilot player(w, mode, seed);
  PileWatch piles;
  Playthrough run;
  std::string out;
  const int frames = static_cast<int>(limitSeconds / World::kDt);
  const bool trace = std::getenv("QB_AUTOPILOT_TRACE") != nullptr;  // a line every 0.24 s
  for (int i = 0; i < frames && !run.wellDone && !run.gameOver; ++i) {
    const float t = static_cast<float>(i) * World::kDt;
    if (!takeFragments) {
      for (Powerup* p : w.all<Powerup>()) p->kill();  // this player never touches them
    }
    player.steer();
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
    run.seconds = t + World::kDt;
    if (i % 8 == 0) piles.look(w, run.seconds);
    if (trace && i % (std::getenv("QB_TRACE_EVERY") ? std::atoi(std::getenv("QB_TRACE_EVERY")) : 15) == 0 && Hero::instance != nullptr) {
      const Hero& h = *Hero::instance;
      int happy = 0, tagged = 0, shaking = 0;
      for (Enemy1* e : w.all<Enemy1>()) {
        happy += e->state == State::HAPPY;
        tagged += e->state == State::TAGGED;
        shaking += e->state == State::EXPLODING;
      }
      std::fprintf(stderr, "%6.2f hero (%6.1f,%6.1f) v (%6.1f,%6.1f) e %5.1f fire %d keys %d%d%d%d | %d/%d/%d particles %zu fragments %zu\n",
                   static_cast<double>(run.seconds), static_cast<double>(h.x), static_cast<double>(h.y),
                   static_cast<double>(h.vx), static_cast<double>(h.vy), static_cast<double>(h.energy),
                   w.keys[SDLK_SPACE], w.keys[SDLK_LEFT], w.keys[SDLK_RIGHT], w.keys[SDLK_UP], w.keys[SDLK_DOWN], happy, tagged, shaking, w.all<Particle>().size(), w.all<Powerup>().size());
    }
  }
  run.energyLeft = Hero::instance != nullptr ? Hero::instance->energy : 0.0f;
  run.largestPile = piles.largest;
  run.longestPile = piles.longest;
  return run;
}

// ---------------------------------------------------------------------------
// Every level, played by both pilots over seeds: the perfect pilot clears it
// every time, the human one at least every other time, and no pile of more
// than a few enemies stays together for 10 s. The columns are what each
// level is built to show.

struct LevelCase {
  std::string name;
  int minChained;        // the perfect pilot sets off at least this many by particles
  bool scrollsBothWays;  // larger than the window, and the view moves right and down
  bool needsFragments;   // without them the human pilot mostly runs out of energy
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

// In the order of play: a first room, a neighbour's burst, a long chain, a
// ring, scrolling, a hall with pillars, an arena of two rings, and a room
// of twelve that needs the fragments.
const std::vector<LevelCase>& levelTable() {
  static const std::vector<LevelCase> table = {
      {"map1.txt", 0, false, false}, {"map2.txt", 2, false, false}, {"map3.txt", 5, false, false},
      {"map4.txt", 4, false, false}, {"map5.txt", 0, true, false},  {"map6.txt", 3, true, false},
      {"map7.txt", 4, true, false},  {"map8.txt", 4, false, true},
  };
  return table;
}

TEST(ShippedLevels, TheTableBelowHasARowForEachLevel) {
  std::vector<std::string> names;
  for (const LevelCase& c : levelTable()) names.push_back(c.name);
  EXPECT_EQ(names, shippedLevels());
}

TEST(ShippedLevels, TheScrollingOnesAreLargerThanTheWindowBothWays) {
  for (const LevelCase& c : levelTable()) {
    SCOPED_TRACE(c.name);
    World w;
    Map map(c.name, sourceDataDir());
    EXPECT_EQ(c.scrollsBothWays, map.width > 20 && map.height > 15);
  }
}

// Seeds per level and pilot: a few in every test run. By hand, for the
// full table: QB_LEVEL_SEEDS=20 (tests/manual/level_table.sh); QB_LEVEL_FIRST_SEED
// moves the range (with QB_LEVEL_SEEDS=1, a single seed to look into).
uint32_t envCount(const char* name, uint32_t fallback) {
  const char* env = std::getenv(name);
  return env != nullptr && std::atoi(env) > 0 ? static_cast<uint32_t>(std::atoi(env)) : fallback;
}
uint32_t seedCount() { return envCount("QB_LEVEL_SEEDS", 6u); }
uint32_t perfectSeedCount() { return envCount("QB_LEVEL_SEEDS", 2u); }
uint32_t firstSeed() { return envCount("QB_LEVEL_FIRST_SEED", 1u); }

float median(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5f * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

struct Row {
  int runs = 0, cleared = 0;
  std::vector<float> seconds, energy;  // of the cleared runs
  size_t largestPile = 0;
  float longestPile = 0.0f;
};

Row playSeeds(const LevelCase& level, Mode mode, uint32_t seeds) {
  Row row;
  for (uint32_t seed = firstSeed(); seed < firstSeed() + seeds; ++seed) {
    const Playthrough run = play(level.name, mode, seed);
    std::printf("%s %s seed %u: %s after %.1f s, energy %.0f, %d set off by particles, largest pile %zu, "
                "longest-lived pile of more than a few %.1f s\n",
                level.name.c_str(), mode == Mode::PERFECT ? "perfect" : "human", seed,
                run.wellDone ? "Well done!" : (run.gameOver ? "Game Over!" : "unfinished"),
                static_cast<double>(run.seconds), static_cast<double>(run.energyLeft), run.chained, run.largestPile,
                static_cast<double>(run.longestPile));
    SCOPED_TRACE(level.name + (mode == Mode::PERFECT ? " perfect" : " human") + " seed " + std::to_string(seed));
    ++row.runs;
    if (run.wellDone) {
      ++row.cleared;
      row.seconds.push_back(run.seconds);
      row.energy.push_back(run.energyLeft);
    }
    row.largestPile = std::max(row.largestPile, run.largestPile);
    row.longestPile = std::max(row.longestPile, run.longestPile);
    EXPECT_LT(run.longestPile, 10.0f) << "a pile of " << run.largestPile << " stayed together";
    if (mode == Mode::PERFECT) {
      EXPECT_TRUE(run.wellDone) << run.seconds << " s, energy " << run.energyLeft;
      EXPECT_GE(run.chained, level.minChained);
      if (level.scrollsBothWays) {
        EXPECT_GT(run.maxViewX, 0.0f);
        EXPECT_GT(run.maxViewY, 0.0f);
      }
    }
  }
  std::printf("| %s | %s | %d/%d | %.1f s | %.0f | %zu |\n", level.name.c_str(),
              mode == Mode::PERFECT ? "perfect" : "human", row.cleared, row.runs,
              static_cast<double>(median(row.seconds)), static_cast<double>(median(row.energy)), row.largestPile);
  return row;
}

class EveryLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(EveryLevel, ThePerfectPilotClearsItInEverySeed) {
  playSeeds(GetParam(), Mode::PERFECT, perfectSeedCount());
}

TEST_P(EveryLevel, TheHumanPilotClearsItInHalfTheSeeds) {
  const Row row = playSeeds(GetParam(), Mode::HUMAN, seedCount());
  EXPECT_GE(2 * row.cleared, row.runs);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, testing::ValuesIn(levelTable()),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           return info.param.name.substr(0, info.param.name.size() - 4);
                         });

// Where the fragments are needed, a player that leaves them mostly runs
// out of energy: the human pilot that never touches them clears the level
// in at most half as many seeds as when it takes them. The perfect pilot is
// not the measure here: it sees every enemy at once and sets a whole crowd
// off with one hold, and every layout loose enough for a player who sees
// only the screen let it through without a fragment.
TEST(FragmentLevels, WithoutTheFragmentsTheHumanPilotMostlyRunsOutOfEnergy) {
  for (const LevelCase& level : levelTable()) {
    if (!level.needsFragments) continue;
    int with = 0, without = 0;
    for (uint32_t seed = firstSeed(); seed < firstSeed() + seedCount(); ++seed) {
      with += play(level.name, Mode::HUMAN, seed).wellDone ? 1 : 0;
      const Playthrough run = play(level.name, Mode::HUMAN, seed, false);
      std::printf("%s human seed %u without the fragments: %s after %.1f s, energy %.0f\n", level.name.c_str(), seed,
                  run.wellDone ? "Well done!" : (run.gameOver ? "Game Over!" : "unfinished"),
                  static_cast<double>(run.seconds), static_cast<double>(run.energyLeft));
      without += run.wellDone ? 1 : 0;
    }
    EXPECT_GT(with, 0) << level.name;
    EXPECT_LE(2 * without, with) << level.name << ": cleared in " << with << " seeds with the fragments, "
                                 << without << " without";
  }
}

}  // namespace

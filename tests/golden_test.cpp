// The golden per-frame trace: the autopilot's perfect mode plays every shipped
// level, and a scripted crowd bursts in a chain, at a fixed 16 ms frame with
// fixed seeds (the game's generator and the C library's rand). After each
// frame the state of play (hashState) and what the frame printed are hashed,
// and the two hashes are compared with tests/golden/<case>.hashes, one line
// per frame.
// A difference names the first frame that differs.
//
// The trace changes only when behaviour does. When a change is meant to
// alter play (a level edited, a rule changed), re-record and commit the new
// files:
//   QB_GOLDEN_UPDATE=1 ctest --test-dir build -R Golden
// (or QB_GOLDEN_UPDATE=1 build/tests/golden_test --gtest_filter='*map3*').
// To see what differs, QB_GOLDEN_DUMP=<frame> lists every filed object after
// that frame on stderr; diff the lists of two builds.
#include "actors_world.h"
#include "autopilot.h"
#include "rng.h"
#include "statehash.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using actors::World;

namespace {

// Long levels are cut here, so the suite stays quick under the sanitizers.
constexpr int kMaxFrames = 3000;
// Frames played on after "Well done!" or "Game Over!": the last sparks fly out.
constexpr int kAfterEnd = 90;

struct FrameHash {
  uint64_t state = 0;
  uint64_t console = 0;
  bool operator==(const FrameHash&) const = default;
};

std::string goldenPath(const std::string& name) {
  return std::string(QB_SOURCE_DIR) + "/tests/golden/" + name + ".hashes";
}

void dumpState(int frame) {
  const char* want = std::getenv("QB_GOLDEN_DUMP");
  if (want == nullptr || std::atoi(want) != frame || Map::instance == nullptr) return;
  const Map& map = *Map::instance;
  for (size_t r = 0; r < map.tiles.size(); ++r) {
    for (size_t c = 0; c < map.tiles[r].size(); ++c) {
      map.tiles[r][c].forEach([&](GameObject* o) {
        const auto* u = dynamic_cast<const UpdatedGameObject*>(o);
        const std::string image = o->texture != nullptr ? std::string(TextureManager::instance->nameOf(o->texture)) : "-";
        std::fprintf(stderr, "tile %zu,%zu %s x=%a y=%a flags=%d %s v=%a,%a\n", r, c, o->className(),
                     static_cast<double>(o->x), static_cast<double>(o->y), static_cast<int>(o->flags), image.c_str(),
                     static_cast<double>(u != nullptr ? u->vx : 0.0f), static_cast<double>(u != nullptr ? u->vy : 0.0f));
        return 0;
      });
    }
  }
}

uint64_t hashText(const std::string& text) {
  StateHasher h;
  h.str(text);
  return h.value();
}

bool updating() {
  const char* v = std::getenv("QB_GOLDEN_UPDATE");
  return v != nullptr && std::string(v) == "1";
}

std::vector<FrameHash> readGolden(const std::string& path, bool& found) {
  std::vector<FrameHash> frames;
  std::ifstream in(path);
  found = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    FrameHash f;
    int frame = 0;
    if (std::sscanf(line.c_str(), "%d %" SCNx64 " %" SCNx64, &frame, &f.state, &f.console) == 3) frames.push_back(f);
  }
  return frames;
}

void writeGolden(const std::string& path, const std::string& name, const std::vector<FrameHash>& frames) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr) << path;
  std::fprintf(out, "# %s: frame, state hash, console hash (QB_GOLDEN_UPDATE=1 re-records)\n", name.c_str());
  for (size_t i = 0; i < frames.size(); ++i) {
    std::fprintf(out, "%zu %016" PRIx64 " %016" PRIx64 "\n", i, frames[i].state, frames[i].console);
  }
  std::fclose(out);
}

// Compares with the recorded trace, or records it.
void checkTrace(const std::string& name, const std::vector<FrameHash>& frames) {
  const std::string path = goldenPath(name);
  if (updating()) {
    writeGolden(path, name, frames);
    std::printf("recorded %zu frames to %s\n", frames.size(), path.c_str());
    return;
  }
  bool found = false;
  const std::vector<FrameHash> golden = readGolden(path, found);
  ASSERT_TRUE(found) << "no trace at " << path << "; record one with QB_GOLDEN_UPDATE=1";
  const size_t n = std::min(golden.size(), frames.size());
  for (size_t i = 0; i < n; ++i) {
    if (golden[i] == frames[i]) continue;
    ADD_FAILURE() << name << ": frame " << i << " is the first that differs ("
                  << (golden[i].state != frames[i].state ? "state" : "")
                  << (golden[i].state != frames[i].state && golden[i].console != frames[i].console ? " and " : "")
                  << (golden[i].console != frames[i].console ? "console output" : "") << ")";
    return;
  }
  EXPECT_EQ(frames.size(), golden.size()) << name << ": the run is as long as the recorded one";
}

struct Trace {
  std::vector<FrameHash> frames;
  int chained = 0;        // "Enemy1 hit by particle."
  size_t mostParticles = 0;
  bool wellDone = false;
};

// Plays frames until the end (plus kAfterEnd) or kMaxFrames; before each
// frame `steer` may set keys or poke the world.
Trace playTrace(World& w, const std::function<void(int)>& steer) {
  Trace run;
  int endsAt = -1;
  for (int i = 0; i < kMaxFrames && (endsAt < 0 || i < endsAt); ++i) {
    steer(i);
    const std::string out = captureStdout([&] {
      w.services.fakeClock.now += World::kFrameMs;
      w.input->update();
      w.game->playFrame();
    });
    dumpState(i);
    run.frames.push_back({hashState(), hashText(out)});
    run.chained += actors::countLines(out, "Enemy1 hit by particle.\n");
    run.mostParticles = std::max(run.mostParticles, w.all<Particle>().size());
    const bool done = out.find("add message text=Well done!\n") != std::string::npos;
    run.wellDone = run.wellDone || done;
    if (endsAt < 0 && (done || out.find("add message text=Game Over!\n") != std::string::npos)) {
      endsAt = i + 1 + kAfterEnd;
    }
  }
  return run;
}

std::vector<std::string> shippedLevels() {
  MapList list(sourceDataDir());
  return list.getMaps();
}

class GoldenLevel : public testing::TestWithParam<std::string> {};

TEST_P(GoldenLevel, PlaysFrameForFrameAsRecorded) {
  CRand::seed(1);  // the C library's generator as at program start
  World w({sourceDataDir(), true});
  w.game->startLevel(GetParam());
  pilot::Autopilot autopilot(w, pilot::Mode::PERFECT);
  const Trace run = playTrace(w, [&](int) { autopilot.steer(); });
  const std::string name = GetParam().substr(0, GetParam().size() - 4);
  checkTrace(name, run.frames);
}

INSTANTIATE_TEST_SUITE_P(Shipped, GoldenLevel, testing::ValuesIn(shippedLevels()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.size() - 4);
                         });

// A crowd of twenty presses against the hero's walled pocket until it stands
// on one spot; then every enemy is tagged and one is set off, and the rest
// go off together from its sparks: two thousand particles in one place.
TEST(GoldenCrowd, StackedChainPlaysFrameForFrameAsRecorded) {
  constexpr int kTagFrame = 1450;  // about 23 s: the crowd has converged
  CRand::seed(1);
  World w({sourceDataDir(), true});
  w.load(testLevel("crowd_chain.txt"));
  ASSERT_EQ(enemyCount, 20);
  const Trace run = playTrace(w, [&](int frame) {
    if (frame != kTagFrame) return;
    std::vector<Enemy1*> crowd = w.all<Enemy1>();
    for (Enemy1* e : crowd) e->tag(1.0f);
    crowd.front()->tag(100.0f);
  });
  // The fixture does what it is for: a stacked chain clears the level.
  EXPECT_TRUE(run.wellDone);
  EXPECT_GE(run.chained, 15);
  EXPECT_GE(run.mostParticles, 1500u);
  checkTrace("crowd_chain", run.frames);
}

}  // namespace

// The cost of a frame of play must not grow with the size of the level.
//
// BM_Frame runs one frame (frame clock, registry pass, view, messages, draw) on a
// 20 x 15 level and on a 1000 x 1000 level that holds the same 20 x 15 room
// around the view, with walls scattered over the rest of it. The room has
// walls, six enemies pressing against a walled-in hero and 40 sparks bouncing
// forever, so every frame updates, collides, clips moves and changes tiles.
// The ratio of the two frame times is printed at the end.
//
// BM_Burst spawns 100 real particles, plays them out until they are removed,
// and counts what that allocates. BM_Load1000 loads the 1000 x 1000 level from
// text and reports the grid's memory.
//
// Allocations are counted by a counting operator new: "allocs/frame" is
// every C++ heap allocation made inside the timed frames.
//
// Run: cmake -S . -B build-bench -DQB_BENCH=ON -DQB_TESTS=OFF -DCMAKE_BUILD_TYPE=Release &&
//      cmake --build build-bench -j8 --target bench_world && build-bench/bench_world
// Wall times on a shared machine wander; instruction counts per frame do not:
//   valgrind --tool=callgrind --toggle-collect='GameObjectManager::updateObjects*'
//     --toggle-collect='View::draw*' build-bench/bench_world --benchmark_filter='BM_Frame/20$'
// and divide the collected instructions by the "frames run" it prints.
#include "game.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "gameobjects/particle.h"
#include "gameobjects/updatedgameobject.h"
#include "headless.h"
#include "map.h"
#include "view.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>

// ---------------------------------------------------------------------------
// Counting allocator

#include "countingalloc.h"

namespace {

// ---------------------------------------------------------------------------
// Services, once, headless

struct World : Headless {
  World() : Headless(findDataDir()) {}
  // A frame of play as the game runs it, but with no background: that blit
  // costs the same on every level and would only blur the ratio.
  void frame() {
    ++frames;
    fakeClock.now += 16;
    frame::simulate();
    frame::draw(nullptr);
  }
  uint64_t frames = 0;  // all frames run, for instruction counts per frame under callgrind
};

// Made on first use, from main, after the drivers are pinned.
World& world() {
  static World w;
  return w;
}

// A spark that never dies: bounces off walls, looks for what it touches.
struct Spark : UpdatedGameObject {
  Spark(float x, float y, float vx0, float vy0) : UpdatedGameObject(x, y, "particle_green_16.png") {
    type = Type::PARTICLE;
    flags |= COLLIDES;
    drawPriority = DrawPriority::PARTICLE;
    vx = vx0;
    vy = vy0;
  }
  void update() override {
    bool hx, hy;
    moveAndCollide(hx, hy, SOLID);
    if (hx) vx = -vx;
    if (hy) vy = -vy;
  }
};

// ---------------------------------------------------------------------------
// Levels

const char* const kRoom[15] = {
    "====================",  //
    "=                  =",  //
    "=  x     x     x   =",  //
    "=                  =",  //
    "=       =====      =",  //
    "=       =   =      =",  //
    "=       = @ =      =",  //
    "=       =   =      =",  //
    "=       =====      =",  //
    "=                  =",  //
    "=  x     x     x   =",  //
    "=                  =",  //
    "=                  =",  //
    "=                  =",  //
    "====================",  //
};

constexpr int kBigSize = 1000;
constexpr int kRoomCol = 490;
constexpr int kRoomRow = 490;

std::string smallLevel() {
  std::string text;
  for (const char* line : kRoom) text += std::string(line) + "\n";
  return text;
}

// The room in the middle, a border, and a wall on every 8th tile of every
// 8th row outside the room's surroundings.
std::string bigLevel() {
  std::string text;
  text.reserve(static_cast<size_t>(kBigSize) * (kBigSize + 1));
  for (int r = 0; r < kBigSize; ++r) {
    std::string line(kBigSize, ' ');
    for (int c = 0; c < kBigSize; ++c) {
      const bool border = r == 0 || c == 0 || r == kBigSize - 1 || c == kBigSize - 1;
      const bool near = c >= kRoomCol - 60 && c < kRoomCol + 80 && r >= kRoomRow - 45 && r < kRoomRow + 60;
      if (border || (!near && r % 8 == 0 && c % 8 == 0)) line[static_cast<size_t>(c)] = '=';
    }
    if (r >= kRoomRow && r < kRoomRow + 15) line.replace(kRoomCol, 20, kRoom[r - kRoomRow]);
    text += line + "\n";
  }
  return text;
}

// Loads a level, adds the sparks in its room and parks the view on the room.
std::unique_ptr<Map> loadScene(const std::string& text, int roomCol, int roomRow) {
  enemyCount = 0;
  auto map = std::make_unique<Map>(Map::FromText{}, "bench.txt", text);
  const float ox = 32.0f * static_cast<float>(roomCol);
  const float oy = 32.0f * static_cast<float>(roomRow);
  for (int i = 0; i < 40; ++i) {
    const float x = ox + 40.0f + static_cast<float>((i * 53) % 520);
    const float y = oy + 40.0f + static_cast<float>((i * 29) % 60);
    Map::spawn<Spark>(x, y, static_cast<float>((i * 37) % 300 - 150), static_cast<float>((i * 71) % 300 - 150));
  }
  world().view->setTarget(nullptr);  // the same visible tiles on both levels
  world().view->x = ox;
  world().view->y = oy;
  return map;
}

void BM_Frame(benchmark::State& state) {
  const bool big = state.range(0) == kBigSize;
  std::unique_ptr<Map> map = big ? loadScene(bigLevel(), kRoomCol, kRoomRow) : loadScene(smallLevel(), 0, 0);
  for (int i = 0; i < 300; ++i) world().frame();  // settle: enemies reach the hero's walls
  const uint64_t allocs0 = gAllocs.load();
  for (auto _ : state) world().frame();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(gAllocs.load() - allocs0) / frames;
  state.counters["active"] = static_cast<double>(
      map->getObjects(0, 0, map->width - 1, map->height - 1, GameObject::UPDATED).size());
  state.SetLabel(big ? "1000 x 1000" : "20 x 15");
}
BENCHMARK(BM_Frame)->Arg(20)->Arg(kBigSize)->Unit(benchmark::kMicrosecond);

void BM_Burst(benchmark::State& state) {
  std::unique_ptr<Map> map = loadScene(smallLevel(), 0, 0);
  for (int i = 0; i < 300; ++i) world().frame();
  uint64_t spawnAllocs = 0, playAllocs = 0, playFrames = 0;
  for (auto _ : state) {
    const uint64_t a0 = gAllocs.load();
    for (int i = 0; i < 100; ++i) Map::spawn<Particle>(200.0f + i % 10, 60.0f + i / 10, i * 3.0f - 150.0f, 80.0f);
    const uint64_t a1 = gAllocs.load();
    for (int f = 0; f < 70; ++f) world().frame();  // each lives 1 s
    spawnAllocs += a1 - a0;
    playAllocs += gAllocs.load() - a1;
    playFrames += 70;
  }
  const double bursts = static_cast<double>(state.iterations());
  state.counters["allocs/particle"] = static_cast<double>(spawnAllocs) / (bursts * 100);
  state.counters["allocs/frame"] = static_cast<double>(playAllocs) / static_cast<double>(playFrames);
}
BENCHMARK(BM_Burst)->Unit(benchmark::kMillisecond);

void BM_Load1000(benchmark::State& state) {
  const std::string text = bigLevel();
  double gridBytes = 0, objects = 0, loadBytes = 0, loadAllocs = 0;
  for (auto _ : state) {
    const uint64_t a0 = gAllocs.load(), b0 = gAllocBytes.load();
    auto map = std::make_unique<Map>(Map::FromText{}, "big.txt", text);
    loadAllocs = static_cast<double>(gAllocs.load() - a0);
    loadBytes = static_cast<double>(gAllocBytes.load() - b0);
    state.PauseTiming();
    gridBytes = static_cast<double>(map->tiles.size() * sizeof(std::vector<ObjectList>));
    for (const auto& row : map->tiles) gridBytes += static_cast<double>(row.capacity() * sizeof(ObjectList));
    objects = static_cast<double>(map->getObjects(0, 0, map->width - 1, map->height - 1, -1).size());
    map.reset();
    state.ResumeTiming();
  }
  state.counters["grid_MB"] = gridBytes / (1024.0 * 1024.0);
  state.counters["objects"] = objects;
  state.counters["load_allocs"] = loadAllocs;
  state.counters["load_MB"] = loadBytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_Load1000)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps the two frame times for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the figures go into notes
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // On SDL's dummy drivers: the real ones cost more per flip and vary
  // between machines.
  world();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto small = reporter.times.find("BM_Frame/20");
  const auto big = reporter.times.find("BM_Frame/1000");
  if (small != reporter.times.end() && big != reporter.times.end() && small->second > 0) {
    std::printf("frame time ratio, 1000 x 1000 level / 20 x 15 level: %.3f\n", big->second / small->second);
  }
  std::printf("frames run: %llu\n", static_cast<unsigned long long>(world().frames));
  benchmark::Shutdown();
  return 0;
}

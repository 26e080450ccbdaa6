// What a chain of bursts costs a frame, against the 16 ms frame budget.
//
// The scene: a 20 x 15 room, no hero, one enemy set off in the middle of ten
// tagged neighbours (the enemies stand still without a hero). Its sparks touch all ten within a few frames, so they
// burst together a second later and about 1,000 particles fly at once, all
// in view. Only the frames with at least 900 particles alive are measured;
// when the sparks thin out the scene is built again (untimed).
//
//   BM_ChainPass   the registry's pass (update, collide, remove) per frame
//   BM_ChainDraw   the drawing half of those frames (background, objects)
//   BM_ChainFrame  a whole frame of play but the flip: frame::simulate
//                  (clock, pass, view, messages) and frame::draw
//
// Each reports "particles" (alive in the measured frames, on average) and
// "budget%" (mean time of the measured frames as a share of 16 ms).
//
// Run: cmake -S . -B build-bench -DQB_BENCH=ON -DQB_TESTS=OFF &&
//      cmake --build build-bench -j8 --target bench_chain &&
//      build-bench/bench_chain | grep -v "^Enemy1 hit by particle."
// (the video driver is pinned to SDL's dummy driver; audio likewise).
#include "game.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/particle.h"
#include "headless.h"
#include "map.h"
#include "rng.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The headless services over the shipped data, made once.
struct Services : Headless {
  Services() : Headless(findDataDir()) { background = textures->getTexture("background.png"); }
  SDL_Surface* background = nullptr;
};

Services& services() {
  static Services s;
  return s;
}

const char* const kRoom =
    "====================\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=        xxx       =\n"
    "=       xxxxx      =\n"
    "=        xxx       =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "=                  =\n"
    "====================\n";

constexpr int kFrameMs = 16;
constexpr size_t kMeasuredFrom = 900;  // particles alive

size_t aliveParticles() {
  const Map& m = *Map::instance;
  size_t n = 0;
  for (GameObject* o : Map::instance->getObjects(0, 0, m.width - 1, m.height - 1, GameObject::UPDATED)) {
    n += o->type == GameObject::Type::PARTICLE && !o->has(GameObject::KILLED);
  }
  return n;
}

// The simulating half of a frame of play, as the game runs it.
void simulate() {
  services().fakeClock.now += kFrameMs;
  frame::simulate();
}

// The drawing half: background, objects, (no hero, so no) energy bar, messages.
void draw() { frame::draw(services().background); }

// The chain, from the first enemy set off to a frame with enough sparks.
class Chain {
 public:
  // Advances to the next frame that has at least kMeasuredFrom particles
  // alive, building the scene again when the sparks have thinned out.
  void toPeak() {
    for (int guard = 0; guard < 1000; ++guard) {
      if (map_ && aliveParticles() >= kMeasuredFrom) return;
      if (!map_ || (peaked_ && aliveParticles() < kMeasuredFrom) || frames_ > 400) build();
      simulate();
      ++frames_;
    }
  }
  void measured() { peaked_ = true; }

 private:
  void build() {
    map_.reset();  // the old level and its objects go first
    enemyCount = 0;
    Rng::seed(2026u);
    CRand::seed(1u);
    map_ = std::make_unique<Map>(Map::FromText{}, "chain.txt", kRoom);
    Enemy1* middle = nullptr;
    for (GameObject* o : map_->getObjects(0, 0, map_->width - 1, map_->height - 1, -1)) {
      auto* e = dynamic_cast<Enemy1*>(o);
      if (e == nullptr) continue;
      e->tag(1.0f);
      if (e->x == 320.0f && e->y == 224.0f) middle = e;
    }
    if (middle != nullptr) middle->setState(Enemy1::State::EXPLODING);
    services().view->x = 0;
    services().view->y = 0;
    frames_ = 0;
    peaked_ = false;
  }

  std::unique_ptr<Map> map_;
  int frames_ = 0;
  bool peaked_ = false;
};

using SteadyClock = std::chrono::steady_clock;

void report(benchmark::State& state, double seconds, double particles, int64_t frames) {
  state.counters["particles"] = particles / static_cast<double>(frames);
  state.counters["budget%"] = 100.0 * (seconds / static_cast<double>(frames)) / 0.016;
}

// One benchmark's measured frames: per iteration, at the chain's peak,
// `before` runs untimed, `timed` on the clock, then `after` untimed, which
// says whether the chain has moved on a frame.
template <class Before, class Timed, class After>
void measureAtPeak(benchmark::State& state, Before before, Timed timed, After after) {
  Chain chain;
  double seconds = 0;
  double particles = 0;
  for (auto _ : state) {
    chain.toPeak();
    particles += static_cast<double>(aliveParticles());
    before();
    const auto t0 = SteadyClock::now();
    timed();
    const double dt = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    state.SetIterationTime(dt);
    seconds += dt;
    if (after()) chain.measured();
  }
  report(state, seconds, particles, state.iterations());
}

void BM_ChainPass(benchmark::State& state) {
  measureAtPeak(
      state,
      [] {
        services().fakeClock.now += kFrameMs;
        services().time->tick();
      },
      [] { services().objects->updateObjects(); }, [] { return true; });
}

void BM_ChainDraw(benchmark::State& state) {
  int64_t drawn = 0;
  // Each frame is drawn four times, then the chain moves on a frame.
  measureAtPeak(
      state, [] {}, [] { draw(); },
      [&drawn] {
        if (++drawn % 4 != 0) return false;
        simulate();
        return true;
      });
}

void BM_ChainFrame(benchmark::State& state) {
  measureAtPeak(
      state, [] {},
      [] {
        simulate();
        draw();
      },
      [] { return true; });
}

BENCHMARK(BM_ChainPass)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ChainDraw)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ChainFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // The window is not the point here (the services run on SDL's dummy
  // drivers); SDL_Flip is not measured either.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  services();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

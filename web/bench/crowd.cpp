// The crowd benchmark, built for the desktop and for the browser from this
// one source (web/Makefile: `bench` and `desktop-bench`), to compare the
// game's work per frame on both in one run (web/tests/bench.mjs).
//
// The scene is bench_frame's stacked case: a 20 x 15 room with the hero
// walled in and holding fire, 10 enemies on one spot set off at once, whose
// bursts make 1,000 particles. After the 3 passes of the bursts, 50 frames
// are timed, the scene is built again, SCENES times. A frame's work is the
// pass over the objects and the drawing (frame::simulate and frame::draw),
// timed around each frame; the flip (the picture handed to the window or
// the page's canvas) is timed on its own, the input is not. The
// clock is a fake moved 16 ms a pass, so both builds play the same frames:
// each prints the state hash after the last one.
//   CROWD frames=1000 live=1000 work_us_p50=... work_us_p99=... simulate_us_p50=...
//         draw_us_p50=... flip_us_p50=... flip_us_p99=... work_us_mean=... hash=...
#include "crowdscene.h"
#include "game.h"
#include "gameobjectmanager.h"
#include "gameobjects/enemy1.h"
#include "inputmanager.h"
#include "map.h"
#include "messages.h"
#include "rng.h"
#include "screen.h"
#include "soundmanager.h"
#include "statehash.h"
#include "texturemanager.h"
#include "time.h"
#include "view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEnemies = 10;
constexpr int kBurstPasses = 3;
constexpr int kTimedFrames = 50;
constexpr int kKeySpace = 32;   // SDL 1.2's SDLK_SPACE: fire in the shipped bindings
constexpr int kKeyTable = 512;  // SDL 1.2's SDLK_LAST

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The page's clock moves in 100 us steps: its percentiles are those steps,
// while the mean of many frames is not.
double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

}  // namespace

int main() {
  const char* scenesEnv = std::getenv("SCENES");
  const int scenes = scenesEnv ? std::max(1, std::atoi(scenesEnv)) : 20;
  uint32_t now = 1000;
  const Clock clock{[&now] { return now; }, [](uint32_t) {}};
  Screen screen(clock);
  Time time(clock);
  SoundManager sound("data");
  TextureManager textures("data");
  GameObjectManager objects;
  View view;
  InputManager input("data/config.txt");
  Game game(Game::NoLoop{}, "data");
  game.setState(GameState::PLAYING);
  std::array<Uint8, kKeyTable> keys{};
  keys[kKeySpace] = 1;
  input.setKeySource([&keys] { return std::span<const Uint8>(keys.data(), keys.size()); });

  std::vector<double> work, simulate, draw, flip;
  double live = 0;
  uint64_t hash = 0;
  const auto frame = [&](bool timed) {
    now += 16;
    input.update();
    using std::chrono::steady_clock;
    const auto t0 = steady_clock::now();
    frame::simulate();
    const auto t1 = steady_clock::now();
    frame::draw(game.background);
    const auto t2 = steady_clock::now();
    if (timed) {
      work.push_back(std::chrono::duration<double>(t2 - t0).count());
      simulate.push_back(std::chrono::duration<double>(t1 - t0).count());
      draw.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    screen.flip();
    const auto t3 = steady_clock::now();
    if (timed) flip.push_back(std::chrono::duration<double>(t3 - t2).count());
  };
  for (int scene = 0; scene < scenes; ++scene) {
    game.level.reset();
    Messages::messages.clear();
    auto map = crowdscene::newRoom("bench.txt");
    for (int i = 0; i < kEnemies; ++i) crowdscene::setOff(200.0f, 160.0f);
    for (int i = 0; i < kBurstPasses; ++i) frame(false);
    for (int i = 0; i < kTimedFrames; ++i) {
      live += static_cast<double>(crowdscene::liveParticles());
      frame(true);
    }
    hash = hashState();
  }
  std::printf("CROWD frames=%zu live=%.0f work_us_p50=%.0f work_us_p99=%.0f simulate_us_p50=%.0f draw_us_p50=%.0f "
              "flip_us_p50=%.0f flip_us_p99=%.0f work_us_mean=%.0f hash=%016" PRIx64 "\n",
              work.size(), live / static_cast<double>(work.size()), percentile(work, 0.50) * 1e6,
              percentile(work, 0.99) * 1e6, percentile(simulate, 0.50) * 1e6, percentile(draw, 0.50) * 1e6,
              percentile(flip, 0.50) * 1e6, percentile(flip, 0.99) * 1e6, mean(work) * 1e6, hash);
  std::fflush(stdout);
  return 0;
}

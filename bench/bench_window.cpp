// The 300-enemy crowd in a real window: the game's own services and frame
// (Game::pass: input, registry pass, view, drawing, Screen::flip) on
// whatever video driver SDL finds (under Xvfb: X11, through the game's own
// choice of presentation path), with the scene of bench_frame's crowd: 300
// enemies stacked on one spot in a 20 x 15 room, set off in one frame, and
// every frame until the last spark is gone. The frame clock is moved by
// hand (16 ms a frame), so the pacing never sleeps; SDL_Flip is real.
//   work   the pass without the flip;   flip   Screen::flip (SDL_Flip)
// One line (times in ms, 3 scenes):
//   window crowd=300 particles=30000 frames=.. work_p50=.. work_max=..
//     flip_p50=.. flip_max=.. frame_max=..
// Run under a display (bench/xvfb/measure.sh does, beside a bare SDL program
// that blits as many sprites and flips): DISPLAY=:N build-bench/bench_window
#include "crowdscene.h"
#include "game.h"
#include "gameobjectmanager.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/particle.h"
#include "headless.h"
#include "inputmanager.h"
#include "map.h"
#include "rng.h"
#include "screen.h"
#include "soundmanager.h"
#include "texturemanager.h"
#include "time.h"
#include "view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

struct TimedScreen : Screen {
  using Screen::Screen;
  void flip() override {
    const auto t0 = SteadyClock::now();
    Screen::flip();
    flipMs = msSince(t0);
  }
  double flipMs = 0;
};

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string data = findDataDir();
  FakeClock clock;
  auto screen = std::make_unique<TimedScreen>(clock.clock());
  auto time = std::make_unique<::Time>(clock.clock());
  auto sound = std::make_unique<SoundManager>(data);
  auto textures = std::make_unique<TextureManager>(data);
  auto objects = std::make_unique<GameObjectManager>();
  auto view = std::make_unique<View>();
  {
    InputManager input(data + "/config.txt");
    std::array<Uint8, SDLK_LAST> keys{};
    input.setKeySource([&] { return std::span<const Uint8>(keys.data(), keys.size()); });
    Game game(Game::NoLoop{}, data);
    game.setState(GameState::PLAYING);
    std::vector<double> work, flip;
    double frameMax = 0;
    size_t peak = 0;
    for (int scene = 0; scene < 3; ++scene) {
      std::unique_ptr<Map> map;
      map = crowdscene::newRoom("window.txt");
      for (int i = 0; i < 300; ++i) crowdscene::setOff(200.0f, 160.0f);
      for (int n = 0; n < 200; ++n) {
        clock.now += 16;
        const auto t0 = SteadyClock::now();
        game.pass();
        const double total = msSince(t0);
        work.push_back(total - screen->flipMs);
        flip.push_back(screen->flipMs);
        frameMax = std::max(frameMax, total);
        const size_t alive = crowdscene::liveParticles();
        peak = std::max(peak, alive);
        if (n > 0 && alive == 0) break;
      }
    }
    auto p = [](std::vector<double> v, double q) {
      std::sort(v.begin(), v.end());
      return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    std::printf("window crowd=300 particles=%zu frames=%zu work_p50=%.2f work_max=%.2f flip_p50=%.2f flip_max=%.2f "
                "frame_max=%.2f\n",
                peak, work.size(), p(work, 0.5), p(work, 1.0), p(flip, 0.5), p(flip, 1.0), frameMax);
  }
  view.reset();
  objects.reset();
  textures.reset();
  sound.reset();
  time.reset();
  screen.reset();
  return 0;
}

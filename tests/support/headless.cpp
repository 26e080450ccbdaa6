/*
 * Builds the services on a clock that moves only when a delay is asked for or frame() is called,
 * so runs don't depend on real time. Screen and Time get separate Clock objects that share one
 * FakeClock, so a delay through either moves both.
 */
#include "headless.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

Clock FakeClock::clock() {
  Clock c;
  // Both callbacks hold this pointer, so the FakeClock must stay in place as long as a Clock made
  // from it is used.
  c.ticks = [this] { return now; };
  c.delay = [this](uint32_t ms) {
    delays.push_back(ms);
    now += ms;
  };
  return c;
}

std::string findDataDir() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("QB_DATA_DIR"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  for (fs::path dir = exe.parent_path(); !ec && !dir.empty() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    if (fs::exists(dir / "data" / "wall.png", ec)) return (dir / "data").string();
  }
  // A build directory outside the source tree: the tree it was built from.
  if (fs::exists(fs::path(QB_SOURCE_DATA_DIR) / "wall.png", ec)) return QB_SOURCE_DATA_DIR;
  return "data";
}

Headless::Headless(const std::string& dataDir) {
  // Set before any service is made, since SDL reads these when it starts a driver.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  screen = std::make_unique<Screen>(fakeClock.clock());
  time = std::make_unique<::Time>(fakeClock.clock());
  sound = std::make_unique<SoundManager>(dataDir);
  textures = std::make_unique<TextureManager>(dataDir);
  objects = std::make_unique<GameObjectManager>();
  view = std::make_unique<View>();
}

Headless::~Headless() {
  view.reset();
  objects.reset();
  textures.reset();
  sound.reset();
  time.reset();
  screen.reset();
}

void Headless::frame(float seconds) {
  // Rounds to the nearest millisecond: 1/60 s is 16.67 ms and moves the clock 17, where truncation
  // would give 16.
  fakeClock.now += static_cast<uint32_t>(std::lround(seconds * 1000.0f));
  time->tick();
}

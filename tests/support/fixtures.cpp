#include "fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

std::string sourceDataDir() { return std::string(QB_SOURCE_DIR) + "/data"; }

Clock FakeClock::clock() {
  Clock c;
  c.ticks = [this] { return now; };
  c.delay = [this](uint32_t ms) {
    delays.push_back(ms);
    now += ms;
  };
  return c;
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("qb-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
  auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
  return p;
}

Services::Services(const std::string& dataDir) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  screen = std::make_unique<Screen>(fakeClock.clock());
  time = std::make_unique<::Time>(fakeClock.clock());
  sound = std::make_unique<SoundManager>(dataDir);
  textures = std::make_unique<TextureManager>(dataDir);
  objects = std::make_unique<GameObjectManager>();
  view = std::make_unique<View>();
}

Services::~Services() {
  view.reset();
  objects.reset();
  textures.reset();
  sound.reset();
  time.reset();
  screen.reset();
}

void Services::frame(float seconds) {
  fakeClock.now += static_cast<uint32_t>(std::lround(seconds * 1000.0f));
  time->tick();
}

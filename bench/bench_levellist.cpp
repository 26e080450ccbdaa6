// The level list with many level files: what it costs to list them (the
// directory walk, the pattern, the sort), the opening fade, and the first
// frame that shows the list (one pass of the main loop: input, background,
// the menu's lines, the flip), for 1,000, 5,000 and 10,000 files in a data
// directory of its own (the shipped files linked, the levels written in
// subdirectories, 50 a directory: the pattern allows one character after
// "map"). One line per size, the median of 5 rounds:
//   LEVELS files=10000 maplist_ms=.. fade_ms=.. first_frame_ms=..
// Run (Release): build-bench/bench_levellist
#include "game.h"
#include "headless.h"
#include "inputmanager.h"
#include "map.h"
#include "texturemanager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The shipped data without its levels, plus `files` levels of one room.
fs::path makeDataDir(const fs::path& shipped, int files) {
  const fs::path dir = fs::temp_directory_path() / ("qb-levellist-" + std::to_string(files));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(shipped)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("map", 0) == 0) continue;
    fs::create_symlink(fs::absolute(entry.path()), dir / name);
  }
  const std::string names = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 50
  for (int i = 0; i < files; ++i) {
    const fs::path sub = dir / ("pack" + std::to_string(i / 50));
    fs::create_directories(sub);
    std::ofstream(sub / ("map" + std::string(1, names[static_cast<size_t>(i % 50)]) + ".txt")) << "===\n=@=\n===\n";
  }
  return dir;
}

}  // namespace

int main() {
  const std::string shipped = findDataDir();
  Headless headless(shipped);
  InputManager input(shipped + "/config.txt");
  std::array<Uint8, SDLK_LAST> keys{};
  input.setKeySource([&] { return std::span<const Uint8>(keys.data(), keys.size()); });
  for (int files : {1000, 5000, 10000}) {
    const fs::path dir = makeDataDir(shipped, files);
    std::vector<double> list, fade, first;
    for (int round = 0; round < 5; ++round) {
      // A text cache as cold as at start-up (before the game, which keeps
      // the background image).
      headless.textures.reset();
      headless.textures = std::make_unique<TextureManager>(shipped);
      Game game(Game::NoLoop{}, dir.string());
      auto t0 = SteadyClock::now();
      { MapList probe(dir.string()); }
      list.push_back(msSince(t0));
      t0 = SteadyClock::now();
      game.setState(GameState::LEVEL_SELECT);
      fade.push_back(msSince(t0));
      t0 = SteadyClock::now();
      headless.fakeClock.now += 16;
      game.pass();
      first.push_back(msSince(t0));
      if (!MapList::instance || MapList::instance->getMaps().size() != static_cast<size_t>(files)) {
        std::printf("LEVELS files=%d: the list holds %zu names\n", files,
                    MapList::instance ? MapList::instance->getMaps().size() : 0u);
        return 1;
      }
    }
    std::printf("LEVELS files=%d maplist_ms=%.2f fade_ms=%.2f first_frame_ms=%.2f\n", files, median(list),
                median(fade) - median(list), median(first));
    std::fflush(stdout);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  return 0;
}

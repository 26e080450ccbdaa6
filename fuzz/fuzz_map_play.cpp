// Arbitrary bytes as a level file, played: loaded in-process like the level
// menu does, then a few frames of play (registry pass, view, draw). On small
// levels with a hero, two more seconds follow with fire and right held, so
// enemies are tagged and burst into particles and energy fragments while
// the pass runs. A bad level must end in LevelError with everything it had
// made released; anything else (a crash, a sanitizer report, a leak, an
// object filed twice or in the wrong tile) is a finding.
//
// The loader alone, many times faster, is fuzz_map_load.
//
// The services run once, headless, over the game's data directory as
// findDataDir finds it. Without one the objects simply have no images or
// sounds.
#include "game.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "headless.h"
#include "inputmanager.h"
#include "map.h"
#include "map_checks.h"
#include "messages.h"
#include "quiet.h"
#include "view.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct World : Headless {
  World() : Headless(quietDataDir()) {
    // Scripted keys: "fire" (5) and "right" (3) on two keys of our own table.
    input = std::make_unique<InputManager>("unused");
    input->registerAction(3, "right");
    input->registerAction(5, "fire");
    input->bindAction("right", KEY, SDLK_RIGHT, 0, 0, 0, 0, 0);
    input->bindAction("fire", KEY, SDLK_SPACE, 0, 0, 0, 0, 0);
    input->setKeySource([this] { return std::span<const Uint8>(keys.data(), keys.size()); });
  }

  // A frame of play as the game runs it (no background to draw).
  void frame(uint32_t ms) {
    fakeClock.now += ms;
    input->update();
    frame::simulate();
    frame::draw(nullptr);
  }

  std::unique_ptr<InputManager> input;
  std::array<Uint8, SDLK_LAST> keys{};
};

World& world() {
  static World w;
  return w;
}

}  // namespace

// Big grids are the loader's business: registration is checked on small ones.
void checkSmall(const Map& map) {
  if (static_cast<int64_t>(map.width) * map.height <= 65536) checkRegistration(map);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  enemyCount = 0;
  Messages::messages.clear();  // each input starts with none on show
  w.view->x = 0;
  w.view->y = 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Map> level;
  try {
    level = std::make_unique<Map>(Map::FromText{}, "fuzz.txt", text);
  } catch (const LevelError&) {
    if (Map::instance != nullptr) std::abort();  // a failed load must not stay current
    return 0;
  }
  level->pause = [](uint32_t) {};
  w.keys.fill(0);
  for (int frame = 0; frame < 4; ++frame) {
    w.frame(17);
    checkSmall(*level);
  }
  // Kept to a few enemies: a chain of dozens of bursts is slow and adds nothing new.
  if (Hero::instance != nullptr && enemyCount <= 8 && static_cast<int64_t>(level->width) * level->height <= 4096) {
    w.keys[SDLK_SPACE] = 1;
    w.keys[SDLK_RIGHT] = 1;
    for (int frame = 0; frame < 36; ++frame) {
      w.frame(67);  // the longest frame the clock admits: fewer passes per second of play
      if (frame % 6 == 5) checkSmall(*level);
    }
  }
  return 0;
}

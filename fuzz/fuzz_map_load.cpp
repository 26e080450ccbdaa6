// Arbitrary bytes as a level file, loaded only: no frame is played, so this
// runs many times faster than fuzz_map_play and reaches the loader's size
// limits with inputs of up to 64 kB (fuzz_map_load.options). A level that
// loads must have the shape its text gives, hold one object for each '=',
// 'x' and '@' of the text, each filed once in its own tile, and release them
// all when dropped; a level that does not load must end in LevelError with
// nothing made left behind.
#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "headless.h"
#include "map.h"
#include "map_checks.h"
#include "quiet.h"
#include "view.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct World : Headless {
  World() : Headless(quietDataDir()) {}
};

World& world() {
  static World w;
  return w;
}

// The shape and the objects the text asks for, counted here byte by byte.
struct Expected {
  int64_t width = 0, height = 0, objects = 0, heroes = 0;
};

Expected expectedFrom(std::string_view text) {
  Expected e;
  bool first = true;
  int64_t column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (first) e.width = column;
      first = false;
      column = 0;
      ++e.height;
      continue;
    }
    ++column;
    e.objects += (c == '=' || c == 'x' || c == '@');
    e.heroes += (c == '@');
  }
  if (column > 0) {  // a last line without its line end
    if (first) e.width = column;
    ++e.height;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  enemyCount = 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Map level(Map::FromText{}, "fuzz.txt", text);
    const Expected want = expectedFrom(text);
    if (level.width != want.width || level.height != want.height || level.width <= 0) std::abort();
    if (level.width * static_cast<int64_t>(level.height) > Map::kMaxTiles) std::abort();
    checkRegistration(level);
    int64_t filed = 0;
    for (const auto& row : level.tiles)
      for (const ObjectList& list : row) filed += list.count;
    if (filed != want.objects) std::abort();
    if ((want.heroes > 0) != (Hero::instance != nullptr)) std::abort();
  } catch (const LevelError&) {
    // Nothing of a refused level stays current.
    if (Map::instance != nullptr || Hero::instance != nullptr || w.view->target != nullptr) std::abort();
    return 0;
  }
  // Dropped: its hero and the view's target go with it.
  if (Map::instance != nullptr || Hero::instance != nullptr || w.view->target != nullptr) std::abort();
  return 0;
}

#include "fixtures.h"

#include <cmath>
#include <cstdlib>

// Kept apart from fixtures.cpp: Services pulls in the whole world, and tests
// of a single module should link only that module.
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

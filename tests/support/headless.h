// The game's start-up services without a window or a sound card, for every
// program that plays frames outside the game itself: the unit and scenario
// tests, the level fuzzer and the benchmarks.
//
// Headless pins SDL's dummy video and audio drivers, then makes the six
// start-up services in the game's order over one data directory, with a
// clock the caller moves by hand; it releases them in reverse. Like the game,
// it either makes all six or throws: code that runs with it may rely on every
// one of them (see the rule in screen.h).
#pragma once

#include "gameobjectmanager.h"
#include "screen.h"
#include "soundmanager.h"
#include "texturemanager.h"
#include "time.h"
#include "view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A clock moved by hand; delays advance it and are recorded.
struct FakeClock {
  uint32_t now = 1000;
  std::vector<uint32_t> delays;
  Clock clock();
};

// The shipped data directory for programs outside the test suite: the
// game's own QB_DATA_DIR when set, else the first data/ holding wall.png at
// or above the executable's directory, else the data/ of the source tree
// the program was built from, else "data".
std::string findDataDir();

struct Headless {
  explicit Headless(const std::string& dataDir);
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Ticks the frame clock by exactly `seconds` of frame time (ms granularity).
  void frame(float seconds);

  FakeClock fakeClock;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<::Time> time;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<TextureManager> textures;
  std::unique_ptr<GameObjectManager> objects;
  std::unique_ptr<View> view;
};

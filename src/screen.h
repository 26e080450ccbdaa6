// Screen: SDL's video, the game's one 640 x 480 window, and frame pacing.
//
// One object exists, made first at start-up and reached through `instance`.
// `flip` presents the frame and sleeps so that frames are at least 16 ms apart,
// measured from the end of one flip to the presentation of the next; a frame
// that took longer is not delayed and nothing is carried over.
//
// Errors: the constructor throws std::runtime_error("Couldn't initialize SDL")
// when no usable video device exists (an automatic fall-back to SDL's
// "offscreen" or "dummy" driver counts as none unless SDL_VIDEODRIVER asked for
// it) and "Unable to set video mode." when the window cannot be opened.
//
// Services. Screen, Time, SoundManager, TextureManager, GameObjectManager and
// View are the start-up services: each has one object, stored in its class's
// `instance` by its constructor. main makes all six, in that order, before
// any game code runs, and keeps them until that code has ended; whatever else
// plays frames (the tests, the fuzzer, the benchmarks) makes them the same
// way, through tests/support/headless.h. So code reaches them through
// `instance` unguarded, and nothing checks them for null. The other
// instances come and go and are checked where they are used: the
// controller's InputManager and Game (levels play without them in the tests,
// the fuzzer and the benchmarks) and the level's MapList, Map and Hero (no map
// in the menus, no hero in a level without one).
#pragma once

#include "platform.h"

#include <SDL/SDL.h>

#include <cstdint>
#include <functional>

// Where the screen and the frame clock read time from. Tests hand in a fake.
struct Clock {
  std::function<uint32_t()> ticks = [] { return SDL_GetTicks(); };
  std::function<void(uint32_t)> delay = [](uint32_t ms) { platform::delay(ms); };
};

class Screen {
 public:
  static Screen* instance;  // a start-up service: never null in game code (see above)

  explicit Screen(Clock clock = {});
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Presents the frame, then waits out the rest of the 16 ms budget.
  virtual void flip();

  SDL_Surface* surface = nullptr;  // the video surface; everything draws onto it
  int32_t frameDelay = 0;          // wait worked out by the last flip (may be <= 0)
  uint32_t lastFlipTicks = 0;      // ticks at the end of the last flip

 private:
  Clock clock_;
};

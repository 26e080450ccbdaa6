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
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <functional>

// Where the screen and the frame clock read time from. Tests hand in a fake.
struct Clock {
  std::function<uint32_t()> ticks = [] { return SDL_GetTicks(); };
  std::function<void(uint32_t)> delay = [](uint32_t ms) { SDL_Delay(ms); };
};

class Screen {
 public:
  static Screen* instance;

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

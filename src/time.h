// Time: the frame clock. `tick` measures the last frame of play in seconds,
// clamped to at most the single-precision 1/15, and keeps the running total.
// Only frames of play tick, so game time stands still while a menu is shown.
// The frame is the difference of two exact tick counts, taken modulo 2^32,
// so it stays right at any uptime and across the wrap of the 32-bit count
// (after 49.7 days).
#pragma once

#include "screen.h"  // Clock

#include <cstdint>
#include <functional>

// Final: a call of getFrameTime through Time::instance is a direct, inlined one.
class Time final {
 public:
  static Time* instance;  // a start-up service: never null in game code (screen.h)

  // The longest frame the game admits; a longer pause (a menu, a stall)
  // counts as this.
  static constexpr float kMaxFrameTime = 1.0f / 15.0f;

  // Takes the first tick sample from the clock.
  explicit Time(Clock clock = {});
  virtual ~Time();
  Time(const Time&) = delete;
  Time& operator=(const Time&) = delete;

  virtual void tick();                // measures the frame that just passed
  virtual float getFrameTime() const; // length of the last frame, seconds
  virtual float getTotalTime() const; // sum of all frame times, seconds

  // Sees each measured (clamped) frame time and gives the one to use: the
  // recorder notes it, a replay hands back the recorded one.
  using FrameTimeTap = std::function<float(float measured)>;
  void setFrameTimeTap(FrameTimeTap tap);

  // Tick count at the last tick, ms, kept exact: a float would round it
  // from 2^24 ms (4.7 hours) of uptime on and make frames measure long.
  uint32_t lastTicks = 0;
  float frameTime = 0;  // seconds, at most 1/15
  float totalTime = 0;  // seconds

 private:
  Clock clock_;
  FrameTimeTap tap_;
};

inline float Time::getFrameTime() const { return frameTime; }

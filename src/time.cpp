/*
 * Turns clock ticks into frame seconds, each measured from the tick before, the first from
 * construction.
 */
#include "time.h"

#include <utility>

Time* Time::instance = nullptr;

Time::Time(Clock clock) : clock_(std::move(clock)) {
  instance = this;
  lastTicks = clock_.ticks();
}

Time::~Time() {
  if (instance == this) instance = nullptr;
}

void Time::tick() {
  const uint32_t now = clock_.ticks();
  // Unsigned subtraction: exact, and right across the wrap.
  const uint32_t elapsed = now - lastTicks;
  frameTime = static_cast<float>(static_cast<double>(elapsed) / 1000.0);
  lastTicks = now;
  // A 200 ms stall counts as about 67 ms; lastTicks has already moved on, so the excess is
  // dropped.
  if (frameTime > kMaxFrameTime) frameTime = kMaxFrameTime;
  // Before the sum, so totalTime adds what the tap returns.
  if (tap_) frameTime = tap_(frameTime);
  totalTime += frameTime;
}

void Time::setFrameTimeTap(FrameTimeTap tap) { tap_ = std::move(tap); }

float Time::getTotalTime() const { return totalTime; }

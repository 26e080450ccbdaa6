// The autopilot: plays a level through the key table of an actors::World,
// one decision a frame, as a careful player does (the strategy of
// strategy.h, which the screen player shares).
//
// Two modes of one strategy:
//   PERFECT  knows the whole level exactly at every frame. It plays the
//            golden trace, the recorded replays and the level tests'
//            perfect row.
//   HUMAN    knows only what the window showed a reaction time ago (the
//            objects on screen; an enemy's state only by its picture),
//            remembers what it saw, changes its keys only every so often,
//            misjudges where enemies are, and now and then slips or looks
//            away. Every way it differs is a field of HumanTraits (strategy.h).
// The same world, mode, seed and traits give the same keys, frame for frame.
#pragma once

#include "actors_world.h"
#include "strategy.h"

#include <cstdint>
#include <memory>

namespace pilot {

enum class Mode { PERFECT, HUMAN };

class Autopilot {
 public:
  // Plays the current map of w (Map::instance, Hero::instance). seed draws
  // the human mode's reaction times, errors and slips; the perfect mode
  // draws nothing.
  Autopilot(actors::World& w, Mode mode, uint32_t seed = 1, HumanTraits traits = {});
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Once before each frame: reads the level as the mode sees it and sets
  // the keys (up, down, left, right, fire) for that frame. The first call is
  // at time 0, each later one a frame time (World::kDt) after the one before.
  void steer();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pilot

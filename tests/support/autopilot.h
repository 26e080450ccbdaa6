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
//            away. Every way it differs is a field of HumanTraits.
// The same world, mode, seed and traits give the same keys, frame for frame.
#pragma once

#include "actors_world.h"

#include <cstdint>
#include <memory>

namespace pilot {

// How the human mode differs from the perfect one, all in one place. A
// level's clear rate for the human mode (tests/manual/level_table.sh) is
// measured with these values; change them here, never per level.
struct HumanTraits {
  // Reaction time: the keys follow what the window showed this long ago,
  // drawn anew from [reactionMin, reactionMax] every reactionRedraw seconds.
  float reactionMin = 0.150f;  // s
  float reactionMax = 0.250f;  // s
  float reactionRedraw = 0.5f;  // s
  // Key-change rate: between two changes of mind the keys stay as they are;
  // the time to the next one is drawn from [decisionMin, decisionMax].
  float decisionMin = 0.08f;  // s: a person changes keys at most every 80 ms
  float decisionMax = 0.12f;  // s
  // Aim error: where it sees each enemy is off by a normal error of this
  // deviation on each axis, drawn anew every misjudgeRedraw seconds.
  float misjudgePx = 4.0f;  // px
  float misjudgeRedraw = 0.5f;  // s
  // Slips: a wrong direction held for slipMin to slipMax seconds.
  float slipsPerSecond = 0.25f;
  float slipMin = 0.1f, slipMax = 0.3f;  // s
  // Lapses: looking away, the keys stay as they were for lapseMin to
  // lapseMax seconds.
  float lapsesPerSecond = 0.08f;
  float lapseMin = 0.2f, lapseMax = 0.5f;  // s
  // Standing still it lets the brakes take up to this much drift (px/s)
  // instead of tapping the keys; the perfect mode leaves 5 px/s.
  float slack = 60.0f;
};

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

// The enemies as a player follows them from one picture to the next. A pile
// of enemies that overlap shows less than their summed area (those on the
// same spot show as one), so the pile is counted from what went into it as
// well: each enemy seen keeps its place in the count while it is in a pile
// or hidden for a moment under sparks, and leaves the count only when it is
// plainly gone (a shaking one has burst, or the spot where it should be is
// empty). Only what the pictures show goes in, and what a player knows of
// the rules: enemies creep toward the ball, twice as fast once tagged, and
// stand still while they shake.
#pragma once

#include "sight.h"

#include <vector>

namespace sight {

// One enemy followed, in the map frame the caller uses (the top-left corner
// of its image).
struct Tracked {
  int id;
  float x, y;
  Look look;
  double seenAt;  // the last picture that showed it, alone or in a pile
  double shakingSince = 0.0;  // when it was first seen shaking
  // A shaking one jolts round the spot where it started: seen alone, it is
  // taken to be at the middle of the places it was seen at since.
  float shakeSumX = 0.0f, shakeSumY = 0.0f;
  int shakeSeen = 0;
};

struct Where {
  float x, y;
};

class Tracker {
 public:
  // One picture: its enemies (positions and boxes already in the map frame),
  // the view's top-left corner in the map, the ball's position (top-left),
  // the sparks' cells (centres, map frame) and the picture's time. Returns
  // where shaking enemies that are gone now stood: they burst.
  std::vector<Where> see(const std::vector<Seen>& seen, float viewX, float viewY, Where hero,
                         const std::vector<Where>& sparks, double t);

  // Every enemy it knows of, those out of the window where it last saw them.
  const std::vector<Tracked>& enemies() const { return tracks_; }

  // How long an enemy that the picture does not show stays counted: next to
  // a pile, the ball or sparks (it may be under them), and in the open.
  static constexpr double kHiddenNearCover = 1.5;  // s
  static constexpr double kHiddenInOpen = 0.25;    // s
  // A shaking one never calms down, but next to a tagged one its picture
  // can read as tagged: it stays shaking this long (it bursts after 1 s),
  // unless plainly misread.
  static constexpr double kShakes = 1.3;  // s

 private:
  std::vector<Tracked> tracks_;
  int nextId_ = 1;
  double lastT_ = -1.0;
};

}  // namespace sight

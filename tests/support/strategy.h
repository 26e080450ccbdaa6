// How a careful player plays a level, over what it knows of it: tag every
// happy enemy in passing (one frame of fire is enough), hold the attack on
// the nearest tagged one until it starts to shake, run from every shaking
// enemy, fresh burst and spark, pick up the fragments once the sparks are
// gone, and look round when it knows of no enemy.
//
// Both players decide with it: the autopilot (autopilot.h) over the game's
// own objects, the screen player (tests/screen/) over what its pictures
// show. Each fills a Scene and a Ground in its own way; nothing here knows
// the game's insides, so the screen player can use it too.
#pragma once

#include "tileroute.h"

#include <cstddef>
#include <vector>

namespace pilot {

using tiles::Tile;

enum class Mood { HAPPY, TAGGED, SHAKING };

struct Point {
  float x, y;  // map pixels
};

struct Body {
  float x, y;  // where it takes the enemy's image (top-left) to be
  Mood mood;
};

struct Keys {
  bool up = false, down = false, left = false, right = false, fire = false;
  bool operator==(const Keys&) const = default;
};

// How the decisions are made, apart from what is seen. The defaults are the
// perfect mode's; HumanTraits::manner holds a person's.
struct Manner {
  // Standing still it lets the brakes take up to this much drift (px/s)
  // instead of tapping the keys.
  float slack = 5.0f;
  // Caution: it holds fire on no more enemies than it lives through for the
  // second a set-off takes (50 a second each for the attack, 20 for their
  // touch), keeping this much energy in hand (negative: not careful).
  float reserve = -1.0f;
  // Fleeing, it keeps to the way out it chose while that spot stays within
  // this many pixels of safe, rather than choosing anew at every look (what
  // it sees of the trouble moves by a few pixels from one look to the next).
  float keepWay = 0.0f;  // px
  // Running from trouble it goes straight at the farthest point of its way
  // out that it can see, not tile by tile round each corner of the route.
  bool runStraight = false;
};

// How a person plays unlike a perfect player, all in one place: the
// autopilot's human mode and the screen player both take these. A level's
// clear rate for the human mode (tests/manual/level_table.sh) is measured
// with these values; change them here, never per level.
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
  // How it decides (Manner): a person's drift, caution and way of running
  // where the perfect mode has none of them. The screen player also runs
  // from trouble straight; the autopilot's human mode does not (with it, it
  // lost 5 more of 20 seeds of level 8).
  Manner manner{.slack = 60.0f, .reserve = 30.0f, .keepWay = 48.0f, .runStraight = false};
  // What the picture hides, for the autopilot's human mode (the screen
  // player meets it in its pictures): the ball under enemies that cover at
  // least this share of it is out of sight, and taken to be where the keys
  // held should have taken it; enemies of one colour whose images overlap
  // by more than pileShare of one show as one patch, each known only to be
  // somewhere in it.
  float ballHiddenAt = 0.5f;
  float pileShare = 0.0f;
};

// What the player makes of the level at one moment, in map pixels (images
// by their top-left corner). What it cannot know it leaves empty.
struct Scene {
  Point hero{};
  float hvx = 0.0f, hvy = 0.0f;
  float energy = 0.0f, maxEnergy = 0.0f;
  std::vector<Body> enemies;  // those seen or remembered
  std::vector<Point> bursts;  // where an enemy burst lately (its image's top-left)
  std::vector<Point> sparks;  // spots with sparks in them (their centres)
  std::vector<Point> fragments;
};

// What the player knows of the tiles.
class Ground {
 public:
  struct Area {
    int left, top, width, height;  // in tiles
  };
  virtual ~Ground() = default;
  // Routes run over this rectangle (empty: none).
  virtual Area area() const = 0;
  // May the hero go there, as far as the player knows? Asked off the area too.
  virtual bool walkable(int c, int r) const = 0;
  // Has the player seen this tile yet?
  virtual bool seen(int c, int r) const = 0;
  // The tile under a point of the map.
  virtual Tile tileAt(float x, float y) const = 0;
};

// The decisions, one at a time. It keeps only the way out it chose while
// fleeing; everything else comes in with each Scene.
class Strategy {
 public:
  // The default manner is the perfect mode's.
  explicit Strategy(const Ground& ground, const Manner& manner = {}) : ground_(ground), manner_(manner) {}

  // The keys for what the scene shows; none once the hero is out of energy.
  // Each decision takes the first step that applies: flee, fetch a
  // fragment, engage the enemies, explore.
  Keys decide(const Scene& s);

  // Which step made the last decision (for a player's trace).
  enum class Step { NONE, FLEE, FRAGMENT, HOLD, STEP_OUT, TOUR, TO_TAGGED, SEEK, EXPLORE };
  Step last() const { return last_; }
  static const char* name(Step step);  // "none", "flee", ... "explore"

 private:
  void step(Tile here);
  bool flee(Tile here);
  bool straightTo(const std::vector<Tile>& path);
  std::vector<Tile> escapeRoute(Tile here) const;
  bool fetchFragment(Tile here);
  void tagInPassing();
  bool engage(Tile here);
  bool holdAttack(Tile here);
  bool approach(const std::vector<Body>& targets, bool attack, size_t within, Tile here);
  void explore(Tile here);

  int careful(float energy) const;
  bool inReach(const Body& e) const;
  int crowd(Tile t) const;
  float clearance(float px, float py) const;
  bool danger(float px, float py) const;
  template <class Goal, class Open = tiles::AnyTile>
  std::vector<Tile> route(Tile start, Goal isGoal, Open open = {}) const;
  void follow(const std::vector<Tile>& path, Point goal);
  void steerAxis(float v, float error, bool& negative, bool& positive, float top) const;

  const Ground& ground_;
  Manner manner_;
  const Scene* scene_ = nullptr;  // only during decide
  Keys keys_;
  bool escaping_ = false;
  Tile escape_{};
  Step last_ = Step::NONE;
  float holdFrom_ = -1.0f;  // the energy when it began to hold fire (none: -1)
  int holdCount_ = 0;       // the most it has held fire on since
};

// How the hero's speed on one axis goes over dt seconds with these keys
// held, as a player comes to expect it.
float ahead(float v, bool negative, bool positive, float dt);

}  // namespace pilot

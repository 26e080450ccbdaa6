#include "strategy.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

namespace pilot {
namespace {

constexpr float kSafe = 220.0f;
constexpr float kSparkMargin = 150.0f;  // a spark this much nearer than a burst is as bad
constexpr int kMostInReach = 3;  // enemies in reach it will pay for at once
constexpr size_t kTourTiles = 8;  // happy enemies this near are tagged first
constexpr int kMostFollowing = 6;  // tagged ones it lets chase it before setting them off
constexpr size_t kFragmentTiles = 12;  // fragments farther away are not worth the trip
constexpr size_t kAnywhere = 100000;
constexpr float kCruise = 260.0f;
constexpr float kAlign = 150.0f;

float centre(int i) { return 32.0f * static_cast<float>(i) + 16.0f; }
Point tileCorner(Tile t) { return {32.0f * static_cast<float>(t.c), 32.0f * static_cast<float>(t.r)}; }

// The goal of a route to one tile.
struct SameTile {
  Tile goal;
  bool operator()(Tile t) const { return t.c == goal.c && t.r == goal.r; }
};

}  // namespace

const char* Strategy::name(Step step) {
  static constexpr const char* kNames[] = {"none", "flee", "fragment", "hold", "step-out", "tour", "to-tagged", "seek", "explore"};
  static_assert(std::size(kNames) == static_cast<size_t>(Step::EXPLORE) + 1, "a name for every step");
  return kNames[static_cast<size_t>(step)];
}

Keys Strategy::decide(const Scene& s) {
  keys_ = {};
  last_ = Step::NONE;
  if (!(s.energy > 0.0f)) return keys_;
  scene_ = &s;
  step(ground_.tileAt(s.hero.x + 16.0f, s.hero.y + 16.0f));
  scene_ = nullptr;
  if (last_ != Step::HOLD) holdFrom_ = -1.0f;
  return keys_;
}

void Strategy::step(Tile here) {
  if (flee(here)) return;
  escaping_ = false;
  if (fetchFragment(here)) return;
  tagInPassing();
  if (engage(here)) return;
  explore(here);
}

// Step 1, danger: run to the nearest safe tile, keeping to the way out
// chosen before while it stays safe. False when there is no danger.
bool Strategy::flee(Tile here) {
  if (!danger(scene_->hero.x + 16.0f, scene_->hero.y + 16.0f)) return false;
  const std::vector<Tile> path = escapeRoute(here);
  last_ = Step::FLEE;
  if (!path.empty()) {
    escaping_ = true;
    escape_ = path.back();
    if (!(manner_.runStraight && straightTo(path))) follow(path, tileCorner(path.back()));
  }
  return true;
}

// A person runs from trouble straight at the farthest point of the way out
// it can see from where it is, not tile by tile round each corner of the
// route (each corner brakes the ball to a tile's centre line).
bool Strategy::straightTo(const std::vector<Tile>& path) {
  const Scene& k = *scene_;
  const float hx = k.hero.x + 16.0f, hy = k.hero.y + 16.0f;
  auto clear = [&](float tx, float ty) {
    const float d = std::hypot(tx - hx, ty - hy);
    const int n = static_cast<int>(d / 8.0f) + 1;
    for (int i = 1; i <= n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      const float x = hx + (tx - hx) * f, y = hy + (ty - hy) * f;
      for (const float ox : {-12.0f, 12.0f}) {
        for (const float oy : {-12.0f, 12.0f}) {
          const Tile t = ground_.tileAt(x + ox, y + oy);
          if (!ground_.walkable(t.c, t.r)) return false;
        }
      }
    }
    return true;
  };
  size_t far = 0;
  for (size_t i = path.size(); i-- > 1;) {
    if (clear(centre(path[i].c), centre(path[i].r))) {
      far = i;
      break;
    }
  }
  if (far < 2) return false;  // the route's first step is as straight as it gets
  steerAxis(k.hvx, centre(path[far].c) - hx, keys_.left, keys_.right, kCruise);
  steerAxis(k.hvy, centre(path[far].r) - hy, keys_.up, keys_.down, kCruise);
  return true;
}

// The way out must not lead past the trouble. Out of the sparks and not
// into the arms of those that follow, else just out of the sparks; with
// no safe tile left, the hero backs off as far as it can.
std::vector<Tile> Strategy::escapeRoute(Tile here) const {
  const float now = clearance(scene_->hero.x + 16.0f, scene_->hero.y + 16.0f);
  auto open = [&](Tile t) {
    const float c = clearance(centre(t.c), centre(t.r));
    return c > 80.0f || c >= now - 8.0f;
  };
  auto safe = [&](Tile t) { return !danger(centre(t.c), centre(t.r)); };
  std::vector<Tile> path;
  // On the way there the spot may look a little less safe than it did;
  // once there, it must be safe.
  const bool there = here.c == escape_.c && here.r == escape_.r;
  const bool keep = there ? safe(escape_) : clearance(centre(escape_.c), centre(escape_.r)) >= kSafe - manner_.keepWay;
  if (escaping_ && keep && crowd(escape_) == 0) path = route(here, SameTile{escape_}, open);
  if (path.empty()) path = route(here, [&](Tile t) { return safe(t) && crowd(t) == 0; }, open);
  if (path.empty()) path = route(here, safe, open);
  if (path.empty()) {
    Tile farthest = here;
    float best = now;
    route(here, [&](Tile t) {
      const float c = clearance(centre(t.c), centre(t.r));
      if (c > best) {
        best = c;
        farthest = t;
      }
      return false;
    }, open);
    path = route(here, SameTile{farthest}, open);
  }
  return path;
}

// Step 2: a fragment near by, when energy is missing and no enemy waits
// on its tile.
bool Strategy::fetchFragment(Tile here) {
  const Scene& k = *scene_;
  if (!(k.energy < k.maxEnergy - 5.0f) || k.fragments.empty()) return false;
  auto onTile = [&](Point p, Tile t) {
    const Tile f = ground_.tileAt(p.x + 8.0f, p.y + 8.0f);
    return f.c == t.c && f.r == t.r;
  };
  auto at = [&](Tile t) {
    return crowd(t) == 0 && std::any_of(k.fragments.begin(), k.fragments.end(), [&](Point p) { return onTile(p, t); });
  };
  const std::vector<Tile> path = route(here, at);
  if (path.empty() || path.size() > kFragmentTiles) return false;
  Point goal = tileCorner(path.back());
  for (Point p : k.fragments) {
    if (onTile(p, path.back())) goal = {p.x - 8.0f, p.y - 8.0f};
  }
  follow(path, goal);
  last_ = Step::FRAGMENT;
  return true;
}

// A happy enemy in reach is tagged in passing, whatever the hero does.
void Strategy::tagInPassing() {
  for (const Body& e : scene_->enemies) keys_.fire = keys_.fire || (e.mood == Mood::HAPPY && inReach(e));
}

// Step 3, the enemies: happy ones near by are tagged first, then the
// tagged ones are set off, then the hero goes looking for the rest.
bool Strategy::engage(Tile here) {
  struct Phase {
    Mood wanted;
    size_t within;  // path length in tiles
  };
  const Phase phases[] = {{Mood::HAPPY, kTourTiles}, {Mood::TAGGED, kAnywhere}, {Mood::HAPPY, kAnywhere}};
  const std::vector<Body>& enemies = scene_->enemies;
  const int taggedNow =
      static_cast<int>(std::count_if(enemies.begin(), enemies.end(), [](const Body& e) { return e.mood == Mood::TAGGED; }));
  for (const Phase& phase : phases) {
    const bool attack = phase.wanted == Mood::TAGGED;
    // No new followers on the tour while a few already chase the hero.
    if (!attack && phase.within == kTourTiles && taggedNow >= kMostFollowing) continue;
    std::vector<Body> targets;
    for (const Body& e : enemies) {
      if (e.mood == phase.wanted) targets.push_back(e);
    }
    if (targets.empty()) continue;
    if (attack && holdAttack(here)) return true;
    if (approach(targets, attack, phase.within, here)) {
      last_ = attack ? Step::TO_TAGGED : phase.within == kTourTiles ? Step::TOUR : Step::SEEK;
      return true;
    }
  }
  return false;
}

// Hold the attack only where few are in reach: each one in reach costs 50
// a second. A bigger pile it pays for only when nothing else is left to
// set it off, and only with the energy for it; in a crowd it steps out
// first.
bool Strategy::holdAttack(Tile here) {
  int inReachNow = 0, alive = 0;
  for (const Body& e : scene_->enemies) {
    if (e.mood == Mood::SHAKING) continue;
    ++alive;
    inReachNow += inReach(e) ? 1 : 0;
  }
  const int most = alive > inReachNow
                       ? kMostInReach
                       : std::max(kMostInReach, static_cast<int>((scene_->energy - 100.0f) / 60.0f));
  // Holding fire already, a careful player goes on paying what it counted
  // on when it began (its bar falls as it planned), while the fall stays
  // within a second's attack and touch on those it took on.
  const bool planned = holdFrom_ > 0.0f && holdFrom_ - scene_->energy <= 70.0f * static_cast<float>(holdCount_);
  const int affordable = std::min(most, careful(planned ? holdFrom_ : scene_->energy));
  if (inReachNow >= 1 && inReachNow <= affordable) {
    keys_.fire = true;
    last_ = Step::HOLD;
    if (!planned) holdFrom_ = scene_->energy;
    holdCount_ = std::max(planned ? holdCount_ : 0, inReachNow);
    return true;
  }
  if (inReachNow > affordable) {
    const std::vector<Tile> path =
        route(here, [&](Tile t) { return !danger(centre(t.c), centre(t.r)) && crowd(t) <= 1; });
    if (!path.empty()) {
      follow(path, tileCorner(path.back()));
      last_ = Step::STEP_OUT;
      return true;
    }
  }
  return false;
}

// A careful player takes on no more than it lives through, with this much
// energy, for the second a set-off takes (the attack and their touch), one
// at least; the perfect mode pays for any number.
int Strategy::careful(float energy) const {
  if (manner_.reserve < 0.0f) return std::numeric_limits<int>::max();
  return std::max(1, static_cast<int>((energy - manner_.reserve) / 70.0f));
}

// To a tile from which the hero, shifted at most 4 px inside it, reaches
// one of the targets (through a wall, if need be), if one lies within
// `within` tiles.
bool Strategy::approach(const std::vector<Body>& targets, bool attack, size_t within, Tile here) {
  const Body* best = nullptr;
  auto reachTile = [&](Tile t) {
    if (danger(centre(t.c), centre(t.r))) return false;
    // Not into more than it would hold fire on once there.
    if (attack && crowd(t) > std::min(kMostInReach, careful(scene_->energy))) return false;
    for (const Body& e : targets) {
      const float dx = std::max(0.0f, std::fabs(32.0f * static_cast<float>(t.c) - e.x) - 4.0f);
      const float dy = std::max(0.0f, std::fabs(32.0f * static_cast<float>(t.r) - e.y) - 4.0f);
      if (dx + dy < 61.5f) {
        best = &e;
        return true;
      }
    }
    return false;
  };
  const std::vector<Tile> path = route(here, reachTile);
  if (path.empty() || path.size() > within + 1) return false;
  const Tile t = path.back();
  const float cx = 32.0f * static_cast<float>(t.c);
  const float cy = 32.0f * static_cast<float>(t.r);
  follow(path, {std::clamp(best->x, cx - 6.0f, cx + 6.0f), std::clamp(best->y, cy - 6.0f, cy + 6.0f)});
  return true;
}

// Step 4, nothing known to do: look at what has not been seen yet.
void Strategy::explore(Tile here) {
  const std::vector<Tile> path = route(here, [&](Tile t) { return !ground_.seen(t.c, t.r); });
  if (!path.empty()) follow(path, tileCorner(path.back()));
  last_ = Step::EXPLORE;
}

bool Strategy::inReach(const Body& e) const {
  return std::fabs(e.x - scene_->hero.x) + std::fabs(e.y - scene_->hero.y) < 63.9f;
}

// Enemies (not shaking) that a hero on this tile would have in reach.
int Strategy::crowd(Tile t) const {
  int n = 0;
  for (const Body& e : scene_->enemies) {
    if (e.mood == Mood::SHAKING) continue;
    n += (std::fabs(32.0f * static_cast<float>(t.c) - e.x) + std::fabs(32.0f * static_cast<float>(t.r) - e.y) < 72.0f) ? 1 : 0;
  }
  return n;
}

// Distance to the nearest shaking enemy, fresh burst or spark (sparks
// count from closer by).
float Strategy::clearance(float px, float py) const {
  float d = std::numeric_limits<float>::max();
  for (const Body& e : scene_->enemies) {
    if (e.mood == Mood::SHAKING) d = std::min(d, std::hypot(e.x + 16.0f - px, e.y + 16.0f - py));
  }
  for (Point b : scene_->bursts) d = std::min(d, std::hypot(b.x + 16.0f - px, b.y + 16.0f - py));
  for (Point s : scene_->sparks) d = std::min(d, std::hypot(s.x - px, s.y - py) + kSparkMargin);
  return d;
}

bool Strategy::danger(float px, float py) const { return clearance(px, py) < kSafe; }

// Breadth-first over the ground's area, through what the player takes for
// floor, to the nearest goal tile; empty when none can be reached.
template <class Goal, class Open>
std::vector<Tile> Strategy::route(Tile start, Goal isGoal, Open open) const {
  const Ground::Area a = ground_.area();
  if (a.width <= 0 || a.height <= 0) return {};
  const Tile s{start.c - a.left, start.r - a.top};
  if (s.c < 0 || s.r < 0 || s.c >= a.width || s.r >= a.height) return {};
  auto walkable = [&](int c, int r) {
    return c >= 0 && r >= 0 && c < a.width && r < a.height && ground_.walkable(c + a.left, r + a.top);
  };
  std::vector<Tile> path = tiles::route(
      a.width, a.height, walkable, s, [&](Tile x) { return isGoal(Tile{x.c + a.left, x.r + a.top}); },
      [&](Tile x) { return open(Tile{x.c + a.left, x.r + a.top}); });
  for (Tile& x : path) x = {x.c + a.left, x.r + a.top};
  return path;
}

// Along the first straight run of the path: the main axis toward the run's
// far end, the other axis onto the current tile's centre line first. On
// the last tile, onto the goal point.
void Strategy::follow(const std::vector<Tile>& path, Point goal) {
  const Scene& k = *scene_;
  if (path.size() == 1) {
    steerAxis(k.hvx, goal.x - k.hero.x, keys_.left, keys_.right, kCruise);
    steerAxis(k.hvy, goal.y - k.hero.y, keys_.up, keys_.down, kCruise);
    return;
  }
  const float hx = k.hero.x + 16.0f;
  const float hy = k.hero.y + 16.0f;
  const int dc = path[1].c - path[0].c;
  const int dr = path[1].r - path[0].r;
  size_t end = 1;
  while (end + 1 < path.size() && path[end + 1].c - path[end].c == dc && path[end + 1].r - path[end].r == dr) ++end;
  const float ex = centre(path[end].c) - hx;
  const float ey = centre(path[end].r) - hy;
  const float px = centre(path[0].c) - hx;
  const float py = centre(path[0].r) - hy;
  // Off the centre line it may go on where the floor beside the first
  // step is open too (the ball is 24 px wide in 32 px tiles).
  auto aligned = [&](float off, int sc, int sr) {
    if (std::fabs(off) < 4.0f) return true;
    const int s = off > 0.0f ? -1 : 1;  // the hero sits on this side of the line
    return std::fabs(off) < 14.0f && ground_.walkable(path[0].c + s * sc, path[0].r + s * sr) &&
           ground_.walkable(path[1].c + s * sc, path[1].r + s * sr);
  };
  if (dc != 0) {
    steerAxis(k.hvx, aligned(py, 0, 1) ? ex : 0.0f, keys_.left, keys_.right, kCruise);
    steerAxis(k.hvy, py, keys_.up, keys_.down, kAlign);
  } else {
    steerAxis(k.hvy, aligned(px, 1, 0) ? ey : 0.0f, keys_.up, keys_.down, kCruise);
    steerAxis(k.hvx, px, keys_.left, keys_.right, kAlign);
  }
}

// Bang-bang toward a speed that lets the hero stop at the point. Within
// `slack` of the wanted speed no key is held (the hero brakes by itself).
void Strategy::steerAxis(float v, float error, bool& negative, bool& positive, float top) const {
  const float e = std::fabs(error);
  float want = std::min({top, 0.7f * std::sqrt(1200.0f * e), 8.0f * e});
  if (error < 0.0f) want = -want;
  const float slack = e < 3.0f ? manner_.slack : 5.0f;
  negative = want < v - slack;
  positive = want > v + slack;
}

float ahead(float v, bool negative, bool positive, float dt) {
  const float a = positive ? 600.0f : negative ? -600.0f : 0.0f;
  if (a != 0.0f) return std::clamp(v + a * dt, -400.0f, 400.0f);
  const float braked = v + (v < 0.0f ? 1.0f : -1.0f) * 600.0f * dt;
  return v * braked > 0.0f ? braked : 0.0f;
}

}  // namespace pilot

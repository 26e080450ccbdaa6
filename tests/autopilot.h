// The autopilot of the level tests, shared with the golden trace: reads the
// world each frame and sets the keys of an actors::World for the next one.
// It decides only from what it sees, so the same world gives the same keys.
#pragma once

#include "actors_world.h"
#include "tileroute.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace actors {

// The autopilot: what a careful player does. Tag every happy enemy in passing
// (one frame of fire is enough), then hold the attack on the nearest tagged
// one until it starts to shake, run from every shaking enemy and fresh burst,
// and pick up the fragments once the sparks are gone.

using tiles::Tile;

class Autopilot {
 public:
  using State = Enemy1::State;

  Autopilot(World& w, bool takeFragments) : w_(w), takeFragments_(takeFragments) {
    Map& m = *Map::instance;
    walkable_.assign(static_cast<size_t>(m.width * m.height), 1);
    for (GameObject* o : m.getObjects(0, 0, m.width - 1, m.height - 1, -1)) {
      if (o->type == GameObject::Type::WALL) walkable_[index(m.columnOf(o->x), m.rowOf(o->y))] = 0;
    }
  }

  // Reads the world and sets the keys for the next frame.
  void steer() {
    Map& m = *Map::instance;
    const Hero& h = w_.hero();
    now_ += World::kDt;
    w_.releaseAll();
    if (!(h.energy > 0.0f)) return;

    enemies_.clear();
    for (Enemy1* e : w_.all<Enemy1>()) enemies_.push_back({e, e->x, e->y, e->state});
    // Enemies that were shaking last frame and are gone now have burst.
    for (const Shaking& s : shaking_) {
      const bool still = std::any_of(enemies_.begin(), enemies_.end(),
                                     [&](const Seen& e) { return e.enemy == s.enemy; });
      if (!still) bursts_.push_back({s.x, s.y, now_});
    }
    shaking_.clear();
    for (Enemy1* e : w_.all<Enemy1>()) {
      if (e->state == State::EXPLODING) shaking_.push_back({e, e->explodeX, e->explodeY});
    }
    std::erase_if(bursts_, [&](const Burst& b) { return now_ - b.t > 1.1f; });
    if (!takeFragments_) {
      for (Powerup* p : w_.all<Powerup>()) p->kill();  // this player never touches them
    }

    const float hx = h.x + 16.0f;
    const float hy = h.y + 16.0f;
    const Tile here{m.columnOf(hx), m.rowOf(hy)};

    // 1. Danger: run to the nearest safe tile.
    // The way out must not lead past the trouble; with no safe tile left,
    // the hero backs off as far as it can.
    if (danger(hx, hy)) {
      const float now = clearance(hx, hy);
      auto open = [&](Tile t) {
        const float c = clearance(centre(t.c), centre(t.r));
        return c > 80.0f || c >= now - 8.0f;
      };
      std::vector<Tile> path =
          route(here, [&](Tile t) { return !danger(centre(t.c), centre(t.r)); }, open);
      if (path.empty()) {
        Tile farthest = here;
        float best = clearance(hx, hy);
        route(here, [&](Tile t) {
          const float c = clearance(centre(t.c), centre(t.r));
          if (c > best) {
            best = c;
            farthest = t;
          }
          return false;
        }, open);
        path = route(here, [&](Tile t) { return t.c == farthest.c && t.r == farthest.r; }, open);
      }
      if (!path.empty()) follow(h, path, tileCorner(path.back()));
      return;
    }
    // 2. Fragments, once it is safe to fetch them.
    if (takeFragments_ && h.energy < h.maxEnergy - 5.0f) {
      std::vector<Powerup*> fragments;
      for (Powerup* p : w_.all<Powerup>()) {
        if (!p->has(GameObject::KILLED)) fragments.push_back(p);
      }
      auto at = [&](Tile t) {
        return crowd(t) == 0 && std::any_of(fragments.begin(), fragments.end(), [&](Powerup* p) {
          return m.columnOf(p->x + 8.0f) == t.c && m.rowOf(p->y + 8.0f) == t.r;
        });
      };
      std::vector<Tile> path = fragments.empty() ? std::vector<Tile>{} : route(here, at);
      if (!path.empty()) {
        Point goal = tileCorner(path.back());
        for (Powerup* p : fragments) {
          if (m.columnOf(p->x + 8.0f) == path.back().c && m.rowOf(p->y + 8.0f) == path.back().r) {
            goal = {p->x - 8.0f, p->y - 8.0f};
          }
        }
        follow(h, path, goal);
        return;
      }
    }
    // 3. Enemies: happy ones first (tagged in passing), then the tagged ones.
    bool happyInReach = false;
    for (const Seen& e : enemies_) {
      happyInReach = happyInReach || (e.state == State::HAPPY && inReach(h.x, h.y, e));
    }
    if (happyInReach) w_.hold(ACTION_FIRE);
    // Happy enemies near by are tagged first, then the tagged ones are set
    // off, then the hero goes looking for the rest.
    struct Phase {
      std::vector<State> wanted;
      size_t within;  // path length in tiles
    };
    const std::vector<Phase> phases = {{{State::HAPPY}, kTourTiles},
                                       {{State::TAGGED}, kAnywhere},
                                       {{State::HAPPY}, kAnywhere}};
    for (const Phase& phase : phases) {
      const std::vector<State>& wanted = phase.wanted;
      const bool attack = std::find(wanted.begin(), wanted.end(), State::TAGGED) != wanted.end();
      std::vector<Seen> targets;
      for (const Seen& e : enemies_) {
        if (std::find(wanted.begin(), wanted.end(), e.state) != wanted.end()) targets.push_back(e);
      }
      if (targets.empty()) continue;
      if (attack) {
        // Hold the attack only where few are in reach: each one in reach
        // costs 50 a second. In a crowd, step out of it first.
        int inReachNow = 0;
        for (const Seen& e : enemies_) inReachNow += (e.state != State::EXPLODING && inReach(h.x, h.y, e)) ? 1 : 0;
        if (inReachNow >= 1 && inReachNow <= kMostInReach) {
          w_.hold(ACTION_FIRE);
          return;
        }
        if (inReachNow > kMostInReach) {
          std::vector<Tile> path = route(here, [&](Tile t) { return !danger(centre(t.c), centre(t.r)) && crowd(t) <= 1; });
          if (!path.empty()) {
            follow(h, path, tileCorner(path.back()));
            return;
          }
        }
      }
      // A tile from which the hero, shifted at most 4 px inside it, reaches
      // an enemy (through a wall, if need be).
      const Seen* best = nullptr;
      auto reachTile = [&](Tile t) {
        if (danger(centre(t.c), centre(t.r))) return false;
        if (attack && crowd(t) > kMostInReach) return false;
        for (const Seen& e : targets) {
          const float dx = std::max(0.0f, std::fabs(32.0f * static_cast<float>(t.c) - e.x) - 4.0f);
          const float dy = std::max(0.0f, std::fabs(32.0f * static_cast<float>(t.r) - e.y) - 4.0f);
          if (dx + dy < 61.5f) {
            best = &e;
            return true;
          }
        }
        return false;
      };
      std::vector<Tile> path = route(here, reachTile);
      if (path.empty() || path.size() > phase.within + 1) continue;  // too far for this phase
      const Tile t = path.back();
      const float cx = 32.0f * static_cast<float>(t.c);
      const float cy = 32.0f * static_cast<float>(t.r);
      follow(h, path, {std::clamp(best->x, cx - 6.0f, cx + 6.0f), std::clamp(best->y, cy - 6.0f, cy + 6.0f)});
      return;
    }
  }

 private:
  struct Seen {
    const Enemy1* enemy;  // compared, never followed: it may be gone
    float x, y;
    State state;
  };
  struct Shaking {
    const Enemy1* enemy;
    float x, y;
  };
  struct Point {
    float x, y;  // a hero position (top-left of its image)
  };
  struct Burst {
    float x, y, t;
  };

  static float centre(int i) { return 32.0f * static_cast<float>(i) + 16.0f; }
  size_t index(int c, int r) const { return static_cast<size_t>(r * Map::instance->width + c); }
  bool walkable(int c, int r) const {
    const Map& m = *Map::instance;
    return c >= 0 && r >= 0 && c < m.width && r < m.height && walkable_[index(c, r)] != 0;
  }
  static bool inReach(float x, float y, const Seen& e) {
    return std::fabs(e.x - x) + std::fabs(e.y - y) < 63.9f;
  }

  // Enemies (not shaking) that a hero on this tile would have in reach.
  int crowd(Tile t) const {
    int n = 0;
    for (const Seen& e : enemies_) {
      if (e.state == State::EXPLODING) continue;
      n += (std::fabs(32.0f * static_cast<float>(t.c) - e.x) + std::fabs(32.0f * static_cast<float>(t.r) - e.y) < 72.0f) ? 1 : 0;
    }
    return n;
  }

  // Distance to the nearest shaking enemy or fresh burst.
  float clearance(float px, float py) const {
    float d = std::numeric_limits<float>::max();
    for (const Seen& e : enemies_) {
      if (e.state == State::EXPLODING) d = std::min(d, std::hypot(e.x + 16.0f - px, e.y + 16.0f - py));
    }
    for (const Burst& b : bursts_) d = std::min(d, std::hypot(b.x + 16.0f - px, b.y + 16.0f - py));
    return d;
  }

  // Too near a shaking enemy or a burst less than a second old.
  bool danger(float px, float py) const {
    for (const Seen& e : enemies_) {
      if (e.state == State::EXPLODING && std::hypot(e.x + 16.0f - px, e.y + 16.0f - py) < kSafe) return true;
    }
    for (const Burst& b : bursts_) {
      if (std::hypot(b.x + 16.0f - px, b.y + 16.0f - py) < kSafe) return true;
    }
    return false;
  }

  static Point tileCorner(Tile t) {
    return {32.0f * static_cast<float>(t.c), 32.0f * static_cast<float>(t.r)};
  }

  // Breadth-first over the floor (every tile but the walls) to the nearest
  // goal tile; empty when none can be reached.
  template <class Goal, class Open = tiles::AnyTile>
  std::vector<Tile> route(Tile start, Goal isGoal, Open open = {}) const {
    const Map& m = *Map::instance;
    return tiles::route(m.width, m.height, [this](int c, int r) { return walkable(c, r); }, start, isGoal, open);
  }

  // Along the first straight run of the path: the main axis toward the run's
  // far end, the other axis onto the current tile's centre line first. On
  // the last tile, onto the goal point.
  void follow(const Hero& h, const std::vector<Tile>& path, Point goal) {
    if (path.size() == 1) {
      steerAxis(h.vx, goal.x - h.x, ACTION_LEFT, ACTION_RIGHT, kCruise);
      steerAxis(h.vy, goal.y - h.y, ACTION_UP, ACTION_DOWN, kCruise);
      return;
    }
    const float hx = h.x + 16.0f;
    const float hy = h.y + 16.0f;
    const int dc = path[1].c - path[0].c;
    const int dr = path[1].r - path[0].r;
    size_t end = 1;
    while (end + 1 < path.size() && path[end + 1].c - path[end].c == dc && path[end + 1].r - path[end].r == dr) ++end;
    const float ex = centre(path[end].c) - hx;
    const float ey = centre(path[end].r) - hy;
    const float px = centre(path[0].c) - hx;
    const float py = centre(path[0].r) - hy;
    if (dc != 0) {
      steerAxis(h.vx, std::fabs(py) < 4.0f ? ex : 0.0f, ACTION_LEFT, ACTION_RIGHT, kCruise);
      steerAxis(h.vy, py, ACTION_UP, ACTION_DOWN, kAlign);
    } else {
      steerAxis(h.vy, std::fabs(px) < 4.0f ? ey : 0.0f, ACTION_UP, ACTION_DOWN, kCruise);
      steerAxis(h.vx, px, ACTION_LEFT, ACTION_RIGHT, kAlign);
    }
  }

  // Bang-bang toward a speed that lets the hero stop at the point.
  void steerAxis(float v, float error, int32_t negative, int32_t positive, float top) {
    const float e = std::fabs(error);
    float want = std::min({top, 0.7f * std::sqrt(1200.0f * e), 8.0f * e});
    if (error < 0.0f) want = -want;
    w_.hold(negative, false);
    w_.hold(positive, false);
    if (want > v + 5.0f) {
      w_.hold(positive);
    } else if (want < v - 5.0f) {
      w_.hold(negative);
    }
  }

  static constexpr float kSafe = 220.0f;
  static constexpr int kMostInReach = 3;  // enemies in reach it will pay for at once
  static constexpr size_t kTourTiles = 8;  // happy enemies this near are tagged first
  static constexpr size_t kAnywhere = 100000;
  static constexpr float kCruise = 260.0f;
  static constexpr float kAlign = 150.0f;

  World& w_;
  bool takeFragments_;
  std::vector<char> walkable_;
  std::vector<Seen> enemies_;
  std::vector<Shaking> shaking_;
  std::vector<Burst> bursts_;
  float now_ = 0.0f;
};

}  // namespace actors

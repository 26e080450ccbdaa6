// The shipped levels: every file follows the level rules, and each one can be
// cleared. An autopilot plays each level through the input manager's key
// table, the real registry pass, the view and the game controller's frame, at
// a fixed frame time with a seeded generator, until "Well done!" rises.
#include "actors_world.h"

#include "texturemanager.h"
#include "tileroute.h"
#include "view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <ostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

using actors::World;
using State = Enemy1::State;

namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> shippedLevels() {
  MapList list(sourceDataDir());
  return list.getMaps();
}

TEST(ShippedLevels, AtLeastEightInOrderOfPlay) {
  const std::vector<std::string> names = shippedLevels();
  ASSERT_GE(names.size(), 8u);
  // map1.txt ... map9.txt, then letters: the list order is the order of play.
  const std::string order = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(names[i].size(), 8u);
    EXPECT_EQ(names[i].substr(0, 3), "map");
    EXPECT_EQ(names[i].substr(4), ".txt");
    EXPECT_EQ(names[i][3], order[i]) << "no gaps in the numbering";
  }
}

TEST(ShippedLevels, EachIsClosedByWallsHasOneHeroAndOnlyLevelCharacters) {
  for (const std::string& name : shippedLevels()) {
    SCOPED_TRACE(name);
    const std::string text = slurp(sourceDataDir() + "/" + name);
    ASSERT_EQ(text.find('\r'), std::string::npos) << "plain line feeds";
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_GE(lines.size(), 3u);
    const size_t width = lines[0].size();
    ASSERT_GE(width, 3u);
    int heroes = 0;
    int enemies = 0;
    for (size_t r = 0; r < lines.size(); ++r) {
      const std::string& line = lines[r];
      ASSERT_EQ(line.size(), width) << "row " << r << " is as wide as the first";
      EXPECT_EQ(line.front(), '=') << "row " << r;
      EXPECT_EQ(line.back(), '=') << "row " << r;
      for (size_t c = 0; c < width; ++c) {
        const char ch = line[c];
        EXPECT_NE(std::string("=x@ ").find(ch), std::string::npos) << "row " << r << " col " << c;
        if (r == 0 || r + 1 == lines.size()) {
          EXPECT_EQ(ch, '=') << "row " << r << " col " << c;
        }
        heroes += ch == '@';
        enemies += ch == 'x';
      }
    }
    EXPECT_EQ(heroes, 1);
    EXPECT_GE(enemies, 2);

    // The game's own loader agrees.
    World w;
    enemyCount = 0;
    Map map(name, sourceDataDir());
    EXPECT_EQ(map.width, static_cast<int32_t>(width));
    EXPECT_EQ(map.height, static_cast<int32_t>(lines.size()));
    EXPECT_EQ(w.all<Hero>().size(), 1u);
    EXPECT_EQ(enemyCount, enemies);
  }
}

// ---------------------------------------------------------------------------
// The autopilot: what a careful player does. Tag every happy enemy in passing
// (one frame of fire is enough), then hold the attack on the nearest tagged
// one until it starts to shake, run from every shaking enemy and fresh burst,
// pick up the fragments once the sparks are gone, and look around when no
// enemy is known.
//
// It plays from what it knows. The perfect pilot knows the whole level at
// every frame. The human pilot knows only what the window showed a reaction
// time ago (the objects on screen; an enemy's state only by its image),
// remembers what it saw, holds each key for a few frames at least, and errs.

using tiles::Tile;
struct Point {
  float x, y;  // a position (top-left of an image)
};
struct Body {
  const void* id;  // compared, never followed: it may be gone
  float x, y;
  State state;
};

// One look at the level.
struct Glance {
  float t = 0.0f;
  float viewX = 0.0f, viewY = 0.0f;
  Point hero{};
  float hvx = 0.0f, hvy = 0.0f;
  float energy = 0.0f, maxEnergy = 0.0f;
  std::vector<Body> enemies;
  std::vector<Point> fragments;
};

Glance glanceHero(float t) {
  Glance g;
  g.t = t;
  g.viewX = View::instance->x;
  g.viewY = View::instance->y;
  const Hero& h = *Hero::instance;
  g.hero = {h.x, h.y};
  g.hvx = h.vx;
  g.hvy = h.vy;
  g.energy = h.energy;
  g.maxEnergy = h.maxEnergy;
  return g;
}

// Everything, exactly (a shaking enemy at the centre of its shaking).
Glance glanceAll(const World& w, float t) {
  Glance g = glanceHero(t);
  for (Enemy1* e : w.all<Enemy1>()) {
    const bool shaking = e->state == State::EXPLODING;
    g.enemies.push_back({e, shaking ? e->explodeX : e->x, shaking ? e->explodeY : e->y, e->state});
  }
  for (Powerup* p : w.all<Powerup>()) {
    if (!p->has(GameObject::KILLED)) g.fragments.push_back({p->x, p->y});
  }
  return g;
}

// What the window shows: the objects whose image lies at least partly in
// it, and an enemy's state only by its image.
class Window {
 public:
  Window()
      : happy_(TextureManager::instance->getTexture("enemy1_happy.png")),
        tagged_(TextureManager::instance->getTexture("enemy1_tagged.png")) {}

  Glance look(float t) const {
    Glance g = glanceHero(t);
    Map& m = *Map::instance;
    const float left = g.viewX, top = g.viewY;
    const float right = left + kWindowW, bottom = top + kWindowH;
    for (GameObject* o : m.getObjects(m.columnOf(left - 32.0f), m.rowOf(top - 32.0f), m.columnOf(right),
                                      m.rowOf(bottom), -1)) {
      if (o->texture == nullptr || o->has(GameObject::KILLED)) continue;
      if (o->x >= right || o->y >= bottom || o->x + static_cast<float>(o->texture->w) <= left ||
          o->y + static_cast<float>(o->texture->h) <= top) {
        continue;
      }
      if (o->type == GameObject::Type::ENEMY) {
        const State s = o->texture == happy_ ? State::HAPPY : o->texture == tagged_ ? State::TAGGED : State::EXPLODING;
        g.enemies.push_back({o, o->x, o->y, s});
      } else if (o->type == GameObject::Type::POWERUP) {
        g.fragments.push_back({o->x, o->y});
      }
    }
    return g;
  }
  static constexpr float kWindowW = 640.0f;
  static constexpr float kWindowH = 480.0f;

 private:
  const SDL_Surface* happy_;
  const SDL_Surface* tagged_;
};

struct Keys {
  bool up = false, down = false, left = false, right = false, fire = false;
};

// The strategy, over what the pilot knows: the latest glance (with the
// remembered enemies in it), which tiles are walls to its knowledge, and
// which tiles it has seen.
class Pilot {
 public:
  // slack: px/s of drift it lets the brakes take care of.
  explicit Pilot(float slack = 5.0f) : slack_(slack) {
    const Map& m = *Map::instance;
    wall_.assign(static_cast<size_t>(m.width * m.height), 0);
    seen_.assign(wall_.size(), 0);
    for (GameObject* o : Map::instance->getObjects(0, 0, m.width - 1, m.height - 1, -1)) {
      if (o->type == GameObject::Type::WALL) wall_[index(m.columnOf(o->x), m.rowOf(o->y))] = 1;
    }
  }

  // Tiles in this rectangle of map pixels have been seen.
  void saw(float left, float top, float right, float bottom) {
    const Map& m = *Map::instance;
    for (int r = m.rowOf(top); r <= m.rowOf(bottom - 1.0f); ++r) {
      for (int c = m.columnOf(left); c <= m.columnOf(right - 1.0f); ++c) seen_[index(c, r)] = 1;
    }
  }
  void sawEverything() { seen_.assign(seen_.size(), 1); }

  Keys decide(const Glance& k) {
    const Map& m = *Map::instance;
    keys_ = {};
    now_ = k.t;
    if (!(k.energy > 0.0f)) return keys_;
    hero_ = k.hero;
    hvx_ = k.hvx;
    hvy_ = k.hvy;
    enemies_ = k.enemies;
    // Enemies that were shaking last time and are gone now have burst.
    for (const Body& s : shaking_) {
      const bool still = std::any_of(enemies_.begin(), enemies_.end(), [&](const Body& e) { return e.id == s.id; });
      if (!still) bursts_.push_back({s.x, s.y, now_});
    }
    shaking_.clear();
    for (const Body& e : enemies_) {
      if (e.state == State::EXPLODING) shaking_.push_back(e);
    }
    std::erase_if(bursts_, [&](const Burst& b) { return now_ - b.t > 1.1f; });

    const float hx = hero_.x + 16.0f;
    const float hy = hero_.y + 16.0f;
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
      // Keep to the way out chosen before while it stays safe.
      std::vector<Tile> path;
      if (escaping_ && !danger(centre(escape_.c), centre(escape_.r)) && crowd(escape_) == 0) {
        path = route(here, [&](Tile t) { return t.c == escape_.c && t.r == escape_.r; }, open);
      }
      // Out of the sparks, and not into the arms of those that follow.
      if (path.empty()) path = route(here, [&](Tile t) { return !danger(centre(t.c), centre(t.r)) && crowd(t) == 0; }, open);
      if (path.empty()) path = route(here, [&](Tile t) { return !danger(centre(t.c), centre(t.r)); }, open);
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
      if (!path.empty()) {
        escaping_ = true;
        escape_ = path.back();
        follow(path, tileCorner(path.back()));
      }
      return keys_;
    }
    escaping_ = false;
    // 2. Fragments, once it is safe to fetch them.
    if (k.energy < k.maxEnergy - 5.0f && !k.fragments.empty()) {
      auto at = [&](Tile t) {
        return crowd(t) == 0 && std::any_of(k.fragments.begin(), k.fragments.end(), [&](Point p) {
          return m.columnOf(p.x + 8.0f) == t.c && m.rowOf(p.y + 8.0f) == t.r;
        });
      };
      std::vector<Tile> path = route(here, at);
      if (!path.empty() && path.size() <= kFragmentTiles) {
        Point goal = tileCorner(path.back());
        for (Point p : k.fragments) {
          if (m.columnOf(p.x + 8.0f) == path.back().c && m.rowOf(p.y + 8.0f) == path.back().r) goal = {p.x - 8.0f, p.y - 8.0f};
        }
        follow(path, goal);
        return keys_;
      }
    }
    // 3. Enemies: happy ones near by are tagged first (in passing), then the
    // tagged ones are set off, then the hero goes looking for the rest.
    bool happyInReach = false;
    for (const Body& e : enemies_) happyInReach = happyInReach || (e.state == State::HAPPY && inReach(e));
    if (happyInReach) keys_.fire = true;
    struct Phase {
      State wanted;
      size_t within;  // path length in tiles
    };
    const Phase phases[] = {{State::HAPPY, kTourTiles}, {State::TAGGED, kAnywhere}, {State::HAPPY, kAnywhere}};
    int taggedNow = 0;
    for (const Body& e : enemies_) taggedNow += e.state == State::TAGGED ? 1 : 0;
    for (const Phase& phase : phases) {
      const bool attack = phase.wanted == State::TAGGED;
      // No new followers on the tour while a few already chase the hero.
      if (!attack && phase.within == kTourTiles && taggedNow >= kMostFollowing) continue;
      std::vector<Body> targets;
      for (const Body& e : enemies_) {
        if (e.state == phase.wanted) targets.push_back(e);
      }
      if (targets.empty()) continue;
      if (attack) {
        // Hold the attack only where few are in reach: each one in reach
        // costs 50 a second. In a crowd, step out of it first.
        int inReachNow = 0;
        for (const Body& e : enemies_) inReachNow += (e.state != State::EXPLODING && inReach(e)) ? 1 : 0;
        // A bigger pile it pays for only when nothing else is left to set it
        // off, and only with the energy for it.
        int alive = 0;
        for (const Body& e : enemies_) alive += e.state != State::EXPLODING ? 1 : 0;
        const int affordable = alive > inReachNow ? kMostInReach
                                                  : std::max(kMostInReach, static_cast<int>((k.energy - 100.0f) / 60.0f));
        if (inReachNow >= 1 && inReachNow <= affordable) {
          keys_.fire = true;
          return keys_;
        }
        if (inReachNow > kMostInReach) {
          std::vector<Tile> path = route(here, [&](Tile t) { return !danger(centre(t.c), centre(t.r)) && crowd(t) <= 1; });
          if (!path.empty()) {
            follow(path, tileCorner(path.back()));
            return keys_;
          }
        }
      }
      // A tile from which the hero, shifted at most 4 px inside it, reaches
      // an enemy (through a wall, if need be).
      const Body* best = nullptr;
      auto reachTile = [&](Tile t) {
        if (danger(centre(t.c), centre(t.r))) return false;
        if (attack && crowd(t) > kMostInReach) return false;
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
      std::vector<Tile> path = route(here, reachTile);
      if (path.empty() || path.size() > phase.within + 1) continue;  // too far for this phase
      const Tile t = path.back();
      const float cx = 32.0f * static_cast<float>(t.c);
      const float cy = 32.0f * static_cast<float>(t.r);
      follow(path, {std::clamp(best->x, cx - 6.0f, cx + 6.0f), std::clamp(best->y, cy - 6.0f, cy + 6.0f)});
      return keys_;
    }
    // 4. Nothing known to do: look at what has not been seen yet.
    std::vector<Tile> path = route(here, [&](Tile t) { return seen_[index(t.c, t.r)] == 0; });
    if (!path.empty()) follow(path, tileCorner(path.back()));
    return keys_;
  }

 private:
  struct Burst {
    float x, y, t;
  };

  static float centre(int i) { return 32.0f * static_cast<float>(i) + 16.0f; }
  static Point tileCorner(Tile t) { return {32.0f * static_cast<float>(t.c), 32.0f * static_cast<float>(t.r)}; }
  size_t index(int c, int r) const { return static_cast<size_t>(r * Map::instance->width + c); }
  // Walls not yet seen are not known: the pilot hopes for a way through.
  bool walkable(int c, int r) const {
    const Map& m = *Map::instance;
    if (c < 0 || r < 0 || c >= m.width || r >= m.height) return false;
    const size_t i = index(c, r);
    return wall_[i] == 0 || seen_[i] == 0;
  }
  bool inReach(const Body& e) const { return std::fabs(e.x - hero_.x) + std::fabs(e.y - hero_.y) < 63.9f; }

  // Enemies (not shaking) that a hero on this tile would have in reach.
  int crowd(Tile t) const {
    int n = 0;
    for (const Body& e : enemies_) {
      if (e.state == State::EXPLODING) continue;
      n += (std::fabs(32.0f * static_cast<float>(t.c) - e.x) + std::fabs(32.0f * static_cast<float>(t.r) - e.y) < 72.0f) ? 1 : 0;
    }
    return n;
  }

  // Distance to the nearest shaking enemy or fresh burst.
  float clearance(float px, float py) const {
    float d = std::numeric_limits<float>::max();
    for (const Body& e : enemies_) {
      if (e.state == State::EXPLODING) d = std::min(d, std::hypot(e.x + 16.0f - px, e.y + 16.0f - py));
    }
    for (const Burst& b : bursts_) d = std::min(d, std::hypot(b.x + 16.0f - px, b.y + 16.0f - py));
    return d;
  }
  bool danger(float px, float py) const { return clearance(px, py) < kSafe; }

  // Breadth-first over what it takes for floor (see walkable) to the nearest
  // goal tile; empty when none can be reached.
  template <class Goal, class Open = tiles::AnyTile>
  std::vector<Tile> route(Tile start, Goal isGoal, Open open = {}) const {
    const Map& m = *Map::instance;
    return tiles::route(m.width, m.height, [this](int c, int r) { return walkable(c, r); }, start, isGoal, open);
  }

  // Along the first straight run of the path: the main axis toward the run's
  // far end, the other axis onto the current tile's centre line first. On
  // the last tile, onto the goal point.
  void follow(const std::vector<Tile>& path, Point goal) {
    if (path.size() == 1) {
      steerAxis(hvx_, goal.x - hero_.x, keys_.left, keys_.right, kCruise);
      steerAxis(hvy_, goal.y - hero_.y, keys_.up, keys_.down, kCruise);
      return;
    }
    const float hx = hero_.x + 16.0f;
    const float hy = hero_.y + 16.0f;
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
      return std::fabs(off) < 14.0f && walkable(path[0].c + s * sc, path[0].r + s * sr) &&
             walkable(path[1].c + s * sc, path[1].r + s * sr);
    };
    if (dc != 0) {
      steerAxis(hvx_, aligned(py, 0, 1) ? ex : 0.0f, keys_.left, keys_.right, kCruise);
      steerAxis(hvy_, py, keys_.up, keys_.down, kAlign);
    } else {
      steerAxis(hvy_, aligned(px, 1, 0) ? ey : 0.0f, keys_.up, keys_.down, kCruise);
      steerAxis(hvx_, px, keys_.left, keys_.right, kAlign);
    }
  }

  // Bang-bang toward a speed that lets the hero stop at the point.
  // Within `slack` of the wanted speed no key is held (the hero brakes by
  // itself).
  void steerAxis(float v, float error, bool& negative, bool& positive, float top) const {
    const float e = std::fabs(error);
    float want = std::min({top, 0.7f * std::sqrt(1200.0f * e), 8.0f * e});
    if (error < 0.0f) want = -want;
    const float slack = e < 3.0f ? slack_ : 5.0f;
    negative = want < v - slack;
    positive = want > v + slack;
  }

  static constexpr float kSafe = 220.0f;
  static constexpr int kMostInReach = 3;  // enemies in reach it will pay for at once
  static constexpr size_t kTourTiles = 8;  // happy enemies this near are tagged first
  static constexpr int kMostFollowing = 6;  // tagged ones it lets chase it before setting them off
  static constexpr size_t kFragmentTiles = 12;  // fragments farther away are not worth the trip
  static constexpr size_t kAnywhere = 100000;
  static constexpr float kCruise = 260.0f;
  static constexpr float kAlign = 150.0f;

  float slack_;
  std::vector<char> wall_;
  std::vector<char> seen_;
  Keys keys_;
  float now_ = 0.0f;
  Point hero_{};
  float hvx_ = 0.0f, hvy_ = 0.0f;
  std::vector<Body> enemies_;
  std::vector<Body> shaking_;
  std::vector<Burst> bursts_;
  bool escaping_ = false;
  Tile escape_{};
};

// How a person differs from the perfect pilot. Each run draws its own from
// the seed.
struct Person {
  float reactionMin = 0.150f;  // s from what the window shows to the keys
  float reactionMax = 0.250f;
  float decisionMin = 0.07f;  // s between two changes of mind, at least
  float decisionMax = 0.12f;
  float slipsPerSecond = 0.25f;  // a wrong direction held for a moment
  float lapsesPerSecond = 0.08f;  // looking away: the keys stay as they were
  float misjudgePx = 4.0f;       // error in where it sees each enemy
  float slack = 60.0f;           // px/s of drift it leaves to the brakes when standing
};

enum class Mode { PERFECT, HUMAN };

class Player {
 public:
  Player(World& w, Mode mode, uint32_t seed)
      : w_(w), mode_(mode), rng_(seed * 2654435761u + 17u), pilot_(mode == Mode::HUMAN ? person_.slack : 5.0f) {
    if (mode_ == Mode::PERFECT) pilot_.sawEverything();
  }

  // Reads the level and sets the keys for the next frame.
  void step(float t) {
    if (mode_ == Mode::PERFECT) {
      apply(pilot_.decide(glanceAll(w_, t)));
      return;
    }
    history_.push_back(window_.look(t));
    while (history_.size() > 32) history_.pop_front();
    if (t >= nextReaction_) {
      reaction_ = uniform(person_.reactionMin, person_.reactionMax);
      nextReaction_ = t + 0.5f;
    }
    if (t < nextDecision_) {  // between two decisions the keys stay as they are
      press(t, {held_[0], held_[1], held_[2], held_[3], held_[4]});
      return;
    }
    nextDecision_ = t + uniform(person_.decisionMin, person_.decisionMax);
    if (t < busyUntil_ || chance(person_.lapsesPerSecond * 0.1f)) {
      // A slip or a lapse: the keys stay as they were.
      if (t >= busyUntil_) busyUntil_ = t + uniform(0.2f, 0.5f);
      press(t, {held_[0], held_[1], held_[2], held_[3], held_[4]});
      return;
    }
    // The latest glance at least a reaction time old.
    size_t i = history_.size() - 1;
    while (i > 0 && t - history_[i].t < reaction_) --i;
    Glance g = history_[i];
    know(g);
    // Its own ball it follows ahead by the keys it knows it pressed since.
    for (const Pressed& p : pressed_) {
      if (p.t < g.t) continue;
      g.hvx = ahead(g.hvx, p.keys.left, p.keys.right);
      g.hvy = ahead(g.hvy, p.keys.up, p.keys.down);
      g.hero.x += g.hvx * World::kDt;
      g.hero.y += g.hvy * World::kDt;
    }
    Keys want = pilot_.decide(g);
    if (chance(person_.slipsPerSecond * 0.1f)) {
      want.left = chance(0.5f);
      want.right = !want.left && chance(0.5f);
      want.up = chance(0.5f);
      want.down = !want.up && chance(0.5f);
      busyUntil_ = t + uniform(0.1f, 0.3f);
    }
    press(t, want);
  }

 private:
  struct Pressed {
    float t;
    Keys keys;
  };
  struct Memory {
    Body body;
    float dx, dy;  // how far off it sees this one
    float misjudgedAt;
  };

  // What a glance adds to what it remembers.
  void know(Glance& g) {
    pilot_.saw(g.viewX, g.viewY, g.viewX + Window::kWindowW, g.viewY + Window::kWindowH);
    for (const Body& e : g.enemies) {
      auto it = std::find_if(memory_.begin(), memory_.end(), [&](const Memory& m) { return m.body.id == e.id; });
      if (it == memory_.end()) {
        memory_.push_back({e, 0.0f, 0.0f, -1.0f});
        it = memory_.end() - 1;
      }
      // A shaking one is seen where it started to shake, not at each jolt.
      const bool stillShaking = e.state == State::EXPLODING && it->body.state == State::EXPLODING;
      it->body = stillShaking ? Body{e.id, it->body.x, it->body.y, e.state} : e;
      if (g.t - it->misjudgedAt > 0.5f) {
        it->dx = normal(person_.misjudgePx);
        it->dy = normal(person_.misjudgePx);
        it->misjudgedAt = g.t;
      }
    }
    // Remembered where the window shows nothing: gone.
    std::erase_if(memory_, [&](const Memory& m) {
      const bool shown = std::any_of(g.enemies.begin(), g.enemies.end(), [&](const Body& e) { return e.id == m.body.id; });
      const float cx = m.body.x + 16.0f, cy = m.body.y + 16.0f;
      const bool inView = cx > g.viewX && cx < g.viewX + Window::kWindowW && cy > g.viewY && cy < g.viewY + Window::kWindowH;
      return !shown && inView;
    });
    g.enemies.clear();
    for (const Memory& m : memory_) g.enemies.push_back({m.body.id, m.body.x + m.dx, m.body.y + m.dy, m.body.state});
  }

  void press(float t, const Keys& want) {
    const bool wanted[5] = {want.up, want.down, want.left, want.right, want.fire};
    for (size_t k = 0; k < 5; ++k) {
      held_[k] = wanted[k];
    }
    const Keys now{held_[0], held_[1], held_[2], held_[3], held_[4]};
    apply(now);
    pressed_.push_back({t, now});
    while (pressed_.size() > 32) pressed_.pop_front();
  }

  // The hero's steering on one axis, as the player expects it.
  static float ahead(float v, bool negative, bool positive) {
    const float a = positive ? 600.0f : negative ? -600.0f : 0.0f;
    if (a != 0.0f) return std::clamp(v + a * World::kDt, -400.0f, 400.0f);
    const float braked = v + (v < 0.0f ? 1.0f : -1.0f) * 600.0f * World::kDt;
    return v * braked > 0.0f ? braked : 0.0f;
  }

  void apply(const Keys& k) {
    w_.releaseAll();
    w_.hold(ACTION_UP, k.up);
    w_.hold(ACTION_DOWN, k.down);
    w_.hold(ACTION_LEFT, k.left);
    w_.hold(ACTION_RIGHT, k.right);
    w_.hold(ACTION_FIRE, k.fire);
  }

  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
  float normal(float s) { return std::normal_distribution<float>(0.0f, s)(rng_); }
  bool chance(float p) { return uniform(0.0f, 1.0f) < p; }

  World& w_;
  Mode mode_;
  std::mt19937 rng_;
  Person person_;
  Pilot pilot_;
  Window window_;
  std::deque<Glance> history_;
  std::vector<Memory> memory_;
  std::deque<Pressed> pressed_;
  float reaction_ = 0.2f;
  float nextReaction_ = 0.0f;
  float busyUntil_ = 0.0f;
  float nextDecision_ = 0.0f;
  bool held_[5] = {};
};

// Stacked enemies (the enemies never block each other) that stay together:
// a pile too big to attack can make a level unwinnable.
class PileWatch {
 public:
  void look(const World& w, float t) {
    std::vector<const Enemy1*> live;
    for (Enemy1* e : w.all<Enemy1>()) {
      if (e->state != State::EXPLODING) live.push_back(e);
    }
    std::vector<Pile> now;
    std::vector<char> taken(live.size(), 0);
    for (size_t i = 0; i < live.size(); ++i) {
      if (taken[i]) continue;
      Pile p;
      p.members.push_back(live[i]);
      taken[i] = 1;
      for (size_t k = 0; k < p.members.size(); ++k) {
        for (size_t j = 0; j < live.size(); ++j) {
          if (!taken[j] && std::fabs(live[j]->x - p.members[k]->x) < kTouching &&
              std::fabs(live[j]->y - p.members[k]->y) < kTouching) {
            taken[j] = 1;
            p.members.push_back(live[j]);
          }
        }
      }
      largest = std::max(largest, p.members.size());
      if (p.members.size() <= kFew) continue;
      p.since = t;
      for (const Pile& old : piles_) {
        size_t common = 0;
        for (const Enemy1* e : p.members) common += std::count(old.members.begin(), old.members.end(), e);
        if (common > kFew) p.since = std::min(p.since, old.since);
      }
      longest = std::max(longest, t - p.since);
      now.push_back(std::move(p));
    }
    piles_ = std::move(now);
  }
  size_t largest = 0;   // enemies in the biggest pile seen
  float longest = 0.0f;  // s the longest-lived pile of more than a few stayed
  static constexpr size_t kFew = 4;
  static constexpr float kTouching = 8.0f;  // px apart on both axes: one pile

 private:
  struct Pile {
    std::vector<const Enemy1*> members;
    float since = 0.0f;
  };
  std::vector<Pile> piles_;
};

struct Playthrough {
  bool wellDone = false;
  bool gameOver = false;
  float seconds = 0.0f;
  float energyLeft = 0.0f;
  int chained = 0;  // "Enemy1 hit by particle."
  float maxViewX = 0.0f;
  float maxViewY = 0.0f;
  size_t largestPile = 0;
  float longestPile = 0.0f;  // s
};

// Plays one shipped level through the game controller's frame.
Playthrough play(const std::string& name, Mode mode, uint32_t seed, bool takeFragments = true,
                 float limitSeconds = 240.0f) {
  World w({sourceDataDir(), true});
  w.game->startLevel(name);
  Rng::seed(seed);
  Player player(w, mode, seed);
  PileWatch piles;
  Playthrough run;
  std::string out;
  const int frames = static_cast<int>(limitSeconds / World::kDt);
  const bool trace = std::getenv("QB_AUTOPILOT_TRACE") != nullptr;  // a line every 0.24 s
  for (int i = 0; i < frames && !run.wellDone && !run.gameOver; ++i) {
    const float t = static_cast<float>(i) * World::kDt;
    if (!takeFragments) {
      for (Powerup* p : w.all<Powerup>()) p->kill();  // this player never touches them
    }
    player.step(t);
    out = captureStdout([&] {
      w.services.fakeClock.now += World::kFrameMs;
      w.input->update();
      w.game->playFrame();
    });
    run.wellDone = out.find("add message text=Well done!\n") != std::string::npos;
    run.gameOver = out.find("add message text=Game Over!\n") != std::string::npos;
    run.chained += actors::countLines(out, "Enemy1 hit by particle.\n");
    run.maxViewX = std::max(run.maxViewX, View::instance->x);
    run.maxViewY = std::max(run.maxViewY, View::instance->y);
    run.seconds = t + World::kDt;
    if (i % 8 == 0) piles.look(w, run.seconds);
    if (trace && i % (std::getenv("QB_TRACE_EVERY") ? std::atoi(std::getenv("QB_TRACE_EVERY")) : 15) == 0 && Hero::instance != nullptr) {
      const Hero& h = *Hero::instance;
      int happy = 0, tagged = 0, shaking = 0;
      for (Enemy1* e : w.all<Enemy1>()) {
        happy += e->state == State::HAPPY;
        tagged += e->state == State::TAGGED;
        shaking += e->state == State::EXPLODING;
      }
      std::fprintf(stderr, "%6.2f hero (%6.1f,%6.1f) v (%6.1f,%6.1f) e %5.1f fire %d keys %d%d%d%d | %d/%d/%d particles %zu fragments %zu\n",
                   static_cast<double>(run.seconds), static_cast<double>(h.x), static_cast<double>(h.y),
                   static_cast<double>(h.vx), static_cast<double>(h.vy), static_cast<double>(h.energy),
                   w.keys[SDLK_SPACE], w.keys[SDLK_LEFT], w.keys[SDLK_RIGHT], w.keys[SDLK_UP], w.keys[SDLK_DOWN], happy, tagged, shaking, w.all<Particle>().size(), w.all<Powerup>().size());
    }
  }
  run.energyLeft = Hero::instance != nullptr ? Hero::instance->energy : 0.0f;
  run.largestPile = piles.largest;
  run.longestPile = piles.longest;
  return run;
}

// ---------------------------------------------------------------------------
// Every level, played by both pilots over seeds: the perfect pilot clears it
// every time, the human one at least every other time, and no pile of more
// than a few enemies stays together for 10 s. The columns are what each
// level is built to show.

struct LevelCase {
  std::string name;
  int minChained;        // the perfect pilot sets off at least this many by particles
  bool scrollsBothWays;  // larger than the window, and the view moves right and down
  bool needsFragments;   // without them the perfect pilot runs out of energy
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

// In the order of play: a first room, a neighbour's burst, a long chain, a
// ring, scrolling, a hall with pillars, an arena of two rings, and a crowd
// that needs the fragments.
const std::vector<LevelCase>& levelTable() {
  static const std::vector<LevelCase> table = {
      {"map1.txt", 0, false, false}, {"map2.txt", 2, false, false}, {"map3.txt", 5, false, false},
      {"map4.txt", 4, false, false}, {"map5.txt", 0, true, false},  {"map6.txt", 4, true, false},
      {"map7.txt", 4, true, false},  {"map8.txt", 4, false, true},
  };
  return table;
}

TEST(ShippedLevels, TheTableBelowHasARowForEachLevel) {
  std::vector<std::string> names;
  for (const LevelCase& c : levelTable()) names.push_back(c.name);
  EXPECT_EQ(names, shippedLevels());
}

TEST(ShippedLevels, TheScrollingOnesAreLargerThanTheWindowBothWays) {
  for (const LevelCase& c : levelTable()) {
    SCOPED_TRACE(c.name);
    World w;
    Map map(c.name, sourceDataDir());
    EXPECT_EQ(c.scrollsBothWays, map.width > 20 && map.height > 15);
  }
}

// Seeds per level and pilot: a few in every test run. By hand, for the
// full table: QB_LEVEL_SEEDS=20 (tests/manual/level_table.sh); QB_LEVEL_FIRST_SEED
// moves the range (with QB_LEVEL_SEEDS=1, a single seed to look into).
uint32_t envCount(const char* name, uint32_t fallback) {
  const char* env = std::getenv(name);
  return env != nullptr && std::atoi(env) > 0 ? static_cast<uint32_t>(std::atoi(env)) : fallback;
}
uint32_t seedCount() { return envCount("QB_LEVEL_SEEDS", 6u); }
uint32_t perfectSeedCount() { return envCount("QB_LEVEL_SEEDS", 2u); }
uint32_t firstSeed() { return envCount("QB_LEVEL_FIRST_SEED", 1u); }

float median(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5f * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

struct Row {
  int runs = 0, cleared = 0;
  std::vector<float> seconds, energy;  // of the cleared runs
  size_t largestPile = 0;
  float longestPile = 0.0f;
};

Row playSeeds(const LevelCase& level, Mode mode, uint32_t seeds) {
  Row row;
  for (uint32_t seed = firstSeed(); seed < firstSeed() + seeds; ++seed) {
    const Playthrough run = play(level.name, mode, seed);
    std::printf("%s %s seed %u: %s after %.1f s, energy %.0f, %d set off by particles, largest pile %zu, "
                "longest-lived pile of more than a few %.1f s\n",
                level.name.c_str(), mode == Mode::PERFECT ? "perfect" : "human", seed,
                run.wellDone ? "Well done!" : (run.gameOver ? "Game Over!" : "unfinished"),
                static_cast<double>(run.seconds), static_cast<double>(run.energyLeft), run.chained, run.largestPile,
                static_cast<double>(run.longestPile));
    SCOPED_TRACE(level.name + (mode == Mode::PERFECT ? " perfect" : " human") + " seed " + std::to_string(seed));
    ++row.runs;
    if (run.wellDone) {
      ++row.cleared;
      row.seconds.push_back(run.seconds);
      row.energy.push_back(run.energyLeft);
    }
    row.largestPile = std::max(row.largestPile, run.largestPile);
    row.longestPile = std::max(row.longestPile, run.longestPile);
    EXPECT_LT(run.longestPile, 10.0f) << "a pile of " << run.largestPile << " stayed together";
    if (mode == Mode::PERFECT) {
      EXPECT_TRUE(run.wellDone) << run.seconds << " s, energy " << run.energyLeft;
      EXPECT_GE(run.chained, level.minChained);
      if (level.scrollsBothWays) {
        EXPECT_GT(run.maxViewX, 0.0f);
        EXPECT_GT(run.maxViewY, 0.0f);
      }
    }
  }
  std::printf("| %s | %s | %d/%d | %.1f s | %.0f | %zu |\n", level.name.c_str(),
              mode == Mode::PERFECT ? "perfect" : "human", row.cleared, row.runs,
              static_cast<double>(median(row.seconds)), static_cast<double>(median(row.energy)), row.largestPile);
  return row;
}

class EveryLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(EveryLevel, ThePerfectPilotClearsItInEverySeed) {
  playSeeds(GetParam(), Mode::PERFECT, perfectSeedCount());
}

TEST_P(EveryLevel, TheHumanPilotClearsItInHalfTheSeeds) {
  const Row row = playSeeds(GetParam(), Mode::HUMAN, seedCount());
  EXPECT_GE(2 * row.cleared, row.runs);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, testing::ValuesIn(levelTable()),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           return info.param.name.substr(0, info.param.name.size() - 4);
                         });

// Where the fragments are needed, the perfect pilot that never touches them
// runs out of energy.
TEST(FragmentLevels, WithoutTheFragmentsThePerfectPilotRunsOutOfEnergy) {
  for (const LevelCase& level : levelTable()) {
    if (!level.needsFragments) continue;
    SCOPED_TRACE(level.name);
    const Playthrough without = play(level.name, Mode::PERFECT, 1, false);
    std::printf("%s without the fragments: %s after %.1f s, energy %.0f\n", level.name.c_str(),
                without.wellDone ? "Well done!" : (without.gameOver ? "Game Over!" : "unfinished"),
                static_cast<double>(without.seconds), static_cast<double>(without.energyLeft));
    EXPECT_TRUE(without.gameOver);
    EXPECT_FALSE(without.wellDone);
  }
}

}  // namespace

// The autopilot's two parts: the strategy, which decides from what it knows
// (a glance at the level, the walls, the tiles seen), and the eyes and hands
// of each mode, which give it that glance and press its keys.
#include "autopilot.h"

#include "texturemanager.h"
#include "tileroute.h"
#include "view.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace pilot {
namespace {

using actors::World;
using State = Enemy1::State;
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
    const float right = left + kWidth, bottom = top + kHeight;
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
  static constexpr float kWidth = 640.0f;
  static constexpr float kHeight = 480.0f;

 private:
  const SDL_Surface* happy_;
  const SDL_Surface* tagged_;
};

// The goal of a route to one tile.
struct SameTile {
  Tile goal;
  bool operator()(Tile t) const { return t.c == goal.c && t.r == goal.r; }
};

struct Keys {
  bool up = false, down = false, left = false, right = false, fire = false;
};

// The strategy, over what the pilot knows: the latest glance (with the
// remembered enemies in it), which tiles are walls to its knowledge, and
// which tiles it has seen. Each decision takes the first step that applies:
// flee, fetch a fragment, engage the enemies, explore.
class Strategy {
 public:
  // slack: px/s of drift it lets the brakes take care of.
  explicit Strategy(float slack) : slack_(slack) {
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

  // The keys for what the glance shows; none once the hero is out of energy.
  Keys decide(const Glance& k) {
    keys_ = {};
    now_ = k.t;
    if (!(k.energy > 0.0f)) return keys_;
    take(k);
    const Tile here = heroTile();
    if (flee(here)) return keys_;
    escaping_ = false;
    if (fetchFragment(k, here)) return keys_;
    tagInPassing();
    if (engage(k.energy, here)) return keys_;
    explore(here);
    return keys_;
  }

 private:
  struct Burst {
    float x, y, t;
  };

  // Step 0: the glance becomes what it knows. Enemies that were shaking
  // last time and are gone now have burst.
  void take(const Glance& k) {
    hero_ = k.hero;
    hvx_ = k.hvx;
    hvy_ = k.hvy;
    enemies_ = k.enemies;
    for (const Body& s : shaking_) {
      const bool still = std::any_of(enemies_.begin(), enemies_.end(), [&](const Body& e) { return e.id == s.id; });
      if (!still) bursts_.push_back({s.x, s.y, now_});
    }
    shaking_.clear();
    for (const Body& e : enemies_) {
      if (e.state == State::EXPLODING) shaking_.push_back(e);
    }
    std::erase_if(bursts_, [&](const Burst& b) { return now_ - b.t > 1.1f; });
  }

  // Step 1, danger: run to the nearest safe tile, keeping to the way out
  // chosen before while it stays safe. False when there is no danger.
  bool flee(Tile here) {
    if (!danger(hero_.x + 16.0f, hero_.y + 16.0f)) return false;
    const std::vector<Tile> path = escapeRoute(here);
    if (!path.empty()) {
      escaping_ = true;
      escape_ = path.back();
      follow(path, tileCorner(path.back()));
    }
    return true;
  }

  // The way out must not lead past the trouble. Out of the sparks and not
  // into the arms of those that follow, else just out of the sparks; with
  // no safe tile left, the hero backs off as far as it can.
  std::vector<Tile> escapeRoute(Tile here) const {
    const float now = clearance(hero_.x + 16.0f, hero_.y + 16.0f);
    auto open = [&](Tile t) {
      const float c = clearance(centre(t.c), centre(t.r));
      return c > 80.0f || c >= now - 8.0f;
    };
    auto safe = [&](Tile t) { return !danger(centre(t.c), centre(t.r)); };
    std::vector<Tile> path;
    if (escaping_ && safe(escape_) && crowd(escape_) == 0) path = route(here, SameTile{escape_}, open);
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
  bool fetchFragment(const Glance& k, Tile here) {
    if (!(k.energy < k.maxEnergy - 5.0f) || k.fragments.empty()) return false;
    const Map& m = *Map::instance;
    auto onTile = [&](Point p, Tile t) { return m.columnOf(p.x + 8.0f) == t.c && m.rowOf(p.y + 8.0f) == t.r; };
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
    return true;
  }

  // A happy enemy in reach is tagged in passing, whatever the hero does.
  void tagInPassing() {
    for (const Body& e : enemies_) keys_.fire = keys_.fire || (e.state == State::HAPPY && inReach(e));
  }

  // Step 3, the enemies: happy ones near by are tagged first, then the
  // tagged ones are set off, then the hero goes looking for the rest.
  bool engage(float energy, Tile here) {
    struct Phase {
      State wanted;
      size_t within;  // path length in tiles
    };
    const Phase phases[] = {{State::HAPPY, kTourTiles}, {State::TAGGED, kAnywhere}, {State::HAPPY, kAnywhere}};
    const int taggedNow = count([](const Body& e) { return e.state == State::TAGGED; });
    for (const Phase& phase : phases) {
      const bool attack = phase.wanted == State::TAGGED;
      // No new followers on the tour while a few already chase the hero.
      if (!attack && phase.within == kTourTiles && taggedNow >= kMostFollowing) continue;
      std::vector<Body> targets;
      for (const Body& e : enemies_) {
        if (e.state == phase.wanted) targets.push_back(e);
      }
      if (targets.empty()) continue;
      if (attack && holdAttack(energy, here)) return true;
      if (approach(targets, attack, phase.within, here)) return true;
    }
    return false;
  }

  // Hold the attack only where few are in reach: each one in reach costs 50
  // a second. A bigger pile it pays for only when nothing else is left to
  // set it off, and only with the energy for it; in a crowd it steps out
  // first.
  bool holdAttack(float energy, Tile here) {
    const int inReachNow = count([&](const Body& e) { return e.state != State::EXPLODING && inReach(e); });
    const int alive = count([](const Body& e) { return e.state != State::EXPLODING; });
    const int affordable =
        alive > inReachNow ? kMostInReach : std::max(kMostInReach, static_cast<int>((energy - 100.0f) / 60.0f));
    if (inReachNow >= 1 && inReachNow <= affordable) {
      keys_.fire = true;
      return true;
    }
    if (inReachNow > kMostInReach) {
      const std::vector<Tile> path =
          route(here, [&](Tile t) { return !danger(centre(t.c), centre(t.r)) && crowd(t) <= 1; });
      if (!path.empty()) {
        follow(path, tileCorner(path.back()));
        return true;
      }
    }
    return false;
  }

  // To a tile from which the hero, shifted at most 4 px inside it, reaches
  // one of the targets (through a wall, if need be), if one lies within
  // `within` tiles.
  bool approach(const std::vector<Body>& targets, bool attack, size_t within, Tile here) {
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
    const std::vector<Tile> path = route(here, reachTile);
    if (path.empty() || path.size() > within + 1) return false;
    const Tile t = path.back();
    const float cx = 32.0f * static_cast<float>(t.c);
    const float cy = 32.0f * static_cast<float>(t.r);
    follow(path, {std::clamp(best->x, cx - 6.0f, cx + 6.0f), std::clamp(best->y, cy - 6.0f, cy + 6.0f)});
    return true;
  }

  // Step 4, nothing known to do: look at what has not been seen yet.
  void explore(Tile here) {
    const std::vector<Tile> path = route(here, [&](Tile t) { return seen_[index(t.c, t.r)] == 0; });
    if (!path.empty()) follow(path, tileCorner(path.back()));
  }

  static float centre(int i) { return 32.0f * static_cast<float>(i) + 16.0f; }
  static Point tileCorner(Tile t) { return {32.0f * static_cast<float>(t.c), 32.0f * static_cast<float>(t.r)}; }
  Tile heroTile() const {
    const Map& m = *Map::instance;
    return {m.columnOf(hero_.x + 16.0f), m.rowOf(hero_.y + 16.0f)};
  }
  size_t index(int c, int r) const { return static_cast<size_t>(r * Map::instance->width + c); }
  // Walls not yet seen are not known: the pilot hopes for a way through.
  bool walkable(int c, int r) const {
    const Map& m = *Map::instance;
    if (c < 0 || r < 0 || c >= m.width || r >= m.height) return false;
    const size_t i = index(c, r);
    return wall_[i] == 0 || seen_[i] == 0;
  }
  bool inReach(const Body& e) const { return std::fabs(e.x - hero_.x) + std::fabs(e.y - hero_.y) < 63.9f; }
  template <class Pred>
  int count(Pred pred) const {
    return static_cast<int>(std::count_if(enemies_.begin(), enemies_.end(), pred));
  }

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

// The hero's steering on one axis, as the player expects it.
float ahead(float v, bool negative, bool positive) {
  const float a = positive ? 600.0f : negative ? -600.0f : 0.0f;
  if (a != 0.0f) return std::clamp(v + a * World::kDt, -400.0f, 400.0f);
  const float braked = v + (v < 0.0f ? 1.0f : -1.0f) * 600.0f * World::kDt;
  return v * braked > 0.0f ? braked : 0.0f;
}

constexpr float kPerfectSlack = 5.0f;  // px/s

}  // namespace

// The perfect mode hands the strategy the whole level; the human mode its
// window's history, through what it remembers, and presses the keys it
// chose only when its hands get to it.
struct Autopilot::Impl {
  Impl(World& w, Mode mode, uint32_t seed, HumanTraits traits)
      : w(w),
        mode(mode),
        human(traits),
        rng(seed * 2654435761u + 17u),
        strategy(mode == Mode::HUMAN ? traits.slack : kPerfectSlack) {
    if (mode == Mode::PERFECT) strategy.sawEverything();
  }

  void steer() {
    const float t = static_cast<float>(frame++) * World::kDt;
    if (mode == Mode::PERFECT) {
      apply(strategy.decide(glanceAll(w, t)));
    } else {
      humanStep(t);
    }
  }

  // One frame of the human mode: it looks, and on the frames it makes up its
  // mind (and is not looking away) it decides from what it saw a reaction
  // time ago, now and then with a slip of the hand.
  void humanStep(float t) {
    history.push_back(window.look(t));
    while (history.size() > 32) history.pop_front();
    drawReaction(t);
    if (t < nextDecision) {  // between two decisions the keys stay as they are
      press(t, held);
      return;
    }
    nextDecision = t + uniform(human.decisionMin, human.decisionMax);
    if (lapse(t)) {
      press(t, held);
      return;
    }
    Keys want = strategy.decide(recall(t));
    slip(t, want);
    press(t, want);
  }

  void drawReaction(float t) {
    if (t < nextReaction) return;
    reaction = uniform(human.reactionMin, human.reactionMax);
    nextReaction = t + human.reactionRedraw;
  }

  // Looking away, or still busy with a slip: the keys stay as they were.
  bool lapse(float t) {
    if (!(t < busyUntil || chance(human.lapsesPerSecond * 0.1f))) return false;
    if (t >= busyUntil) busyUntil = t + uniform(human.lapseMin, human.lapseMax);
    return true;
  }

  // The latest glance at least a reaction time old, with the enemies it
  // remembers; its own ball it follows ahead by the keys it knows it
  // pressed since.
  Glance recall(float t) {
    size_t i = history.size() - 1;
    while (i > 0 && t - history[i].t < reaction) --i;
    Glance g = history[i];
    remember(g);
    for (const Pressed& p : pressed) {
      if (p.t < g.t) continue;
      g.hvx = ahead(g.hvx, p.keys.left, p.keys.right);
      g.hvy = ahead(g.hvy, p.keys.up, p.keys.down);
      g.hero.x += g.hvx * World::kDt;
      g.hero.y += g.hvy * World::kDt;
    }
    return g;
  }

  // A wrong direction, held for a moment.
  void slip(float t, Keys& want) {
    if (!chance(human.slipsPerSecond * 0.1f)) return;
    want.left = chance(0.5f);
    want.right = !want.left && chance(0.5f);
    want.up = chance(0.5f);
    want.down = !want.up && chance(0.5f);
    busyUntil = t + uniform(human.slipMin, human.slipMax);
  }

  // What a glance adds to what it remembers; the glance's enemies become
  // the remembered ones, each where it misjudges it to be.
  void remember(Glance& g) {
    strategy.saw(g.viewX, g.viewY, g.viewX + Window::kWidth, g.viewY + Window::kHeight);
    for (const Body& e : g.enemies) {
      auto it = std::find_if(memory.begin(), memory.end(), [&](const Memory& m) { return m.body.id == e.id; });
      if (it == memory.end()) {
        memory.push_back({e, 0.0f, 0.0f, -1.0f});
        it = memory.end() - 1;
      }
      // A shaking one is seen where it started to shake, not at each jolt.
      const bool stillShaking = e.state == State::EXPLODING && it->body.state == State::EXPLODING;
      it->body = stillShaking ? Body{e.id, it->body.x, it->body.y, e.state} : e;
      if (g.t - it->misjudgedAt > human.misjudgeRedraw) {
        it->dx = normal(human.misjudgePx);
        it->dy = normal(human.misjudgePx);
        it->misjudgedAt = g.t;
      }
    }
    // Remembered where the window shows nothing: gone.
    std::erase_if(memory, [&](const Memory& m) {
      const bool shown = std::any_of(g.enemies.begin(), g.enemies.end(), [&](const Body& e) { return e.id == m.body.id; });
      const float cx = m.body.x + 16.0f, cy = m.body.y + 16.0f;
      const bool inView = cx > g.viewX && cx < g.viewX + Window::kWidth && cy > g.viewY && cy < g.viewY + Window::kHeight;
      return !shown && inView;
    });
    g.enemies.clear();
    for (const Memory& m : memory) g.enemies.push_back({m.body.id, m.body.x + m.dx, m.body.y + m.dy, m.body.state});
  }

  void press(float t, const Keys& want) {
    held = want;
    apply(held);
    pressed.push_back({t, held});
    while (pressed.size() > 32) pressed.pop_front();
  }

  void apply(const Keys& k) {
    w.releaseAll();
    w.hold(ACTION_UP, k.up);
    w.hold(ACTION_DOWN, k.down);
    w.hold(ACTION_LEFT, k.left);
    w.hold(ACTION_RIGHT, k.right);
    w.hold(ACTION_FIRE, k.fire);
  }

  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  float normal(float s) { return std::normal_distribution<float>(0.0f, s)(rng); }
  bool chance(float p) { return uniform(0.0f, 1.0f) < p; }

  struct Pressed {
    float t;
    Keys keys;
  };
  struct Memory {
    Body body;
    float dx, dy;  // how far off it sees this one
    float misjudgedAt;
  };

  World& w;
  Mode mode;
  HumanTraits human;
  std::mt19937 rng;
  Strategy strategy;
  Window window;
  int frame = 0;
  std::deque<Glance> history;
  std::vector<Memory> memory;
  std::deque<Pressed> pressed;
  Keys held;
  float reaction = 0.2f;
  float nextReaction = 0.0f;
  float busyUntil = 0.0f;
  float nextDecision = 0.0f;
};

Autopilot::Autopilot(World& w, Mode mode, uint32_t seed, HumanTraits traits)
    : impl_(std::make_unique<Impl>(w, mode, seed, traits)) {}

Autopilot::~Autopilot() = default;

void Autopilot::steer() { impl_->steer(); }

}  // namespace pilot

// The autopilot: the eyes and hands of each mode around the strategy
// (strategy.h), which decides from what they give it (a glance at the
// level, the walls, the tiles seen).
#include "autopilot.h"

#include "misreading.h"
#include "strategy.h"
#include "texturemanager.h"
#include "view.h"

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace pilot {
namespace {

using actors::World;
using State = Enemy1::State;

// An enemy as the pilot takes it in (a position is the top-left of an image).
struct Spotted {
  const void* id;  // compared, never followed: it may be gone
  Body body;
  bool piled = false;  // seen only as part of a patch of enemies, this box
  Box patch{};
};

Mood moodOf(State s) { return s == State::HAPPY ? Mood::HAPPY : s == State::TAGGED ? Mood::TAGGED : Mood::SHAKING; }

// One look at the level.
struct Glance {
  float t = 0.0f;
  float viewX = 0.0f, viewY = 0.0f;
  Point hero{};
  float hvx = 0.0f, hvy = 0.0f;
  float energy = 0.0f, maxEnergy = 0.0f;
  std::vector<Spotted> enemies;
  std::vector<Point> fragments;
  float heroCovered = 0.0f;  // the share of the ball that enemies' images cover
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
    g.enemies.push_back({e, {shaking ? e->explodeX : e->x, shaking ? e->explodeY : e->y, moodOf(e->state)}});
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

  // pileShare: enemies of one colour whose images overlap by more than this
  // share show as one patch.
  Glance look(float t, float pileShare) const {
    Glance g = glanceHero(t);
    std::vector<Box> happy, warm, all;
    std::vector<size_t> happyAt, warmAt;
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
        const Mood s = o->texture == happy_ ? Mood::HAPPY : o->texture == tagged_ ? Mood::TAGGED : Mood::SHAKING;
        const Box box{o->x, o->y, o->x + static_cast<float>(o->texture->w), o->y + static_cast<float>(o->texture->h)};
        (s == Mood::HAPPY ? happyAt : warmAt).push_back(g.enemies.size());
        (s == Mood::HAPPY ? happy : warm).push_back(box);
        all.push_back(box);
        g.enemies.push_back({o, {o->x, o->y, s}});
      } else if (o->type == GameObject::Type::POWERUP) {
        g.fragments.push_back({o->x, o->y});
      }
    }
    // The happy ones and the others (yellow and orange) are told apart by
    // colour; of one colour, those on top of each other show as one patch.
    auto pile = [&](const std::vector<Box>& boxes, const std::vector<size_t>& at) {
      const std::vector<Patch> p = patches(boxes, pileShare);
      for (size_t i = 0; i < p.size(); ++i) {
        g.enemies[at[i]].piled = p[i].piled;
        g.enemies[at[i]].patch = p[i].box;
      }
    };
    pile(happy, happyAt);
    pile(warm, warmAt);
    const SDL_Surface* ball = Hero::instance->texture;
    if (ball != nullptr) {
      g.heroCovered = coveredShare({g.hero.x, g.hero.y, g.hero.x + static_cast<float>(ball->w), g.hero.y + static_cast<float>(ball->h)}, all);
    }
    return g;
  }
  static constexpr float kWidth = 640.0f;
  static constexpr float kHeight = 480.0f;

 private:
  const SDL_Surface* happy_;
  const SDL_Surface* tagged_;
};

// What the autopilot knows of the tiles: the level's walls, each known
// once its tile has been seen.
class MapGround : public Ground {
 public:
  MapGround() {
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

  Area area() const override { return {0, 0, Map::instance->width, Map::instance->height}; }
  // Walls not yet seen are not known: the pilot hopes for a way through.
  bool walkable(int c, int r) const override {
    const Map& m = *Map::instance;
    if (c < 0 || r < 0 || c >= m.width || r >= m.height) return false;
    const size_t i = index(c, r);
    return wall_[i] == 0 || seen_[i] == 0;
  }
  bool seen(int c, int r) const override { return seen_[index(c, r)] != 0; }
  Tile tileAt(float x, float y) const override { return {Map::instance->columnOf(x), Map::instance->rowOf(y)}; }

 private:
  static size_t index(int c, int r) { return static_cast<size_t>(r * Map::instance->width + c); }
  std::vector<char> wall_;
  std::vector<char> seen_;
};

// Enemies that were shaking at one decision and are gone at the next have
// burst; a burst counts as trouble for 1.1 s.
class BurstWatch {
 public:
  void take(const Glance& k) {
    for (const Spotted& s : shaking_) {
      const bool still = std::any_of(k.enemies.begin(), k.enemies.end(), [&](const Spotted& e) { return e.id == s.id; });
      if (!still) bursts_.push_back({s.body.x, s.body.y, k.t});
    }
    shaking_.clear();
    for (const Spotted& e : k.enemies) {
      if (e.body.mood == Mood::SHAKING) shaking_.push_back(e);
    }
    std::erase_if(bursts_, [&](const Burst& b) { return k.t - b.t > 1.1f; });
  }
  void into(std::vector<Point>& out) const {
    for (const Burst& b : bursts_) out.push_back({b.x, b.y});
  }

 private:
  struct Burst {
    float x, y, t;
  };
  std::vector<Spotted> shaking_;
  std::vector<Burst> bursts_;
};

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
        strategy(ground, mode == Mode::HUMAN ? traits.manner : Manner{}) {
    if (mode == Mode::PERFECT) ground.sawEverything();
  }

  void steer() {
    const float t = static_cast<float>(frame++) * World::kDt;
    if (mode == Mode::PERFECT) {
      apply(decide(glanceAll(w, t)));
    } else {
      humanStep(t);
    }
  }

  // One frame of the human mode: it looks, and on the frames it makes up its
  // mind (and is not looking away) it decides from what it saw a reaction
  // time ago, now and then with a slip of the hand.
  void humanStep(float t) {
    Glance g = window.look(t, human.pileShare);
    if (g.heroCovered >= human.ballHiddenAt && !history.empty()) {
      // The ball is out of sight under enemies: it is where the keys held
      // should have taken it since the last look.
      const Glance& before = history.back();
      g.hvx = ahead(before.hvx, held.left, held.right, World::kDt);
      g.hvy = ahead(before.hvy, held.up, held.down, World::kDt);
      g.hero = {before.hero.x + g.hvx * World::kDt, before.hero.y + g.hvy * World::kDt};
    }
    history.push_back(std::move(g));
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
    Keys want = decide(recall(t));
    slip(t, want);
    press(t, want);
  }

  // The strategy's scene: the glance as it is, with the bursts it has
  // noticed between its decisions.
  Keys decide(const Glance& g) {
    if (!(g.energy > 0.0f)) return {};
    bursts.take(g);
    Scene s;
    s.hero = g.hero;
    s.hvx = g.hvx;
    s.hvy = g.hvy;
    s.energy = g.energy;
    s.maxEnergy = g.maxEnergy;
    for (const Spotted& e : g.enemies) s.enemies.push_back(e.body);
    bursts.into(s.bursts);
    s.fragments = g.fragments;
    return strategy.decide(s);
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
      g.hvx = ahead(g.hvx, p.keys.left, p.keys.right, World::kDt);
      g.hvy = ahead(g.hvy, p.keys.up, p.keys.down, World::kDt);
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
    ground.saw(g.viewX, g.viewY, g.viewX + Window::kWidth, g.viewY + Window::kHeight);
    for (const Spotted& e : g.enemies) {
      auto it = std::find_if(memory.begin(), memory.end(), [&](const Memory& m) { return m.seen.id == e.id; });
      if (it == memory.end()) {
        memory.push_back({e, 0.0f, 0.0f, -1.0f, g.t});
        it = memory.end() - 1;
      }
      // A shaking one is seen where it started to shake, not at each jolt;
      // one in a patch of others only somewhere in the patch, where it was
      // expected to have crept to.
      const bool stillShaking = e.body.mood == Mood::SHAKING && it->seen.body.mood == Mood::SHAKING;
      if (e.piled && !stillShaking) {
        Body& b = it->seen.body;
        if (b.mood != Mood::SHAKING) {
          const float step = (b.mood == Mood::HAPPY ? 10.0f : 20.0f) * std::max(0.0f, g.t - it->seenAt);
          b.x += std::clamp(g.hero.x - b.x, -step, step);
          b.y += std::clamp(g.hero.y - b.y, -step, step);
        }
        b = {insidePatch(b.x, e.patch.left, e.patch.right), insidePatch(b.y, e.patch.top, e.patch.bottom), e.body.mood};
      } else if (!stillShaking) {
        it->seen = e;
      }
      it->seenAt = g.t;
      if (g.t - it->misjudgedAt > human.misjudgeRedraw) {
        it->dx = normal(human.misjudgePx);
        it->dy = normal(human.misjudgePx);
        it->misjudgedAt = g.t;
      }
    }
    // Remembered where the window shows nothing: gone.
    std::erase_if(memory, [&](const Memory& m) {
      const bool shown = std::any_of(g.enemies.begin(), g.enemies.end(), [&](const Spotted& e) { return e.id == m.seen.id; });
      const float cx = m.seen.body.x + 16.0f, cy = m.seen.body.y + 16.0f;
      const bool inView = cx > g.viewX && cx < g.viewX + Window::kWidth && cy > g.viewY && cy < g.viewY + Window::kHeight;
      return !shown && inView;
    });
    g.enemies.clear();
    for (const Memory& m : memory) g.enemies.push_back({m.seen.id, {m.seen.body.x + m.dx, m.seen.body.y + m.dy, m.seen.body.mood}});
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
    Spotted seen;
    float dx, dy;  // how far off it sees this one
    float misjudgedAt;
    float seenAt;  // the glance it was last seen in
  };

  World& w;
  Mode mode;
  HumanTraits human;
  std::mt19937 rng;
  MapGround ground;
  Strategy strategy;
  BurstWatch bursts;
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

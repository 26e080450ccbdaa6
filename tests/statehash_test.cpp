// The state hash: the same state hashes the same, and a change of any one
// field it covers changes it (each case changes one field of a small scene
// with every kind of object in it).
#include "statehash.h"

#include "actors_world.h"
#include "rng.h"
#include "texturemanager.h"
#include "time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using actors::World;
using actors::WorldOptions;

namespace {

// A wall, the hero, an enemy, a particle and a fragment, one message, the
// clock and the view set: everything the hash reads has a value. Each
// build starts the level, the messages, the clock and the view afresh.
struct Scene {
  void build() {
    CRand::seed(7u);  // the particle's colour
    w.load(
        "======\n"
        "=@  x=\n"
        "======\n");
    hero = &w.hero();
    enemy = &w.enemy();
    wall = w.all<Wall>().at(0);
    particle = &Map::spawn<Particle>(100.0f, 40.0f, 0.0f, 12.0f);
    fragment = &Map::spawn<Powerup>(72.0f, 40.0f, GameObject::Type::POWERUP, "energy_fragment.png");
    Messages::messages.clear();
    Messages::add("Well done!");
    w.game->state = GameState::PLAYING;
    Time::instance->frameTime = 0.016f;
    Time::instance->totalTime = 2.5f;
    View::instance->x = 10.0f;
    View::instance->y = 20.0f;
  }
  // The hash of a fresh scene after one change.
  uint64_t hashAfter(const std::function<void(Scene&)>& change) {
    build();
    if (change) change(*this);
    return hashState();
  }
  World w{WorldOptions{.withGame = true}};
  Hero* hero = nullptr;
  Enemy1* enemy = nullptr;
  Wall* wall = nullptr;
  Particle* particle = nullptr;
  Powerup* fragment = nullptr;
};

TEST(StateHash, TheSameSceneHashesTheSame) {
  uint64_t first = 0;
  {
    Scene scene;
    first = scene.hashAfter(nullptr);
    EXPECT_EQ(scene.hashAfter(nullptr), first) << "the level built again";
  }
  Scene another;
  EXPECT_EQ(another.hashAfter(nullptr), first) << "another world";
}

TEST(StateHash, EachFieldItCoversChangesIt) {
  struct Case {
    const char* field;
    std::function<void(Scene&)> change;
  };
  const Case cases[] = {
      {"game state", [](Scene& s) { s.w.game->state = GameState::PAUSED; }},
      {"enemy count", [](Scene&) { ++enemyCount; }},
      {"frame time", [](Scene&) { Time::instance->frameTime = 0.017f; }},
      {"total time", [](Scene&) { Time::instance->totalTime = 2.75f; }},
      {"view x", [](Scene&) { View::instance->x = 11.0f; }},
      {"view y", [](Scene&) { View::instance->y = 21.0f; }},
      {"view target", [](Scene&) { View::instance->setTarget(nullptr); }},
      {"no hero", [](Scene&) { Hero::instance = nullptr; }},
      {"message count", [](Scene&) { Messages::add("Game Over!"); }},
      {"message text", [](Scene&) { Messages::messages.at(0)->text = "Well done?"; }},
      {"message age", [](Scene&) { Messages::messages.at(0)->age += 0.5f; }},
      {"message start", [](Scene&) { Messages::messages.at(0)->startY += 1.0f; }},
      {"message x", [](Scene&) { Messages::messages.at(0)->rect.x += 1; }},
      {"message y", [](Scene&) { Messages::messages.at(0)->rect.y += 1; }},
      {"message w", [](Scene&) { Messages::messages.at(0)->rect.w += 1; }},
      {"message h", [](Scene&) { Messages::messages.at(0)->rect.h += 1; }},
      {"map name", [](Scene& s) { s.w.map->name = "other"; }},
      {"map width", [](Scene& s) { s.w.map->width += 1; }},
      {"map height", [](Scene& s) { s.w.map->height += 1; }},
      {"object type", [](Scene& s) { s.wall->type = GameObject::Type::POWERUP; }},
      {"object x (same tile)", [](Scene& s) { s.fragment->moveTo(73.0f, 40.0f); }},
      {"object y (same tile)", [](Scene& s) { s.fragment->moveTo(72.0f, 41.0f); }},
      {"object tile", [](Scene& s) { s.fragment->moveTo(130.0f, 40.0f); }},
      {"box left", [](Scene& s) { s.wall->setBox({1, 0, 32, 32}); }},
      {"box top", [](Scene& s) { s.wall->setBox({0, 1, 32, 32}); }},
      {"box right", [](Scene& s) { s.wall->setBox({0, 0, 31, 32}); }},
      {"box bottom", [](Scene& s) { s.wall->setBox({0, 0, 32, 31}); }},
      {"flags", [](Scene& s) { s.wall->flags |= GameObject::COLLIDABLE; }},
      {"layer", [](Scene& s) { s.wall->drawPriority = GameObject::DrawPriority::HIGHEST; }},
      {"image", [](Scene& s) { s.wall->texture = TextureManager::instance->getTexture("redball.png"); }},
      {"no image", [](Scene& s) { s.wall->texture = nullptr; }},
      {"speed x, 0 to -0", [](Scene& s) { s.particle->vx = -0.0f; }},
      {"speed y", [](Scene& s) { s.particle->vy = 13.0f; }},
      {"enemy state", [](Scene& s) { s.enemy->state = Enemy1::State::TAGGED; }},
      {"enemy tag level", [](Scene& s) { s.enemy->tagLevel = 1.0f; }},
      {"enemy explode timer", [](Scene& s) { s.enemy->explodeTimer = 0.5f; }},
      {"enemy explode x", [](Scene& s) { s.enemy->explodeX = 1.0f; }},
      {"enemy explode y", [](Scene& s) { s.enemy->explodeY = 1.0f; }},
      {"particle age", [](Scene& s) { s.particle->age = 0.25f; }},
      {"particle frame", [](Scene& s) { s.particle->frame = 1; }},
      {"particle colour", [](Scene& s) { s.particle->color = 1 - s.particle->color; }},
      {"fragment lifetime", [](Scene& s) { s.fragment->lifetime = 9.0f; }},
      {"hero energy", [](Scene& s) { s.hero->energy = 499.0f; }},
      {"hero attacking", [](Scene& s) { s.hero->attacking = true; }},
  };
  Scene scene;
  const uint64_t unchanged = scene.hashAfter(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_NE(scene.hashAfter(c.change), unchanged);
  }
  EXPECT_EQ(scene.hashAfter(nullptr), unchanged) << "each case starts from the same scene";
}

// Strings go in with their length, so moving a byte from one to the next
// is a change.
TEST(StateHash, StringsAreHashedWithTheirLength) {
  StateHasher a, b;
  a.str("ab");
  a.str("c");
  b.str("a");
  b.str("bc");
  EXPECT_NE(a.value(), b.value());
}

}  // namespace

/*
 * Feeds the live world into one running hash in a fixed order: game state, clock, view and hero,
 * then the messages, then the map tile by tile. The hash depends on that order and on the width of
 * each value, so moving, adding or dropping a feed changes the fingerprint of an unchanged world.
 * Game, Hero and Map may be absent, but Time and View are read without a check and must exist
 * before the call.
 */
#include "statehash.h"

#include "game.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "gameobjects/particle.h"
#include "gameobjects/powerup.h"
#include "map.h"
#include "messages.h"
#include "texturemanager.h"
#include "time.h"
#include "view.h"

namespace {

// No image hashes as an empty string, which is why an unknown image needs a different mark.
void hashImage(StateHasher& h, const SDL_Surface* s) {
  if (s == nullptr) {
    h.str("");
    return;
  }
  const std::string_view name = TextureManager::instance->nameOf(s);
  h.str(name.empty() ? std::string_view("?") : name);  // "?": an image the manager does not know
}

void hashObject(StateHasher& h, const GameObject& o) {
  h.i32(static_cast<int32_t>(o.type));
  h.str(o.className());
  h.f32(o.x);
  h.f32(o.y);
  h.f32(o.box.left);
  h.f32(o.box.top);
  h.f32(o.box.right);
  h.f32(o.box.bottom);
  h.i32(o.flags);
  h.i32(static_cast<int32_t>(o.drawPriority));
  hashImage(h, o.texture);
  // Kept apart from the chain below, so a moving object can add its speed and then the fields of
  // its own kind.
  if (const auto* u = dynamic_cast<const UpdatedGameObject*>(&o)) {
    h.f32(u->vx);
    h.f32(u->vy);
  }
  if (const auto* e = dynamic_cast<const Enemy1*>(&o)) {
    h.i32(static_cast<int32_t>(e->state));
    h.f32(e->tagLevel);
    h.f32(e->explodeTimer);
    h.f32(e->explodeX);
    h.f32(e->explodeY);
  } else if (const auto* p = dynamic_cast<const Particle*>(&o)) {
    h.f32(p->age);
    h.i32(p->frame);
    h.i32(p->color);
  } else if (const auto* w = dynamic_cast<const Powerup*>(&o)) {
    h.f32(w->lifetime);
  } else if (const auto* hero = dynamic_cast<const Hero*>(&o)) {
    h.f32(hero->energy);
    h.i32(hero->attacking ? 1 : 0);
  }
}

}  // namespace

void hashState(StateHasher& h) {
  h.i32(Game::instance != nullptr ? static_cast<int32_t>(Game::instance->state) : -1);
  h.i32(enemyCount);
  h.f32(Time::instance->getFrameTime());
  h.f32(Time::instance->getTotalTime());
  h.f32(View::instance->x);
  h.f32(View::instance->y);
  h.i32(View::instance->target != nullptr ? 1 : 0);
  if (Hero::instance != nullptr) {
    h.f32(Hero::instance->energy);
  } else {
    h.str("no hero");
  }
  // The count goes in first, so an empty list still leaves a trace.
  h.u64(Messages::messages.size());
  for (const auto& m : Messages::messages) {
    h.str(m->text);
    h.f32(m->age);
    h.f32(m->startY);
    h.i32(m->rect.x);
    h.i32(m->rect.y);
    h.i32(m->rect.w);
    h.i32(m->rect.h);
  }
  const Map* map = Map::instance;
  if (map == nullptr) {
    h.str("no map");
    return;
  }
  h.str(map->name);
  h.i32(map->width);
  h.i32(map->height);
  // Tile walk order: rows top to bottom, columns left to right, list order.
  for (size_t r = 0; r < map->tiles.size(); ++r) {
    for (size_t c = 0; c < map->tiles[r].size(); ++c) {
      // An empty tile adds nothing; the first object of a tile brings its row and column, so
      // refiling it from row 2, column 3 to column 4 feeds different values.
      bool first = true;
      map->tiles[r][c].forEach([&](GameObject* o) {
        if (first) {  // where it is filed is part of the state too
          h.u64(r);
          h.u64(c);
          first = false;
        }
        hashObject(h, *o);
        return 0;
      });
    }
  }
}

uint64_t hashState() {
  StateHasher h;
  hashState(h);
  return h.value();
}

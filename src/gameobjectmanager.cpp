#include "gameobjectmanager.h"

#include "gameobjects/updatedgameobject.h"
#include "geometry.h"
#include "map.h"
#include "view.h"

#include <algorithm>

GameObjectManager* GameObjectManager::instance = nullptr;

namespace {

// Objects fetched ahead of the update loop: far enough that a spark's lines
// arrive before its turn (~20 ns a spark now) when the shared caches are busy.
constexpr size_t kAhead = 24;

}  // namespace

GameObjectManager::GameObjectManager() { instance = this; }

GameObjectManager::~GameObjectManager() {
  if (instance == this) instance = nullptr;
}

void GameObjectManager::updateObjects() {
  if (Map::instance == nullptr) return;
  Map& map = *Map::instance;
  const View& view = *View::instance;

  // The active area: about one screen around the visible one.
  const int c = tileOf(view.x);
  const int r = tileOf(view.y);
  int firstCol = c - view.tilesAcross;
  int lastCol = firstCol + 3 * view.tilesAcross;
  int firstRow = r - view.tilesDown;
  int lastRow = firstRow + 3 * view.tilesDown;
  firstCol = std::max(firstCol, 0);
  firstRow = std::max(firstRow, 0);
  lastCol = std::min(lastCol, map.width - 1);
  lastRow = std::min(lastRow, map.height - 1);

  // Gathered once: what is made during the pass waits for the next one.
  map.collectObjects(firstCol, firstRow, lastCol, lastRow, GameObject::UPDATED, active_);

  const size_t n = active_.size();
  for (size_t i = 0; i < n; ++i) {
    // A crowd's objects lie in no order the walk follows: ask for the next
    // ones' memory while this one is updated (two lines: a particle's size).
    if (i + kAhead < n) {
      const char* next = reinterpret_cast<const char*>(active_[i + kAhead]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
    }
    GameObject* o = active_[i];
    if (o->has(GameObject::KILLED)) continue;
    static_cast<UpdatedGameObject*>(o)->update();  // UPDATED means UpdatedGameObject
    if (o->has(GameObject::KILLED) || !o->has(GameObject::COLLIDES)) continue;
    map.collectCollisions(*o, touching_);
    for (GameObject* t : touching_) {
      o->collide(*t);
      t->collide(*o);
      if (o->has(GameObject::KILLED)) break;
    }
  }

  // Whatever gained KILLED (in this pass or since the last) leaves the map
  // only now, whoever killed it, and is freed once nothing is using it.
  map.sweepKilled();
  map.releaseRemoved();
}

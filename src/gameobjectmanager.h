// GameObjectManager: the per-frame pass over the moving objects near the view.
// Gathers the UPDATED objects of the active area once, updates each live one,
// lets COLLIDES objects and what overlaps them collide (the active object's
// collide first), then sweeps every object that gained KILLED (by its own
// update, a collision, another object's update or outside the pass) from the
// map and releases it.
//
// The active area is the view's tile with 20 columns and 15 rows to the left
// and above and 40 columns and 30 rows to the right and below, clamped to the
// grid. Objects made during the pass are first updated in the next one.
#pragma once

#include <vector>

class GameObject;

class GameObjectManager {
 public:
  static GameObjectManager* instance;  // a start-up service: never null in game code (screen.h)

  GameObjectManager();
  virtual ~GameObjectManager();
  GameObjectManager(const GameObjectManager&) = delete;
  GameObjectManager& operator=(const GameObjectManager&) = delete;

  virtual void updateObjects();

 private:
  // Kept between passes so a steady frame allocates nothing.
  std::vector<GameObject*> active_;
  std::vector<GameObject*> touching_;
};

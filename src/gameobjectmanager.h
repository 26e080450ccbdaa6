// GameObjectManager: the per-frame pass over the moving objects near the view.
// Gathers the UPDATED objects of the active area once, updates each live one,
// lets COLLIDES objects and what overlaps them collide (the active object's
// collide first), then removes the killed ones from the map and releases them.
#pragma once

class GameObjectManager {
 public:
  static GameObjectManager* instance;

  GameObjectManager();
  virtual ~GameObjectManager();
  GameObjectManager(const GameObjectManager&) = delete;
  GameObjectManager& operator=(const GameObjectManager&) = delete;

  virtual void updateObjects();
};

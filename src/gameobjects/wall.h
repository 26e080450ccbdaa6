// Wall: one solid tile of a level. Never moves, never updated, never told of
// an overlap; an obstacle for every mover (SOLID and ENEMY_SOLID).
#pragma once

#include "gameobject.h"

class Wall : public GameObject {
 public:
  Wall(float x, float y, std::string_view imageName);
  const char* className() const override { return "gameobjects.wall.Wall"; }
};

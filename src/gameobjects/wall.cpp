/*
 * Sets a type and two obstacle flags, with no behaviour of its own.
 */
#include "gameobjects/wall.h"

Wall::Wall(float x, float y, std::string_view imageName) : GameObject(x, y, imageName) {
  type = Type::WALL;
  flags |= SOLID | ENEMY_SOLID;
}

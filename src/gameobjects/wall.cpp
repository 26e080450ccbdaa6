#include "gameobjects/wall.h"

Wall::Wall(float x, float y, const std::string& imageName) : GameObject(x, y, imageName) {
  type = Type::WALL;
  flags |= SOLID | ENEMY_SOLID;
}

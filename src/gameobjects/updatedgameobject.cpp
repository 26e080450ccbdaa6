/*
 * Moves objects without checking obstacles, writing the new position before handing the map the
 * old one.
 */
#include "gameobjects/updatedgameobject.h"

#include "map.h"
#include "time.h"

UpdatedGameObject::UpdatedGameObject(float x, float y, std::string_view imageName)
    : GameObject(x, y, imageName) {
  // The base constructor has already filed the object, so the map learns of this bit separately.
  flags |= UPDATED;
}

void UpdatedGameObject::update() {}

void UpdatedGameObject::moveTo(float newX, float newY) {
  const float oldX = x;
  const float oldY = y;
  x = newX;
  y = newY;
  if (Map::instance != nullptr) Map::instance->objectMoved(*this, oldX, oldY);
}

void UpdatedGameObject::moveFree() {
  const float t = Time::instance->getFrameTime();
  const float oldX = x;
  const float oldY = y;
  // With vx = 400 and t = 0.02, x grows by 8 px.
  x += vx * t;
  y += vy * t;
  if (Map::instance != nullptr) Map::instance->objectMoved(*this, oldX, oldY);
}

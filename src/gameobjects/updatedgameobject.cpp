#include "gameobjects/updatedgameobject.h"

#include "map.h"
#include "time.h"

#include <cmath>

namespace {

// Every move stops this far short, so a mover never ends up touching exactly.
constexpr float kShrink = 0.001f;

// Without a branch on the sign: a burst's sparks fly every way, walked in no
// order of direction, and a branch on it is mispredicted half the time.
// d - copysign(k, d) is d + k below zero and d - k above, to the bit; a NaN
// or a |d| <= k gives 0.
float shrink(float d) {
  const float moved = d - std::copysign(kShrink, d);
  return std::fabs(d) > kShrink ? moved : 0.0f;
}

}  // namespace

UpdatedGameObject::UpdatedGameObject(float x, float y, std::string_view imageName)
    : GameObject(x, y, imageName) {
  flags |= UPDATED;
}

UpdatedGameObject::UpdatedGameObject(float x, float y, const Start& start)
    : GameObject(x, y, Start{start.image, start.type, start.flags | UPDATED, start.drawPriority}) {}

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
  x += vx * t;
  y += vy * t;
  if (Map::instance != nullptr) Map::instance->objectMoved(*this, oldX, oldY);
}

void UpdatedGameObject::moveAndCollide(bool& hitX, bool& hitY, int32_t mask) {
  hitX = false;
  hitY = false;
  const float t = Time::instance->getFrameTime();
  float dx = vx * t;
  float dy = vy * t;
  const float dx0 = dx;
  const float dy0 = dy;
  if (Map::instance != nullptr) {
    Map::instance->clipMove(x + box.left, y + box.top, x + box.right, y + box.bottom, dx, dy, mask);
  }
  hitX = dx != dx0;
  hitY = dy != dy0;
  dx = shrink(dx);
  dy = shrink(dy);
  const float oldX = x;
  const float oldY = y;
  x += dx;
  y += dy;
  if (Map::instance != nullptr) Map::instance->objectMoved(*this, oldX, oldY);
}

// UpdatedGameObject: a game object that acts each frame. Adds a velocity and
// the three ways of moving, each of which tells the map about the new position.
#pragma once

#include "gameobject.h"
#include "map.h"
#include "time.h"

#include <cmath>

class UpdatedGameObject : public GameObject {
 public:
  UpdatedGameObject(float x, float y, std::string_view imageName);  // sets UPDATED

  const char* className() const override {
    return "gameobjects.updatedgameobject.UpdatedGameObject";
  }

  virtual void update();                   // one frame of behaviour; base does nothing
  virtual void moveTo(float newX, float newY);
  virtual void moveFree();                 // by velocity x frame time, nothing stops it
  // By velocity x frame time, clipped at obstacles sharing a bit with mask and
  // then brought 0.001 px nearer to zero on each axis; hitX / hitY tell which
  // axis the map cut short.
  virtual void moveAndCollide(bool& hitX, bool& hitY, int32_t mask);

  float vx = 0;  // px/s
  float vy = 0;  // px/s, y grows downward

 protected:
  // Adds UPDATED to start's bits. Inline: a burst makes 100 sparks an enemy.
  UpdatedGameObject(float x, float y, const Start& start)
      : GameObject(x, y, Start{start.image, start.type, start.flags | UPDATED, start.drawPriority}) {}
};

namespace movement {

// Every move stops this far short, so a mover never ends up touching exactly.
inline constexpr float kShrink = 0.001f;

// Without a branch on the sign: a burst's sparks fly every way, walked in no
// order of direction, and a branch on it is mispredicted half the time.
// d - copysign(k, d) is d + k below zero and d - k above, to the bit; a NaN
// or a |d| <= k gives 0.
inline float shrink(float d) {
  const float moved = d - std::copysign(kShrink, d);
  return std::fabs(d) > kShrink ? moved : 0.0f;
}

}  // namespace movement

// Here, not out of line: with the map's quick answers (map.h) it is inlined
// into the update of every spark.
inline void UpdatedGameObject::moveAndCollide(bool& hitX, bool& hitY, int32_t mask) {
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
  dx = movement::shrink(dx);
  dy = movement::shrink(dy);
  const float oldX = x;
  const float oldY = y;
  x += dx;
  y += dy;
  if (Map::instance != nullptr) Map::instance->objectMoved(*this, oldX, oldY);
}

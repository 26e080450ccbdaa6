// UpdatedGameObject: a game object that acts each frame. Adds a velocity and
// the three ways of moving, each of which tells the map about the new position.
#pragma once

#include "gameobject.h"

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
  UpdatedGameObject(float x, float y, const Start& start);  // adds UPDATED to start's bits
};

// Powerup: a pick-up that lies still, waits ten seconds of updates for the
// hero and vanishes; the hero's touch takes it (with its sound). The only one
// in the game is the energy fragment a bursting enemy leaves.
#pragma once

#include "gameobjects/updatedgameobject.h"

#include <SDL/SDL_mixer.h>

class Powerup : public UpdatedGameObject {
 public:
  Powerup(float x, float y, GameObject::Type type, std::string_view imageName);
  const char* className() const override { return "gameobjects.powerup.Powerup"; }

  void collide(GameObject& other) override;  // the hero takes it
  void update() override;                    // counts the lifetime down
  virtual void take();                       // plays the sound, then kill

  Mix_Chunk* takenSound = nullptr;  // "powerup_taken_a.ogg"
  float lifetime = 10.0f;           // seconds left
};

// Enemy1: creeps toward the hero; tagged by the hero's attack it chases faster,
// and tagged further (or touched by a particle while tagged) it shakes for a
// second and bursts into 100 particles and an energy fragment.
#pragma once

#include "gameobjects/updatedgameobject.h"

#include <SDL/SDL_mixer.h>

#include <cstdint>

// Live enemies: +1 per enemy made, -1 per burst, reset to 0 before a level loads.
inline int32_t enemyCount = 0;

class Enemy1 : public UpdatedGameObject {
 public:
  enum class State : int32_t { HAPPY = 0, TAGGED = 1, EXPLODING = 2 };

  Enemy1(float x, float y);
  const char* className() const override { return "gameobjects.enemy1.Enemy1"; }

  void collide(GameObject& other) override;
  void update() override;
  virtual void tag(float amount);
  virtual void setState(State newState);

  State state = State::HAPPY;
  float tagLevel = 0.0f;
  float explodeTimer = 1.0f;
  float explodeX = 0.0f;
  float explodeY = 0.0f;
  Mix_Chunk* taggedSound = nullptr;     // "enemy_tagged_a.ogg"
  Mix_Chunk* explodingSound = nullptr;  // "enemy_exploding_a.ogg"
  Mix_Chunk* explosionSound = nullptr;  // "explosion_a.ogg"

 private:
  void burst();  // 100 particles, the count, the kill, the sound, the fragment
};

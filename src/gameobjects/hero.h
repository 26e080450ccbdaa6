// Hero: the player's red ball. Accelerates in eight directions, brakes, bounces
// off walls, attacks the enemies near it while fire is held, loses energy by
// touch and gains it from energy fragments. At 0 energy it stops obeying and
// "Game Over!" rises; it still brakes and bounces.
#pragma once

#include "gameobjects/updatedgameobject.h"

#include <SDL/SDL_mixer.h>

#include <vector>

class Hero : public UpdatedGameObject {
 public:
  static Hero* instance;  // the latest hero; cleared when that hero is released

  Hero(float x, float y);
  ~Hero() override;
  const char* className() const override { return "gameobjects.hero.Hero"; }

  void collide(GameObject& other) override;
  void update() override;
  virtual void loseEnergy(float amount);

  float energy = 500.0f;
  float maxEnergy = 500.0f;
  bool attacking = false;
  Mix_Chunk* bounceSound = nullptr;  // "hero_bounce_a.ogg"
  Mix_Chunk* hitSound = nullptr;     // "hero_hit_a.ogg"
  Mix_Chunk* attackSound = nullptr;  // "hero_attack_a.ogg"

 private:
  void attack(float dt);  // tags the enemies in reach, paying for each
  std::vector<GameObject*> nearby_;  // attack's query result, capacity kept between frames
};

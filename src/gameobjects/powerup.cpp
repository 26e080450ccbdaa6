/*
 * Counts a pick-up's life down by frame time and ends it through kill, either when the time runs
 * out or when the hero touches it.
 */
#include "gameobjects/powerup.h"

#include "soundmanager.h"
#include "time.h"

Powerup::Powerup(float x, float y, GameObject::Type type, std::string_view imageName)
    : UpdatedGameObject(x, y, imageName) {
  this->type = type;
  flags |= COLLIDABLE;
  takenSound = SoundManager::instance->getSound("powerup_taken_a.ogg");
}

void Powerup::update() {
  lifetime -= Time::instance->getFrameTime();
  // Written as a negation so that a NaN lifetime ends it as well.
  if (!(lifetime > 0.0f)) kill();
}

void Powerup::collide(GameObject& other) {
  // A taken power-up waits for removal; it must not be taken twice.
  if (other.type == Type::HERO && !has(KILLED)) take();
}

void Powerup::take() {
  SoundManager::instance->playSound(takenSound);
  kill();
}

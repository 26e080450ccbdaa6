// Particle: one spark of a burst. Flies straight, reflects off walls without
// loss, fades through four images over its one-second life and is removed.
#pragma once

#include "gameobjects/updatedgameobject.h"
#include "slotpool.h"

#include <cstddef>
#include <cstdint>

class Particle final : public UpdatedGameObject {
 public:
  Particle(float x, float y, float vx, float vy);
  // From a pool of their own (slotpool.h): a burst makes thousands at once,
  // and every frame walks them all.
  // Inline (below): a burst makes 100 sparks an enemy.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  const char* className() const override { return "gameobjects.particle.Particle"; }

  void collide(GameObject& other) override;  // nothing: the touched object reacts
  void update() override;

  float lifetime = 1.0f;
  float age = 0.0f;
  int32_t color = 0;  // 0 green, 1 red, from the C library's rand()
  int32_t frame = 0;  // image index, 0..3

 private:
  static auto& pool();  // the one pool of particles
  Particle(float x, float y, float vx, float vy, int32_t c);  // c drawn before the image loads
};

inline auto& Particle::pool() { return lastingPool<Particle, SlotPool<sizeof(Particle), alignof(Particle)>>(); }

inline void* Particle::operator new(size_t size) { return poolNew<Particle>(pool(), size); }

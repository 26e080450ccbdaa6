#include "gameobjects/enemy1.h"

#include "game.h"
#include "gameobjects/hero.h"
#include "gameobjects/particle.h"
#include "gameobjects/powerup.h"
#include "map.h"
#include "rng.h"
#include "soundmanager.h"
#include "texturemanager.h"
#include "time.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kHappySpeed = 10.0f;   // px/s on each axis
constexpr float kTaggedSpeed = 20.0f;  // px/s on each axis
constexpr float kTaggedAbove = 0.0f;   // tag level that turns a happy enemy tagged
constexpr float kExplodeAbove = 50.0f; // tag level that sets a tagged enemy off
constexpr int kParticles = 100;        // per burst

// -10 .. +9 px around the point the shaking started from.
float shakeOffset() { return static_cast<float>(static_cast<int32_t>(Rng::next() % 20u) - 10); }

// -100 .. +99 px/s.
float burstSpeed() { return static_cast<float>(static_cast<int32_t>(Rng::next() % 200u) - 100); }

}  // namespace

Enemy1::Enemy1(float x, float y) : UpdatedGameObject(x, y, "enemy1_happy.png") {
  type = Type::ENEMY;
  flags |= COLLIDABLE;
  drawPriority = DrawPriority::ENEMY;
  ++enemyCount;
  taggedSound = SoundManager::instance->getSound("enemy_tagged_a.ogg");
  explodingSound = SoundManager::instance->getSound("enemy_exploding_a.ogg");
  explosionSound = SoundManager::instance->getSound("explosion_a.ogg");
  Particle::loadImages();  // its burst's, with its sounds: not mid-play
}

void Enemy1::update() {
  const float dt = ::Time::instance->getFrameTime();

  if (state != State::EXPLODING) {
    // Creep toward the hero; only a strictly smaller coordinate sends it
    // left or up. With no hero in the level the enemy stands still.
    const Hero* hero = Hero::instance;
    if (hero != nullptr) {
      const float speed = state == State::TAGGED ? kTaggedSpeed : kHappySpeed;
      vx = hero->x < x ? -speed : speed;
      vy = hero->y < y ? -speed : speed;
    } else {
      vx = 0.0f;
      vy = 0.0f;
    }
    bool hitX = false;
    bool hitY = false;
    moveAndCollide(hitX, hitY, ENEMY_SOLID);  // keeps pressing against a wall
    return;
  }

  if (explodeTimer > 0.0f) {
    const float ox = shakeOffset();  // x first, then y
    const float oy = shakeOffset();
    moveTo(explodeX + ox, explodeY + oy);
    explodeTimer -= dt;
    return;
  }

  burst();
}

void Enemy1::burst() {
  // Particles start inside the exploding image. Without that image the
  // enemy's default 32 x 32 tile stands in, so the modulo never sees 0.
  const uint32_t w = static_cast<uint32_t>(std::max(imageWidth(), 1));
  const uint32_t h = static_cast<uint32_t>(std::max(imageHeight(), 1));
  for (int i = 0; i < kParticles; ++i) {
    // Four draws per particle, in this order.
    const float px = explodeX + static_cast<float>(Rng::next() % w);
    const float py = explodeY + static_cast<float>(Rng::next() % h);
    const float pvx = burstSpeed();
    const float pvy = burstSpeed();
    Map::spawn<Particle>(px, py, pvx, pvy);
  }

  --enemyCount;
  if (enemyCount == 0 && Game::instance != nullptr) Game::instance->levelComplete();

  kill();
  SoundManager::instance->playSound(explosionSound);
  Map::spawn<Powerup>(x + 8.0f, y + 8.0f, Type::POWERUP, "energy_fragment.png");
}

void Enemy1::tag(float amount) {
  tagLevel += amount;
  if (state == State::HAPPY && tagLevel > kTaggedAbove) {
    setState(State::TAGGED);
  } else if (state == State::TAGGED && tagLevel > kExplodeAbove) {
    setState(State::EXPLODING);
  }
}

void Enemy1::collide(GameObject& other) {
  if (state == State::TAGGED && other.type == Type::PARTICLE) {
    std::printf("Enemy1 hit by particle.\n");
    std::fflush(stdout);
    setState(State::EXPLODING);
  }
}

void Enemy1::setState(State newState) {
  switch (newState) {
    case State::TAGGED:
      texture = TextureManager::instance->getTexture("enemy1_tagged.png");
      state = State::TAGGED;
      SoundManager::instance->playSound(taggedSound);
      break;
    case State::EXPLODING:
      texture = TextureManager::instance->getTexture("enemy1_exploding.png");
      explodeX = x;
      explodeY = y;
      state = State::EXPLODING;
      flags &= ~COLLIDABLE;  // nothing touches or attacks it any more
      SoundManager::instance->playSound(explodingSound);
      break;
    case State::HAPPY:
      break;  // there is no way back
  }
}

#include "gameobjects/hero.h"

#include "game.h"
#include "gameobjects/enemy1.h"
#include "geometry.h"
#include "inputmanager.h"
#include "map.h"
#include "messages.h"
#include "soundmanager.h"
#include "time.h"
#include "view.h"

#include <algorithm>
#include <cmath>

Hero* Hero::instance = nullptr;

namespace {

constexpr float kAcceleration = 600.0f;  // px/s^2 while a direction is held
constexpr float kBraking = 600.0f;       // px/s^2 toward 0 with no direction held
constexpr float kTopSpeed = 400.0f;      // px/s, each axis on its own
constexpr float kBounce = 0.65f;         // share of the speed kept, reversed
constexpr float kBounceHeard = 10.0f;    // px/s after the bounce
constexpr float kReach = 64.0f;          // |dx| + |dy| between positions, exclusive
constexpr float kAttackRate = 50.0f;     // tag given and energy spent per enemy per second
constexpr float kContactRate = 20.0f;    // energy per second per touching enemy or particle
constexpr float kFragment = 25.0f;       // energy an energy fragment gives

bool held(int32_t action) {
  return InputManager::instance != nullptr && InputManager::instance->isDown(action);
}

// One axis of the velocity for one frame: accelerate and cap, or brake
// toward 0 without ever passing it.
void steerAxis(float& v, float a, float dt) {
  if (a != 0.0f) {
    v = v + a * dt;
    if (v > kTopSpeed) v = kTopSpeed;
    if (v < -kTopSpeed) v = -kTopSpeed;
  } else {
    const float s = std::signbit(v) ? 1.0f : -1.0f;
    const float t = v + s * kBraking * dt;
    v = (v * t > 0.0f) ? t : 0.0f;
  }
}

// The tiles the attack looks at along one axis: one beyond the reach on
// each side of the image's centre, kept inside the grid's `count` tiles.
void attackSpan(float centre, int count, int& first, int& last) {
  first = std::max(tileOf(centre - kReach) - 1, 0);
  last = std::min(tileOf(centre + kReach) + 1, count - 1);
}

}  // namespace

Hero::Hero(float x, float y) : UpdatedGameObject(x, y, "redball.png") {
  type = Type::HERO;
  flags |= COLLIDES | COLLIDABLE;
  drawPriority = DrawPriority::HERO;
  // Without an image the box inset is taken from the default 32 x 32 tile.
  setBox({4.0f, 4.0f, static_cast<float>(imageWidth()) - 4.0f,
          static_cast<float>(imageHeight()) - 4.0f});
  View::instance->setTarget(this);
  bounceSound = SoundManager::instance->getSound("hero_bounce_a.ogg");
  hitSound = SoundManager::instance->getSound("hero_hit_a.ogg");
  attackSound = SoundManager::instance->getSound("hero_attack_a.ogg");
  // Last, when nothing can fail any more: a hero whose making threw is never
  // the instance. Nothing above asks for the hero.
  instance = this;
}

Hero::~Hero() {
  if (instance == this) instance = nullptr;
}

void Hero::update() {
  const float dt = ::Time::instance->getFrameTime();

  // Attack: tag every enemy in reach and pay for each.
  if (energy > 0.0f) {
    if (!held(ACTION_FIRE)) {
      attacking = false;
    } else {
      if (!attacking) {
        attacking = true;
        SoundManager::instance->playSound(attackSound);
      }
      attack(dt);
    }
  }

  // Steering: right and down win when both keys of an axis are held.
  float ax = 0.0f;
  float ay = 0.0f;
  if (energy > 0.0f) {
    if (held(ACTION_LEFT)) ax = -kAcceleration;
    if (held(ACTION_RIGHT)) ax = kAcceleration;
    if (held(ACTION_UP)) ay = -kAcceleration;
    if (held(ACTION_DOWN)) ay = kAcceleration;
  }
  steerAxis(vx, ax, dt);
  steerAxis(vy, ay, dt);

  bool hitX = false;
  bool hitY = false;
  moveAndCollide(hitX, hitY, SOLID);
  if (hitX) vx = -vx * kBounce;
  if (hitY) vy = -vy * kBounce;
  if ((hitX && std::fabs(vx) > kBounceHeard) || (hitY && std::fabs(vy) > kBounceHeard)) {
    SoundManager::instance->playSound(bounceSound);
  }
}

void Hero::attack(float dt) {
  Map* map = Map::instance;
  if (map == nullptr) return;
  // The centre in whole pixels: the image's size is halved as an integer.
  const float cx = x + static_cast<float>(imageWidth() / 2);
  const float cy = y + static_cast<float>(imageHeight() / 2);
  int firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0;
  attackSpan(cx, map->width, firstCol, lastCol);
  attackSpan(cy, map->height, firstRow, lastRow);

  map->collectObjects(firstCol, firstRow, lastCol, lastRow, COLLIDABLE, nearby_);
  for (GameObject* o : nearby_) {
    if (o->type != Type::ENEMY) continue;
    if (std::fabs(o->x - x) + std::fabs(o->y - y) >= kReach) continue;
    auto* enemy = dynamic_cast<Enemy1*>(o);
    if (enemy == nullptr) continue;
    enemy->tag(kAttackRate * dt);
    loseEnergy(kAttackRate * dt);
  }
}

void Hero::collide(GameObject& other) {
  switch (other.type) {
    case Type::ENEMY:
    case Type::PARTICLE:
      // Heard for every contact, also those gathered before the one that
      // took the last energy (loseEnergy then takes nothing).
      loseEnergy(kContactRate * ::Time::instance->getFrameTime());
      SoundManager::instance->playSound(hitSound);
      break;
    case Type::POWERUP:
      // Out of energy the hero has lost its contacts and shown "Game Over!".
      // The registry gathers the touching objects before the first contact,
      // so a fragment met after the last hit of the same frame must not
      // bring it back: it would obey again with nothing able to touch it.
      if (energy > 0.0f) energy = std::min(energy + kFragment, maxEnergy);
      break;
    default:
      break;
  }
}

void Hero::loseEnergy(float amount) {
  if (!(energy > 0.0f)) return;
  energy -= amount;
  if (energy <= 0.0f) {
    energy = 0.0f;
    flags &= ~(COLLIDES | COLLIDABLE);
    Messages::add("Game Over!");
  }
}

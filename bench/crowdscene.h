// The crowd benchmarks' scene (bench_frame, bench_window and the web's
// crowd bench): a 20 x 15 room with the hero walled in at the bottom right,
// holding still, and enemies set off together, whose bursts fill the room
// with particles.
#pragma once

#include "gameobjects/enemy1.h"
#include "map.h"
#include "rng.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace crowdscene {

inline std::string room() {
  std::vector<std::string> rows(15, "=" + std::string(18, ' ') + "=");
  rows.front() = rows.back() = std::string(20, '=');
  rows[11].replace(15, 3, "===");
  rows[12].replace(15, 3, "=@=");
  rows[13].replace(15, 3, "===");
  std::string text;
  for (const auto& r : rows) text += r + "\n";
  return text;
}

// The room, with the generators and the enemy count reset, so that every
// scene plays the same frames. The previous map must be gone first.
inline std::unique_ptr<Map> newRoom(const std::string& name) {
  enemyCount = 0;
  Rng::seed(2026u);
  CRand::seed(1u);
  return std::make_unique<Map>(Map::FromText{}, name, room());
}

// An enemy at (x, y) that bursts in the next pass.
inline void setOff(float x, float y) {
  Enemy1& e = Map::spawn<Enemy1>(x, y);
  e.setState(Enemy1::State::EXPLODING);
  e.explodeTimer = 0.0f;
}

inline size_t liveParticles() {
  size_t n = 0;
  Map::instance->tiles.forEachObject([&](GameObject* o) {
    n += o->type == GameObject::Type::PARTICLE && !o->has(GameObject::KILLED);
  });
  return n;
}

}  // namespace crowdscene

// Checks shared by the level fuzzers.
#pragma once

#include "map.h"

#include <cstdlib>
#include <unordered_set>

// Every object is filed once, in the (clamped) tile of its position.
inline void checkRegistration(const Map& map) {
  std::unordered_set<const GameObject*> seen;
  for (int r = 0; r < map.height; ++r) {
    for (int c = 0; c < map.width; ++c) {
      map.tiles[static_cast<size_t>(r)][static_cast<size_t>(c)].forEach([&](GameObject* o) {
        if (!seen.insert(o).second || map.columnOf(o->x) != c || map.rowOf(o->y) != r) std::abort();
        return 0;
      });
    }
  }
}

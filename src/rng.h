// The game's own pseudo-random generator: uniform unsigned 32-bit integers for
// the enemies' shaking and bursts. Seeded from the clock at start-up; tests
// seed it with a fixed value so bursts are reproducible. (Particle colours use
// the C library's rand(), which is never seeded.)
#pragma once

#include <cstdint>
#include <random>

class Rng {
 public:
  static void seed(uint32_t value) { engine().seed(value); }
  static uint32_t next() { return static_cast<uint32_t>(engine()()); }

 private:
  static std::mt19937& engine() {
    static std::mt19937 gen{12345u};
    return gen;
  }
};

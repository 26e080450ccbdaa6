// The game's own pseudo-random generator: uniform unsigned 32-bit integers for
// the enemies' shaking and bursts. Seeded from the clock at start-up; tests
// seed it with a fixed value so bursts are reproducible. (Particle colours use
// CRand, the C library's rand(), which is never seeded.)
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

// The C library's rand() as glibc computes it (its additive feedback
// generator, srand/rand), for the particles' colours. Kept here rather than
// called from the C library because other C libraries (the browser build's)
// compute another sequence, and the same session must play the same in both.
// Unseeded, it starts as after seed(1), like rand().
class CRand {
 public:
  static constexpr int32_t kMax = 2147483647;  // RAND_MAX

  static void seed(uint32_t value) { state() = State(value); }
  // The next number, 0 to kMax: what rand() gives.
  static int32_t next() { return state().next(); }

 private:
  struct State {
    explicit State(uint32_t seedValue) {
      // glibc's srandom_r: the table from a Lehmer generator (16807 mod
      // 2^31 - 1, by Schrage's method), then 310 outputs thrown away.
      int32_t word = static_cast<int32_t>(seedValue == 0 ? 1 : seedValue);
      table[0] = static_cast<uint32_t>(word);
      for (int i = 1; i < kDegree; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += kMax;
        table[i] = static_cast<uint32_t>(word);
      }
      front = kSeparation;
      rear = 0;
      for (int i = 0; i < kDegree * 10; ++i) next();
    }
    int32_t next() {
      table[front] += table[rear];
      const auto result = static_cast<int32_t>(table[front] >> 1);
      front = (front + 1) % kDegree;
      rear = (rear + 1) % kDegree;
      return result;
    }
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    uint32_t table[kDegree] = {};
    int front = 0;
    int rear = 0;
  };
  static State& state() {
    static State s{1u};
    return s;
  }
};

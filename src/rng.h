// The game's own pseudo-random generator: uniform unsigned 32-bit integers for
// the enemies' shaking and bursts. Seeded from the clock at start-up; tests
// seed it with a fixed value so bursts are reproducible. (Particle colours use
// CRand, the C library's rand(), which is never seeded.)
#pragma once

#include <cstddef>
#include <cstdint>

// The 32-bit Mersenne Twister, number for number what std::mt19937 gives for
// the same seed. Our own because the library's refill chooses each word's
// feedback by a branch on a random bit: a burst draws 400 numbers an enemy,
// and half of those branches were mispredicted. Here the choice is a mask.
class Mt19937 {
 public:
  explicit Mt19937(uint32_t value) { seed(value); }

  void seed(uint32_t value) {
    words_[0] = value;
    for (size_t i = 1; i < kWords; ++i) {
      const uint32_t prev = words_[i - 1];
      words_[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    next_ = kWords;
  }

  uint32_t operator()() {
    if (next_ >= kWords) refill();
    uint32_t y = words_[next_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  static constexpr size_t kWords = 624;
  static constexpr size_t kShift = 397;

  static uint32_t mix(uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
  }

  void refill() {
    size_t k = 0;
    for (; k < kWords - kShift; ++k) words_[k] = mix(words_[k], words_[k + 1], words_[k + kShift]);
    for (; k < kWords - 1; ++k) words_[k] = mix(words_[k], words_[k + 1], words_[k + kShift - kWords]);
    words_[kWords - 1] = mix(words_[kWords - 1], words_[0], words_[kShift - 1]);
    next_ = 0;
  }

  uint32_t words_[kWords];
  size_t next_ = kWords;
};

class Rng {
 public:
  static void seed(uint32_t value) { engine().seed(value); }
  static uint32_t next() { return engine()(); }

 private:
  static Mt19937& engine() {
    static Mt19937 gen{12345u};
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
      // Round the table without a division (a burst draws a colour a spark).
      front = front + 1 < kDegree ? front + 1 : 0;
      rear = rear + 1 < kDegree ? rear + 1 : 0;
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

// StateHash: a 64-bit fingerprint of what a frame of play left behind, for
// golden traces and record/replay. Two runs hash the same exactly when every
// filed object (in tile walk order), the hero, the view, the messages, the
// clock and the game state agree bit for bit.
//
// What goes in, per object: its type and class name, position, box, speed (a
// moving object), flags, layer and image by file name (never a pointer), plus
// the few fields each kind of actor keeps (an enemy's state and tag level, a
// particle's age and frame, a power-up's lifetime, the hero's energy).
// Floats are hashed by their bits, so -0 and 0 differ, as do NaNs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// FNV-1a over bytes, 64 bits. Small and order-sensitive; enough to tell two
// frames apart, not meant to resist anyone.
class StateHasher {
 public:
  static constexpr uint64_t kOffset = 14695981039346656037ull;
  static constexpr uint64_t kPrime = 1099511628211ull;

  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= kPrime;
    }
  }
  void u64(uint64_t v) { bytes(&v, sizeof v); }
  void i32(int32_t v) { bytes(&v, sizeof v); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bytes(&bits, sizeof bits);
  }
  // Length first, so "ab" + "c" and "a" + "bc" differ.
  void str(std::string_view s) {
    u64(s.size());
    bytes(s.data(), s.size());
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = kOffset;
};

// Adds the current state of play to the hasher (see above). Services that do
// not exist add a marker instead, so their absence is part of the state.
void hashState(StateHasher& hasher);
// The same, from a fresh hasher.
uint64_t hashState();

// PoolAllocator: storage for vectors that grow in small steps in many places
// at once (a tile's members), in power-of-two blocks taken from lasting slot
// pools, one pool per block size.
//
// A map's tile arrays start empty and grow as a crowd spreads into its
// tiles; from the general heap every step of every tile is an allocation,
// level after level. From the pools, the blocks a dropped map gave back
// serve the next map's tiles of the same sizes, so once a game has seen
// crowds of a size per tile, growing to it allocates nothing. Blocks larger
// than the largest class come from the general heap.
//
// The pools follow slotpool.h's rules (lasting, single-threaded); they never
// give memory back, so what they hold is the most the game's tile arrays
// have needed at once.
#pragma once

#include "slotpool.h"

#include <array>
#include <cstddef>
#include <new>
#include <utility>

namespace poolalloc {

constexpr size_t kSmallest = 16;                   // bytes of class 0
constexpr size_t kClasses = 17;                    // 16 B .. 1 MiB
constexpr size_t kAlign = alignof(std::max_align_t);

// The class whose blocks hold bytes, or kClasses when none is large enough.
constexpr size_t classOf(size_t bytes) {
  size_t k = 0;
  while (k < kClasses && (kSmallest << k) < bytes) ++k;
  return k;
}

struct Tag {};  // names the pools of this allocator apart from any class's own

template <size_t K>
struct Class {
  using Pool = SlotPool<(kSmallest << K), kAlign>;
  static Pool& pool() { return lastingPool<Tag, Pool>(); }
  static void* take() { return pool().take(); }
  static void give(void* p) noexcept { pool().give(p); }
};

struct Ops {
  void* (*take)();
  void (*give)(void*) noexcept;
};
template <size_t... K>
constexpr std::array<Ops, kClasses> opsOf(std::index_sequence<K...>) {
  return {Ops{&Class<K>::take, &Class<K>::give}...};
}
inline constexpr std::array<Ops, kClasses> kOps = opsOf(std::make_index_sequence<kClasses>{});

inline void* take(size_t bytes) {
  const size_t k = classOf(bytes);
  return k < kClasses ? kOps[k].take() : ::operator new(bytes);
}
inline void give(void* p, size_t bytes) noexcept {
  const size_t k = classOf(bytes);
  if (k < kClasses) {
    kOps[k].give(p);
  } else {
    ::operator delete(p);
  }
}

// What the pools hold, for a leak check: their own heap blocks (chunks and
// the lists of them) and their blocks handed out and not given back.
struct Held {
  size_t heapBlocks = 0;
  size_t inUse = 0;
};
template <size_t... K>
Held heldBy(std::index_sequence<K...>) {
  Held held;
  const std::array<size_t, kClasses> blocks{Class<K>::pool().heapBlocks()...};
  const std::array<size_t, kClasses> used{Class<K>::pool().inUse()...};
  for (size_t k = 0; k < kClasses; ++k) {
    held.heapBlocks += blocks[k];
    held.inUse += used[k];
  }
  return held;
}
inline Held held() { return heldBy(std::make_index_sequence<kClasses>{}); }

}  // namespace poolalloc

template <class T>
struct PoolAllocator {
  static_assert(alignof(T) <= poolalloc::kAlign);
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(poolalloc::take(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { poolalloc::give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

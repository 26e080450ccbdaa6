// SlotPool: memory for many objects of one size, carved from large chunks.
//
// A burst makes tens of thousands of particles and tile-list elements in one
// frame, and every frame walks them in an order unrelated to when they were
// made. From the general heap they lie scattered among everything else; from
// a pool they lie side by side, so those walks touch far less memory, and a
// burst or the frame its sparks die costs no trip to the heap per object.
//
// Rules:
//  - A pool has one user: a class through its own operator new and delete
//    (see poolNew / poolDelete below), or PoolAllocator (poolalloc.h) for
//    the blocks of one size; nothing else takes slots.
//  - The lowest free slot is handed out first: chunks in the order made,
//    slots in address order (a slot never handed out counts as above every
//    slot given back). A crowd dies in scattered order; the next one
//    made still lies side by side, in the order made, so a burst whose
//    memory left the caches streams through it instead of waiting on one
//    line and one page a slot (last freed first did). A take reads nothing
//    of the slot: the free slots are marked in small bitmaps beside the
//    chunks. Chunks are kept until the pool itself goes, so a steady game
//    allocates nothing once its largest crowd has been seen.
//  - Single-threaded: game objects and tile lists are made and dropped only
//    on the main thread.
//  - A class's pool is never destroyed (lastingPool): an object of static
//    storage may give its slot back while the program exits, after a pool
//    with a destructor would already be gone. The process takes the memory.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

template <size_t Size, size_t Align>
class SlotPool {
 public:
  SlotPool() = default;
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  // A slot of Size bytes aligned to Align; throws std::bad_alloc like new.
  void* take() {
    if (given_ != 0) {
      // Slots given back lie below every slot never handed out: the lowest of them.
      while (words_[lowest_] == 0) ++lowest_;
      uint64_t& words = words_[lowest_];
      const unsigned w = static_cast<unsigned>(std::countr_zero(words));
      uint64_t& bits = bits_[lowest_][w];
      const unsigned b = static_cast<unsigned>(std::countr_zero(bits));
      bits &= bits - 1;
      if (bits == 0) words &= words - 1;
      --given_;
      ++inUse_;
      return &chunks_[lowest_]->slots[w * 64 + b];
    }
    if (chunks_.empty() || used_ == kPerChunk) addChunk();
    ++inUse_;
    return &chunks_.back()->slots[used_++];
  }
  // Slots taken and not yet given back (what a leak check counts).
  size_t inUse() const { return inUse_; }
  // The heap blocks the pool holds itself: its chunks and the lists of them.
  size_t heapBlocks() const { return chunks_.size() + (chunks_.capacity() > 0 ? 4 : 0); }
  // Hands back a slot that take returned.
  void give(void* p) noexcept {
    --inUse_;
    ++given_;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    // The last chunk starting at or before the slot holds it.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), at,
                                     [](std::uintptr_t a, const Start& s) { return a < s.at; });
    const Start& in = *std::prev(it);
    const size_t i = (at - in.at) / sizeof(Slot);
    bits_[in.chunk][i / 64] |= uint64_t{1} << (i % 64);
    words_[in.chunk] |= uint64_t{1} << (i / 64);
    lowest_ = std::min(lowest_, in.chunk);
  }

 private:
  struct Slot {
    alignas(Align) std::byte bytes[Size];
  };
  // ~0.1 to 0.5 MB a chunk for the game's classes; fewer slots of large sizes.
  static constexpr size_t kPerChunk = std::clamp<size_t>((size_t{512} << 10) / Size, 1, 4096);
  static constexpr size_t kWords = (kPerChunk + 63) / 64;  // at most 64: one summary word
  // On a cache line's start: a 128-byte particle then spans two lines, never
  // three, and a 32-byte element one.
  struct alignas(64) Chunk {
    Slot slots[kPerChunk];
  };
  struct Start {
    std::uintptr_t at;  // the chunk's first byte
    size_t chunk;       // its place in chunks_
  };

  void addChunk() {
    // Room in every list first, so a failure leaves the pool as it was.
    chunks_.reserve(chunks_.size() + 1);
    words_.reserve(words_.size() + 1);
    bits_.reserve(bits_.size() + 1);
    starts_.reserve(starts_.size() + 1);
    // Not value-initialised: zeroing would touch every page of a chunk
    // whose slots are mostly never used (large blocks come few to one).
    std::unique_ptr<Chunk> chunk(new Chunk);
    const Start start{reinterpret_cast<std::uintptr_t>(chunk.get()), chunks_.size()};
    starts_.insert(std::upper_bound(starts_.begin(), starts_.end(), start.at,
                                    [](std::uintptr_t a, const Start& s) { return a < s.at; }),
                   start);
    chunks_.push_back(std::move(chunk));
    words_.push_back(0);
    bits_.push_back({});
    used_ = 0;
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;  // own every slot, in the order made
  size_t used_ = 0;                              // slots of the last chunk handed out so far
  // Per chunk, its slots given back: bit i of bits_[c][w] for slot 64 w + i,
  // bit w of words_[c] while bits_[c][w] is not 0.
  std::vector<uint64_t> words_;
  std::vector<std::array<uint64_t, kWords>> bits_;
  std::vector<Start> starts_;  // the chunks by address, to find a slot's
  size_t lowest_ = 0;          // no chunk before it holds a slot given back
  size_t given_ = 0;           // slots given back and not taken again
  size_t inUse_ = 0;           // taken, not given back
};

// For a class T's operator new / delete: T's own size from pool, anything
// else (a derived class of another size) from the general heap.
template <class T, class Pool>
void* poolNew(Pool& pool, size_t size) {
  return size == sizeof(T) ? pool.take() : ::operator new(size);
}
template <class T, class Pool>
void poolDelete(Pool& pool, void* p, size_t size) noexcept {
  if (p == nullptr) return;
  if (size == sizeof(T)) {
    pool.give(p);
  } else {
    ::operator delete(p);
  }
}

// The one pool of class T, made at its first use and never destroyed (see
// the rules above); the chunks stay reachable, so a leak checker sees no leak.
template <class T, class Pool>
Pool& lastingPool() {
  union Lasting {
    Pool pool;
    Lasting() : pool() {}
    ~Lasting() {}  // on purpose: the pool outlives every static object
  };
  static Lasting lasting;
  return lasting.pool;
}

// SlotPool: memory for many objects of one size, carved from large chunks.
//
// A burst makes tens of thousands of particles and tile-list elements in one
// frame, and every frame walks them in an order unrelated to when they were
// made. From the general heap they lie scattered among everything else; from
// a pool they lie side by side, so those walks touch far less memory, and a
// burst or the frame its sparks die costs no trip to the heap per object.
//
// Rules:
//  - A class uses a pool through its own operator new and delete (see
//    poolNew / poolDelete below); nothing else takes slots.
//  - A slot handed back is reused by the next allocation (last freed first).
//    Chunks are kept until the pool itself goes, so a steady game allocates
//    nothing once its largest crowd has been seen.
//  - Single-threaded: game objects and tile lists are made and dropped only
//    on the main thread.
//  - A class's pool is never destroyed (lastingPool): an object of static
//    storage may give its slot back while the program exits, after a pool
//    with a destructor would already be gone. The process takes the memory.
#pragma once

#include <cstddef>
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
    ++inUse_;
    if (free_ != nullptr) {
      Slot* s = free_;
      free_ = s->next;
      return s;
    }
    if (chunks_.empty() || used_ == kPerChunk) {
      try {
        chunks_.push_back(std::make_unique<Chunk>());
      } catch (...) {
        --inUse_;
        throw;
      }
      used_ = 0;
    }
    return &chunks_.back()->slots[used_++];
  }
  // Slots taken and not yet given back (what a leak check counts).
  size_t inUse() const { return inUse_; }
  // Hands back a slot that take returned.
  void give(void* p) noexcept {
    --inUse_;
    Slot* s = static_cast<Slot*>(p);
    s->next = free_;
    free_ = s;
  }

 private:
  union Slot {
    Slot* next;  // while free: the next free slot (not owned)
    alignas(Align) std::byte bytes[Size];
  };
  static constexpr size_t kPerChunk = 4096;  // ~0.1 to 0.5 MB a chunk for the game's classes
  // On a cache line's start: a 128-byte particle then spans two lines, never
  // three, and a 32-byte element one.
  struct alignas(64) Chunk {
    Slot slots[kPerChunk];
  };

  std::vector<std::unique_ptr<Chunk>> chunks_;  // own every slot
  size_t used_ = 0;                              // slots of the last chunk handed out so far
  Slot* free_ = nullptr;                         // handed back, most recent first
  size_t inUse_ = 0;                             // taken, not given back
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

#include "poolalloc.h"
#include "slotpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace {

struct Small {
  int32_t a = 0;
  int32_t b = 0;
};
struct Line {
  char bytes[128];
};

template <class T>
void checkPool() {
  SlotPool<sizeof(T), alignof(T)> pool;
  // More than one chunk's worth: slots stay distinct and aligned across chunks.
  constexpr size_t kMany = 10000;
  std::vector<void*> taken;
  std::set<std::uintptr_t> seen;
  for (size_t i = 0; i < kMany; ++i) {
    void* p = pool.take();
    ASSERT_NE(p, nullptr);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_EQ(at % alignof(T), 0u);
    if (sizeof(T) % 64 == 0) {
      EXPECT_EQ(at % 64, 0u) << "a slot of whole lines starts on a line";
    }
    // No two live slots overlap.
    auto next = seen.lower_bound(at);
    if (next != seen.end()) {
      ASSERT_GE(*next, at + sizeof(T));
    }
    if (next != seen.begin()) {
      ASSERT_LE(*std::prev(next) + sizeof(T), at);
    }
    seen.insert(at);
    taken.push_back(p);
  }
  EXPECT_EQ(pool.inUse(), kMany);
  // Slots handed back are reused before any new one, the lowest first
  // (fresh slots come in that order, so taken's order is the pool's),
  // whatever order they came back in; in the second chunk too.
  const std::vector<size_t> back = {7, 5, 9000, 6, 4100, 4095, 0};
  for (size_t i : back) pool.give(taken[i]);
  EXPECT_EQ(pool.inUse(), kMany - back.size());
  std::vector<size_t> order = back;
  std::sort(order.begin(), order.end());
  for (size_t i : order) EXPECT_EQ(pool.take(), taken[i]) << "slot " << i;
  void* fresh = pool.take();
  EXPECT_EQ(seen.count(reinterpret_cast<std::uintptr_t>(fresh)), 0u);
  EXPECT_EQ(pool.inUse(), kMany + 1);
  // Every slot is usable memory of the full size (ASan reports otherwise).
  for (void* p : taken) *static_cast<T*>(p) = T{};
  for (void* p : taken) pool.give(p);
  pool.give(fresh);
  EXPECT_EQ(pool.inUse(), 0u);
}

TEST(SlotPoolTest, HandsOutDistinctAlignedSlotsAndReusesThoseGivenBack) {
  {
    SCOPED_TRACE("small");
    checkPool<Small>();
  }
  {
    SCOPED_TRACE("two lines");
    checkPool<Line>();
  }
}

// A class's own operator new through the pool; a derived class of another
// size goes to the general heap and comes back there.
struct Pooled {
  static SlotPool<sizeof(int64_t) * 2, alignof(int64_t)>& pool() {
    return lastingPool<Pooled, SlotPool<sizeof(int64_t) * 2, alignof(int64_t)>>();
  }
  static void* operator new(size_t size) { return poolNew<Pooled>(pool(), size); }
  static void operator delete(void* p, size_t size) noexcept { poolDelete<Pooled>(pool(), p, size); }
  virtual ~Pooled() = default;
  int64_t value = 0;
};
static_assert(sizeof(Pooled) == sizeof(int64_t) * 2);
struct Bigger : Pooled {
  int64_t more[4] = {};
};

TEST(SlotPoolTest, ClassesOfAnotherSizeUseTheHeap) {
  auto* a = new Pooled;
  const auto freed = reinterpret_cast<std::uintptr_t>(a);
  delete a;
  auto* b = new Pooled;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b), freed) << "the freed slot is the next one handed out";
  Pooled* big = new Bigger;  // deleted through the base: the size passed is Bigger's
  auto* c = new Pooled;
  EXPECT_NE(static_cast<void*>(big), static_cast<void*>(c));
  delete big;
  delete c;
  delete b;
}

// An object of static storage made before the pool's first use is
// destroyed after it: a benchmark's scene held in a static did that and
// crashed at exit when the pool was an ordinary static.
TEST(SlotPoolTest, ASlotGivenBackWhileTheProgramExitsIsSafe) {
  EXPECT_EXIT(
      {
        static std::unique_ptr<Pooled> kept;  // constant-initialised: outlives anything made later
        kept = std::make_unique<Pooled>();
        kept->value = 7;
        std::exit(kept->value == 7 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PoolAllocatorTest, BlockClassesArePowersOfTwoUpToTheLargest) {
  struct Case {
    size_t bytes;
    size_t cls;
  };
  for (const Case c : {Case{1, 0}, Case{16, 0}, Case{17, 1}, Case{32, 1}, Case{33, 2}, Case{4096, 8},
                       Case{size_t{1} << 20, 16}, Case{(size_t{1} << 20) + 1, poolalloc::kClasses}}) {
    EXPECT_EQ(poolalloc::classOf(c.bytes), c.cls) << c.bytes << " bytes";
  }
}

// What one vector gave back serves the next one's growth: the second grows
// to the same size without a new chunk, and both give every block back.
TEST(PoolAllocatorTest, AVectorGrowsIntoBlocksAnotherGaveBack) {
  using Vec = std::vector<int64_t, PoolAllocator<int64_t>>;
  const poolalloc::Held start = poolalloc::held();
  auto grow = [] {
    Vec v;
    for (int64_t i = 0; i < 5000; ++i) v.push_back(i * 3);
    for (int64_t i = 0; i < 5000; ++i) {
      if (v[static_cast<size_t>(i)] != i * 3) return false;
    }
    return true;
  };
  EXPECT_TRUE(grow());
  const poolalloc::Held afterFirst = poolalloc::held();
  EXPECT_EQ(afterFirst.inUse, start.inUse);
  EXPECT_GT(afterFirst.heapBlocks, start.heapBlocks);
  EXPECT_TRUE(grow());
  const poolalloc::Held afterSecond = poolalloc::held();
  EXPECT_EQ(afterSecond.heapBlocks, afterFirst.heapBlocks) << "no new chunk for the same growth";
  EXPECT_EQ(afterSecond.inUse, start.inUse);
  {
    Vec a(10, 1), b(10, 2);
    EXPECT_EQ(poolalloc::held().inUse, start.inUse + 2);
    EXPECT_NE(a.data(), b.data());
  }
  // Larger than the largest class: the general heap, no pool slot.
  {
    Vec huge((size_t{1} << 20) / sizeof(int64_t) + 1, 5);
    EXPECT_EQ(poolalloc::held().inUse, start.inUse);
    EXPECT_EQ(huge.back(), 5);
  }
}

}  // namespace

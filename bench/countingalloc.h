// A global operator new that counts the allocations (and their bytes) of a
// benchmark program. Include it in exactly one file of the program: it
// replaces the program's operator new and delete.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocs{0};
std::atomic<uint64_t> gAllocBytes{0};
bool gAllocsPaused = false;  // set around the benchmark's own bookkeeping

void* countedAlloc(std::size_t n) {
  if (!gAllocsPaused) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    gAllocBytes.fetch_add(n, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// Soak: the real game controller run for many frames, uncapped, on the dummy
// drivers: over and over, a level is chosen from the list, a chain of bursts
// runs through a lattice of tagged enemies, and the level is left through the
// pause menu. Checks, every cycle:
//   - each chain has at least 600 particles alive at once;
//   - when the chain is over, the particles' pool slots in use are back to what
//     they were before it (no particle outlives its chain);
//   - at the start of each level (the last one dropped, no message up), the
//     live heap blocks are exactly what they were at the third cycle's start
//     (a dropped level, a finished chain, a left menu leave nothing behind);
// and over the run, that peak memory (VmHWM) grows by at most 2 MiB after the
// flat-from frame. Prints the resident size every 1,000 frames, with the
// bytes live from operator new and glibc's heap in use and in all.
//
//   soak [FRAMES [FLAT_FROM]]      defaults 100000 and 10000
//
// Runs from anywhere: it plays over a copy of the shipped data directory that
// holds its own level. Under the sanitizers a report ends it at once.
#include "headless.h"  // findDataDir
#include "fixtures.h"

#include "game.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/particle.h"
#include "inputmanager.h"
#include "map.h"
#include "messages.h"
#include "rng.h"
#include "slotpool.h"

#include <SDL/SDL.h>

#include <malloc.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Live heap blocks made by operator new, in all and by size. Each block
// carries its size in a header, so an unsized delete can count it too.

namespace {

constexpr size_t kHeader = 16;  // keeps the block 16-byte aligned
constexpr size_t kSizes = 4096;
std::atomic<long> liveBlocks{0};
std::atomic<long> liveBytes{0};
std::array<std::atomic<long>, kSizes> liveBySize{};

void* allocate(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  liveBlocks.fetch_add(1, std::memory_order_relaxed);
  liveBytes.fetch_add(static_cast<long>(n), std::memory_order_relaxed);
  if (n < kSizes) liveBySize[n].fetch_add(1, std::memory_order_relaxed);
  return static_cast<char*>(p) + kHeader;
}

void release(void* q) noexcept {
  if (!q) return;
  void* p = static_cast<char*>(q) - kHeader;
  const size_t n = *static_cast<size_t*>(p);
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  liveBytes.fetch_sub(static_cast<long>(n), std::memory_order_relaxed);
  if (n < kSizes) liveBySize[n].fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

// AddressSanitizer keeps freed memory in quarantine (256 MB by default), and
// the quarantine filling up reads as growth: with 16 MB it took 60,000
// frames. With 1 MB it is full within the first 3,000.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1"; }

namespace {

// A 30 x 20 room: the hero shut in a corner cell, a lattice of 60 enemies two
// tiles apart, so one burst sets off its neighbours and the chain spreads as
// a ring.
std::string soakLevel() {
  std::vector<std::string> rows(20, "=" + std::string(28, ' ') + "=");
  rows.front() = rows.back() = std::string(30, '=');
  rows[1][1] = '@';
  rows[3].replace(0, 4, "====");
  rows[1][3] = rows[2][3] = '=';
  for (int r = 5; r <= 15; r += 2) {
    for (int c = 5; c <= 23; c += 2) rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = 'x';
  }
  std::string text;
  for (const auto& row : rows) text += row + "\n";
  return text;
}

struct Memory {
  long rssKb = 0;
  long peakKb = 0;
};

Memory memory() {
  Memory m;
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.rssKb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peakKb = std::atol(line.c_str() + 6);
  }
  return m;
}

class Soak {
 public:
  explicit Soak(const std::string& dataDir)
      : services_(dataDir), input_(dataDir + "/config.txt") {
    Rng::seed(20261218u);
    input_.setKeySource([this] { return std::span<const Uint8>(keys_.data(), keys_.size()); });
    game_ = std::make_unique<Game>(Game::NoLoop{}, dataDir);
  }
  ~Soak() {
    game_->level.reset();
    Messages::messages.clear();
    game_.reset();
  }

  // One pass of the main loop; the clock moves only by flip's 16 ms waits.
  void pass() {
    game_->pass();
    ++frames_;
    if (frames_ % 1000 == 0) {
      const Memory m = memory();
      const struct mallinfo2 mi = mallinfo2();
      std::fprintf(stderr, "frame %ld rss %ld kB peak %ld kB heap blocks %ld new bytes %ld malloc in use %zu arena %zu\n",
                   frames_, m.rssKb, m.peakKb, liveBlocks.load(), liveBytes.load(), mi.uordblks, mi.arena);
    }
  }
  void tap(SDLKey key) {
    keys_[key] = 1;
    pass();
    pass();
    keys_[key] = 0;
    pass();
  }

  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    Map* m = Map::instance;
    if (!m) return out;
    for (GameObject* o : m->getObjects(0, 0, m->width - 1, m->height - 1, -1)) {
      if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
    }
    return out;
  }

  // From the level list: the level, one chain, back to the list.
  void cycle() {
    tap(SDLK_RETURN);
    if (game_->state != GameState::PLAYING) throw std::runtime_error("the level did not start");
    for (int i = 0; i < 10 || !Messages::messages.empty(); ++i) pass();
    // The new level has replaced the last one and no message is up: the
    // same world as at the start of every cycle.
    checkBaseline();
    // Particles live in a pool of their own (slotpool.h), not in heap
    // blocks of their size: the slots that pool has handed out and not had
    // back. It is the very pool Particle's operator new uses.
    auto particleBlocks = [] {
      return static_cast<long>(lastingPool<Particle, SlotPool<sizeof(Particle), alignof(Particle)>>().inUse());
    };
    const long before = particleBlocks();
    // The hero's attack, standing in: every enemy tagged, one set off.
    std::vector<Enemy1*> enemies = all<Enemy1>();
    if (enemies.empty()) throw std::runtime_error("no enemies");
    for (Enemy1* e : enemies) e->tag(1.0f);
    enemies[enemies.size() / 2]->tag(60.0f);
    size_t peak = 0;
    for (int i = 0; i < 60 * 60; ++i) {  // a minute at most
      pass();
      const size_t live = all<Particle>().size();
      peak = std::max(peak, live);
      bool shaking = false;
      for (Enemy1* e : all<Enemy1>()) shaking = shaking || e->state == Enemy1::State::EXPLODING;
      if (live == 0 && !shaking) break;
    }
    if (peak < 600) throw std::runtime_error("a chain of only " + std::to_string(peak) + " particles");
    if (particleBlocks() != before) {
      throw std::runtime_error("particles outlive their chain: " + std::to_string(particleBlocks() - before));
    }
    peakParticles_ = std::max(peakParticles_, peak);
    tap(SDLK_p);
    tap(SDLK_ESCAPE);
    if (game_->state != GameState::LEVEL_SELECT) throw std::runtime_error("not back at the level list");
    ++cycles_;
  }

  // The first two cycles warm the caches (images, sounds, text) and the
  // scratch vectors; from then on the start of a level holds exactly as many
  // heap blocks every time (their sizes may move as vectors grow).
  void checkBaseline() {
    const long blocks = liveBlocks.load();
    if (cycles_ < 3) return;
    if (cycles_ == 3) {
      baseBlocks_ = blocks;
      for (size_t i = 0; i < kSizes; ++i) baseBySize_[i] = liveBySize[i].load();
      return;
    }
    if (blocks == baseBlocks_) return;
    std::string sizes;
    for (size_t i = 0; i < kSizes; ++i) {
      const long now = liveBySize[i].load();
      if (now != baseBySize_[i]) sizes += " " + std::to_string(i) + " B: " + std::to_string(now - baseBySize_[i]);
    }
    throw std::runtime_error("cycle " + std::to_string(cycles_) + ": " + std::to_string(blocks) +
                             " heap blocks at the start of the level, " + std::to_string(baseBlocks_) +
                             " in the third cycle (by size:" + sizes + ")");
  }

  void run(long frames, long flatFrom) {
    tap(SDLK_RETURN);  // "Play": the level list
    Memory atFlat{};
    while (frames_ < frames) {
      cycle();
      if (atFlat.peakKb == 0 && frames_ >= flatFrom) atFlat = memory();
    }
    const Memory end = memory();
    std::fprintf(stderr, "soak: %ld frames, %ld cycles, largest chain %zu particles, heap blocks at a level's start %ld\n",
                frames_, cycles_ - 1, peakParticles_, baseBlocks_);
    std::fprintf(stderr, "soak: peak resident %ld kB at frame %ld, %ld kB at the end\n", atFlat.peakKb, flatFrom, end.peakKb);
    // Leaks are caught exactly by the block count; this is the coarse net
    // for everything else (SDL's own allocations, the mixer, the stack).
    if (end.peakKb > atFlat.peakKb + 2048) {
      throw std::runtime_error("peak memory grew by " + std::to_string(end.peakKb - atFlat.peakKb) + " kB after frame " +
                               std::to_string(flatFrom));
    }
  }

 private:
  Services services_;
  InputManager input_;
  std::unique_ptr<Game> game_;
  std::array<Uint8, SDLK_LAST> keys_{};
  long frames_ = 0;
  long cycles_ = 1;
  long baseBlocks_ = 0;
  std::array<long, kSizes> baseBySize_{};
  size_t peakParticles_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 100000;
  const long flatFrom = argc > 2 ? std::atol(argv[2]) : std::min(10000L, frames / 10);
  // The game's console lines (a chain prints dozens) would bury the curve.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  try {
    TempDir data;
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(findDataDir())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.rfind("map", 0) != 0) fs::copy_file(entry.path(), data.path() / name);
    }
    data.write("mapS.txt", soakLevel());
    Soak soak(data.str());
    soak.run(frames, flatFrom);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soak: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "soak: passed\n");
  return 0;
}

// What a whole frame of a chain costs against the drawing floor, and whether
// the registry pass grows linearly with the live particles.
//
// The scene: a 20 x 15 room (exactly the window, so everything is in view)
// with the hero in a walled pocket, holding fire the whole time (its attack
// runs every frame and finds nothing), and N / 100 enemies set off at once:
//   layout=spread   the enemies on a grid over the room
//   layout=stacked  all of them on one spot, as a crowd that converged
// Their bursts make N particles and N / 100 energy fragments. The frames
// from the 3rd to the 52nd after the bursts are measured (every particle is
// still alive); then the scene is built again, untimed. One scene is played
// untimed before each case, so the vectors the game keeps between frames have
// grown to the case's size: the allocations counted are those of steady frames.
//
// For each measured frame, side by side in the same run:
//   frame  the game's whole pass of the main loop (Game::pass): input poll,
//          registry pass, view update, drawing, flip;
//   floor  the same frame's blits and fills, recorded during it (source
//          surface, rectangles, destination), replayed, plus the flip.
// R = frame / floor at p50 and at p99 (each the percentile of its own
// times). Also the pass per particle (ns, and user-space instructions from
// the CPU's counter when the kernel allows it) and allocations per frame (a
// counting operator new, over the whole frame). One line per case:
//   R particles=1000 layout=stacked p50=1.18 p99=1.31 pass_ns/particle=... ...
// Then the crowd (300 enemies stacked and set off in one frame, every frame
// until the last spark, see BM_Crowd), and first of all one line for the 16 x
// 16 particle's own blit against a memcpy of its bytes:
//   BLIT ns_per_sprite=... memcpy_ns=... ratio=... sdl_ns=...
//
// Run (Release):
//   cmake -S . -B build-bench -DQB_BENCH=ON -DQB_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j6 --target bench_frame
//   build-bench/bench_frame | grep -E '^(R|BLIT) '
// QB_BENCH_FRAMES sets the measured frames per case (default 200).
//
// The pass's instructions under callgrind: --callgrind=N,LAYOUT runs 100
// measured frames of one case with the instrumentation on only around the
// registry pass, and prints the particle-frames to divide by:
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=cg.out
//     build-bench/bench_frame --callgrind=1000,stacked      (one command line)
//   callgrind_annotate cg.out | head -30    # "PROGRAM TOTALS" / particle-frames
#include "crowdscene.h"
#include "game.h"
#include "gameobjectmanager.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/particle.h"
#include "headless.h"
#include "inputmanager.h"
#include "map.h"
#include "rng.h"
#include "screen.h"
#include "texturemanager.h"

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Counting allocator

// gAllocsPaused keeps the recorder's own list out of the game's count.
#include "countingalloc.h"

// ---------------------------------------------------------------------------
// The drawing calls, recorded (the link wraps SDL_UpperBlit and SDL_FillRect)

namespace {

// One drawing call. The recording runs inside the timed frame (30,000 calls
// a crowd frame), so a record is kept small and its storage is made and
// touched once, ahead: what the frame is charged for it is measured on its
// own with QB_BENCH_RECORD_COST=1 (see BM_Crowd). The destination and a
// blit's source rectangle, which rarely change, are records of their own.
struct DrawOp {
  enum class Kind : uint8_t { IMAGE, BLIT, FILL, TARGET, SOURCE_RECT };
  Kind kind = Kind::IMAGE;
  bool hasRect = false;  // a rectangle was handed in (else null)
  Uint32 color = 0;      // FILL
  SDL_Surface* surface = nullptr;  // IMAGE, BLIT: the source; TARGET: the destination
  SDL_Rect rect{};  // IMAGE, BLIT, FILL: the destination's, as handed in, before SDL clips it; SOURCE_RECT: the source's
};
static_assert(sizeof(DrawOp) <= 24, "a small record: a crowd frame makes 30,000");

struct Recorder {
  void clear() {
    count_ = 0;
    target_ = nullptr;
  }
  void add(DrawOp::Kind kind, SDL_Surface* src, SDL_Surface* dst, const SDL_Rect* r, Uint32 color = 0) {
    if (dst != target_) {
      push({DrawOp::Kind::TARGET, false, 0, dst, {}});
      target_ = dst;
    }
    push({kind, r != nullptr, color, src, r != nullptr ? *r : SDL_Rect{}});
  }
  void push(const DrawOp& op) {
    if (count_ == store_.size()) [[unlikely]] grow(2 * count_);
    store_[count_++] = op;
  }
  // Room for `n` records, written once now: neither growing nor the first
  // touch of its pages falls in a timed frame. The recorder's storage, not
  // the game's: not counted as the game's allocations.
  [[gnu::noinline]] void grow(size_t n) {
    gAllocsPaused = true;
    store_.resize(std::max<size_t>({n, store_.size(), 1024}));
    gAllocsPaused = false;
  }
  std::span<const DrawOp> ops() const { return {store_.data(), count_}; }
  size_t capacity() const { return store_.size(); }

 private:
  std::vector<DrawOp> store_;  // sized ahead: the wrappers only copy into it
  size_t count_ = 0;
  SDL_Surface* target_ = nullptr;  // the destination of the records since the last TARGET
};

bool gRecording = false;
Recorder gRecorder;

// A frame's records made again through the wrappers' own path, into a
// recorder of their own: the recording's cost, measured apart from the
// frame (QB_BENCH_RECORD_COST).
void recordAgain(std::span<const DrawOp> ops, Recorder& into) {
  into.clear();
  const DrawOp* sourceRect = nullptr;
  SDL_Surface* dst = nullptr;
  for (const DrawOp& op : ops) {
    switch (op.kind) {
      case DrawOp::Kind::TARGET:
        dst = op.surface;
        break;
      case DrawOp::Kind::SOURCE_RECT:
        sourceRect = &op;
        break;
      case DrawOp::Kind::BLIT:
        if (sourceRect != nullptr) into.push(*sourceRect);
        sourceRect = nullptr;
        into.add(op.kind, op.surface, dst, op.hasRect ? &op.rect : nullptr);
        break;
      default:
        into.add(op.kind, op.surface, dst, op.hasRect ? &op.rect : nullptr, op.color);
        break;
    }
  }
  benchmark::DoNotOptimize(into.ops().data());
}

}  // namespace

extern "C" {
int __real_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);
int __real_SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color);
int __real_blitImage(SDL_Surface* src, SDL_Surface* dst, SDL_Rect* at);

int __wrap_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  if (gRecording) {
    if (srcrect != nullptr) gRecorder.push({DrawOp::Kind::SOURCE_RECT, true, 0, nullptr, *srcrect});
    gRecorder.add(DrawOp::Kind::BLIT, src, dst, dstrect);
  }
  return __real_SDL_UpperBlit(src, srcrect, dst, dstrect);
}

int __wrap_SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color) {
  if (gRecording) gRecorder.add(DrawOp::Kind::FILL, nullptr, dst, dstrect, color);
  return __real_SDL_FillRect(dst, dstrect, color);
}

// The game's own blend of its sprites (src/blit.h), recorded the same way.
int __wrap_blitImage(SDL_Surface* src, SDL_Surface* dst, SDL_Rect* at) {
  if (gRecording) gRecorder.add(DrawOp::Kind::IMAGE, src, dst, at);
  return __real_blitImage(src, dst, at);
}
}

namespace {

void replay(std::span<const DrawOp> ops) {
  SDL_Surface* dst = nullptr;
  const SDL_Rect* srcRect = nullptr;  // a SOURCE_RECT's, for the blit after it
  for (const DrawOp& op : ops) {
    SDL_Rect d = op.rect;
    SDL_Rect* dp = op.hasRect ? &d : nullptr;
    switch (op.kind) {
      case DrawOp::Kind::TARGET:
        dst = op.surface;
        break;
      case DrawOp::Kind::SOURCE_RECT:
        srcRect = &op.rect;
        break;
      case DrawOp::Kind::FILL:
        __real_SDL_FillRect(dst, dp, op.color);
        break;
      case DrawOp::Kind::IMAGE:
        __real_blitImage(op.surface, dst, dp);
        break;
      case DrawOp::Kind::BLIT: {
        SDL_Rect s{};
        SDL_Rect* sp = nullptr;
        if (srcRect != nullptr) {
          s = *srcRect;
          sp = &s;
          srcRect = nullptr;
        }
        __real_SDL_UpperBlit(op.surface, sp, dst, dp);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// User-space instructions from the CPU's counter (none where the kernel
// forbids it: then the figure is reported as -1).

class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;
  bool works() const { return fd_ >= 0; }
  void start() {
    if (fd_ < 0) return;
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  uint64_t stop() {
    if (fd_ < 0) return 0;
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    uint64_t n = 0;
    if (read(fd_, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return 0;
    return n;
  }

 private:
  int fd_ = -1;
};

// ---------------------------------------------------------------------------
// The world

using SteadyClock = std::chrono::steady_clock;

double since(SteadyClock::time_point t0) {
  return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

// The registry pass, timed and counted from inside the game's own frame.
struct TimedObjects : GameObjectManager {
  void updateObjects() override {
    if (callgrind) CALLGRIND_START_INSTRUMENTATION;
    counter.start();
    const auto t0 = SteadyClock::now();
    GameObjectManager::updateObjects();
    seconds = since(t0);
    instructions = counter.stop();
    if (callgrind) CALLGRIND_STOP_INSTRUMENTATION;
  }
  InstructionCounter counter;
  bool callgrind = false;
  double seconds = 0;
  uint64_t instructions = 0;
};

struct Bench {
  Bench() : headless(findDataDir()) {
    // The largest frame's records (a crowd's 30,000 sparks) without growing
    // inside a timed frame.
    gRecorder.grow(1 << 16);
    headless.objects.reset();  // the timed pass in its place
    auto timed = std::make_unique<TimedObjects>();
    objects = timed.get();
    headless.objects = std::move(timed);
    input = std::make_unique<InputManager>(findDataDir() + "/config.txt");
    game = std::make_unique<Game>(Game::NoLoop{}, findDataDir());
    game->setState(GameState::PLAYING);
    // The hero holds fire (space in the shipped bindings) all the time.
    keys.fill(0);
    keys[SDLK_SPACE] = 1;
    input->setKeySource([this] { return std::span<const Uint8>(keys.data(), keys.size()); });
  }
  ~Bench() {
    game->level.reset();
    map.reset();
    game.reset();
  }

  // One pass of the main loop, at 16 ms of game time.
  void pass() {
    headless.fakeClock.now += 16;
    game->pass();
  }

  Headless headless;
  TimedObjects* objects = nullptr;  // owned by headless
  std::unique_ptr<InputManager> input;
  std::unique_ptr<Game> game;
  std::unique_ptr<Map> map;
  std::array<Uint8, SDLK_LAST> keys{};
};

Bench& bench() {
  static Bench b;
  return b;
}

enum class Layout { SPREAD, STACKED };
const char* nameOf(Layout l) { return l == Layout::SPREAD ? "spread" : "stacked"; }

// Builds the scene and plays `warmup` passes: the bursts, then frames of sparks.
void build(Bench& b, int particles, Layout layout, int warmup = 3) {
  b.map.reset();
  b.map = crowdscene::newRoom("bench.txt");
  const int enemies = std::max(1, particles / 100);
  // Spread: a grid over the free part of the room, 10 across.
  for (int i = 0; i < enemies; ++i) {
    float x = 200.0f, y = 160.0f;
    if (layout == Layout::SPREAD) {
      x = 40.0f + 44.0f * static_cast<float>(i % 10);
      y = 40.0f + 300.0f * static_cast<float>(i / 10) / static_cast<float>(std::max(1, (enemies - 1) / 10));
    }
    crowdscene::setOff(x, y);
  }
  for (int i = 0; i < warmup; ++i) b.pass();
}

struct Percentiles {
  double p50 = 0, p99 = 0;
};

Percentiles percentiles(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
  return {at(0.50), at(0.99)};
}

int measuredFrames() {
  if (const char* v = std::getenv("QB_BENCH_FRAMES")) return std::max(10, std::atoi(v));
  return 200;
}

constexpr int kFramesPerBuild = 50;

void BM_Frame(benchmark::State& state) {
  const int particles = static_cast<int>(state.range(0));
  const Layout layout = state.range(1) == 0 ? Layout::SPREAD : Layout::STACKED;
  Bench& b = bench();
  std::vector<double> frame, floor, passPerParticle, instrPerParticle;
  double allocs = 0;
  double live = 0;
  const int wanted = measuredFrames();
  // One scene's frames untimed first: the kept vectors reach the case's size.
  build(b, particles, layout);
  for (int n = 0; n < kFramesPerBuild; ++n) b.pass();
  int inBuild = kFramesPerBuild;
  for (auto _ : state) {
    for (int n = 0; n < wanted; ++n) {
      if (inBuild == kFramesPerBuild) {
        build(b, particles, layout);
        inBuild = 0;
      }
      ++inBuild;
      const size_t alive = crowdscene::liveParticles();
      gRecorder.clear();
      gRecording = true;
      const uint64_t a0 = gAllocs.load();
      const auto t0 = SteadyClock::now();
      b.pass();
      const double frameSeconds = since(t0);
      allocs += static_cast<double>(gAllocs.load() - a0);
      gRecording = false;

      const auto t1 = SteadyClock::now();
      replay(gRecorder.ops());
      SDL_Flip(b.headless.screen->surface);
      const double floorSeconds = since(t1);

      frame.push_back(frameSeconds);
      floor.push_back(floorSeconds);
      live += static_cast<double>(alive);
      const double per = static_cast<double>(std::max<size_t>(alive, 1));
      passPerParticle.push_back(b.objects->seconds * 1e9 / per);
      instrPerParticle.push_back(b.objects->counter.works()
                                     ? static_cast<double>(b.objects->instructions) / per
                                     : -1.0);
    }
  }
  const Percentiles f = percentiles(frame);
  const Percentiles fl = percentiles(floor);
  const double r50 = f.p50 / fl.p50;
  const double r99 = f.p99 / fl.p99;
  const double passNs = percentiles(passPerParticle).p50;
  const double instr = percentiles(instrPerParticle).p50;
  const double frames = static_cast<double>(frame.size());
  state.counters["R_p50"] = r50;
  state.counters["R_p99"] = r99;
  state.counters["frame_us_p50"] = f.p50 * 1e6;
  state.counters["floor_us_p50"] = fl.p50 * 1e6;
  state.counters["pass_ns/particle"] = passNs;
  state.counters["instr/particle"] = instr;
  state.counters["allocs/frame"] = allocs / frames;
  state.counters["particles"] = live / frames;
  std::printf(
      "R particles=%d layout=%s p50=%.2f p99=%.2f live=%.0f frame_us_p50=%.0f floor_us_p50=%.0f "
      "frame_us_p99=%.0f floor_us_p99=%.0f pass_ns/particle=%.1f instr/particle=%.0f allocs/frame=%.2f\n",
      particles, nameOf(layout), r50, r99, live / frames, f.p50 * 1e6, fl.p50 * 1e6, f.p99 * 1e6, fl.p99 * 1e6,
      passNs, instr, allocs / frames);
  std::fflush(stdout);
}

BENCHMARK(BM_Frame)
    ->ArgsProduct({{100, 500, 1000, 2000, 5000}, {0, 1}})
    ->ArgNames({"particles", "stacked"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The 16 x 16 particle's blit against a memcpy of its bytes (row by row to
// the same place on the screen), side by side:
// rounds of 4,096 of each, alternating, the median round of each kept. Also
// SDL's own blend of the same image, for comparison.
void blitLine() {
  SDL_Surface* sprite = TextureManager::instance->getTexture("particle_red_16.png");
  SDL_Surface* screen = Screen::instance->surface;
  if (sprite == nullptr) return;
  constexpr int kPerRound = 4096, kRounds = 41;
  std::vector<double> ours, sdl, bytes;
  auto timed = [](auto&& f) {
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < kPerRound; ++i) f(i);
    return since(t0) * 1e9 / kPerRound;
  };
  auto spot = [](int i) {
    return SDL_Rect{static_cast<Sint16>(8 + (i * 37) % 600), static_cast<Sint16>(8 + (i * 53) % 440), 0, 0};
  };
  for (int r = 0; r < kRounds; ++r) {
    ours.push_back(timed([&](int i) {
      SDL_Rect at = spot(i);
      __real_blitImage(sprite, screen, &at);
    }));
    bytes.push_back(timed([&](int i) {
      // Its rows to the same place on the screen, where the blit writes.
      const SDL_Rect at = spot(i);
      for (int y = 0; y < sprite->h; ++y) {
        std::memcpy(static_cast<Uint8*>(screen->pixels) + (at.y + y) * screen->pitch + at.x * 4,
                    static_cast<const Uint8*>(sprite->pixels) + y * sprite->pitch, static_cast<size_t>(sprite->w) * 4);
      }
      benchmark::ClobberMemory();
    }));
    sdl.push_back(timed([&](int i) {
      SDL_Rect at = spot(i);
      __real_SDL_UpperBlit(sprite, nullptr, screen, &at);
    }));
  }
  const double o = percentiles(ours).p50, m = percentiles(bytes).p50, q = percentiles(sdl).p50;
  std::printf("BLIT ns_per_sprite=%.0f memcpy_ns=%.0f ratio=%.2f sdl_ns=%.0f bytes=%zu\n", o, m, o / m, q, static_cast<size_t>(sprite->w * sprite->h * 4));
  std::fflush(stdout);
}

// The crowd: 300 enemies stacked on one spot, set off in one frame (a
// player's level where a crowd converged and bursts together). Every frame
// from the bursts' own until the last spark is gone, over QB_BENCH_CROWDS
// scenes (default 3); the peak of live particles, R at p50 and p99, and the
// worst frame with its floor:
//   R particles=30000 layout=crowd p50=.. p99=.. worst_frame_us=.. worst_floor_us=..
// QB_CROWD_TRACE=1 prints every frame's time and floor as well, and the
// registry pass's share of the frame (a burst's particles are made there).
// QB_BENCH_RECORD_COST=1 also makes each frame's records again after its
// floor, timed on their own (recordAgain), and prints the records a frame
// and what making them costs:
//   RECORD layout=crowd ops_p50=.. record_us_p50=.. record_us_p99=..
// R is measured as without it (the extra work lies between frames). That
// bounds the recording's cost from above (it reads the records as well); its
// share of the frame itself: QB_BENCH_RECORD_COST=2 leaves every other frame
// unrecorded (its floor replays the frame before's records, so the work
// between frames stays the same) and compares the steady frames (3rd to
// 63rd of each scene) of both kinds; read no R from such a run:
//   UNRECORDED layout=crowd recorded_us_p50=.. unrecorded_us_p50=.. cost_us_p50=..
// QB_BENCH_CHECK_FLOOR=1 keeps a copy of each frame's picture before its
// floor and counts the floors that drew another (the copy lies between the
// frame and its floor: read no R from such a run either):
//   FLOOR_CHECK layout=crowd frames=.. differing=..
void BM_Crowd(benchmark::State& state) {
  constexpr int kEnemies = 300;
  Bench& b = bench();
  int scenes = 3;
  if (const char* v = std::getenv("QB_BENCH_CROWDS")) scenes = std::max(1, std::atoi(v));
  const char* costVar = std::getenv("QB_BENCH_RECORD_COST");
  const bool measureRecording = costVar != nullptr && std::strcmp(costVar, "0") != 0;
  const bool alternate = costVar != nullptr && std::strcmp(costVar, "2") == 0;
  std::vector<double> steadyRecorded, steadyUnrecorded;
  const char* checkVar = std::getenv("QB_BENCH_CHECK_FLOOR");
  const bool checkFloor = checkVar != nullptr && std::strcmp(checkVar, "0") != 0;
  SDL_Surface* screen = b.headless.screen->surface;
  const size_t screenBytes = static_cast<size_t>(screen->pitch) * static_cast<size_t>(screen->h);
  std::vector<Uint8> picture(checkFloor ? screenBytes : 0);
  size_t differing = 0;
  const char* traceVar = std::getenv("QB_CROWD_TRACE");
  const bool trace = traceVar != nullptr && std::strcmp(traceVar, "0") != 0;
  Recorder again;
  again.grow(gRecorder.capacity());
  std::vector<double> frame, floor, ops, record;
  size_t peak = 0;
  double worstFrame = 0, worstFloor = 0;
  for (auto _ : state) {
    for (int scene = 0; scene < scenes; ++scene) {
      build(b, kEnemies * 100, Layout::STACKED, 0);
      for (int n = 0; n < 200; ++n) {
        const bool recorded = !alternate || n % 2 == 0;
        if (recorded) gRecorder.clear();
        gRecording = recorded;
        const auto t0 = SteadyClock::now();
        b.pass();
        const double frameSeconds = since(t0);
        gRecording = false;
        if (n >= 2 && n <= 62) (recorded ? steadyRecorded : steadyUnrecorded).push_back(frameSeconds);
        if (checkFloor) std::memcpy(picture.data(), screen->pixels, screenBytes);
        const auto t1 = SteadyClock::now();
        replay(gRecorder.ops());
        SDL_Flip(b.headless.screen->surface);
        const double floorSeconds = since(t1);
        if (checkFloor) differing += std::memcmp(picture.data(), screen->pixels, screenBytes) != 0;
        if (measureRecording) {
          const auto t2 = SteadyClock::now();
          recordAgain(gRecorder.ops(), again);
          record.push_back(since(t2));
          ops.push_back(static_cast<double>(gRecorder.ops().size()));
        }
        frame.push_back(frameSeconds);
        floor.push_back(floorSeconds);
        if (frameSeconds > worstFrame) {
          worstFrame = frameSeconds;
          worstFloor = floorSeconds;
        }
        const size_t alive = crowdscene::liveParticles();
        peak = std::max(peak, alive);
        if (trace) {
          std::printf("frame %d alive %zu frame_us %.0f floor_us %.0f pass_us %.0f\n", n, alive, frameSeconds * 1e6,
                      floorSeconds * 1e6, b.objects->seconds * 1e6);
        }
        if (n > 0 && alive == 0) break;
      }
    }
  }
  const Percentiles f = percentiles(frame);
  const Percentiles fl = percentiles(floor);
  state.counters["R_p50"] = f.p50 / fl.p50;
  state.counters["R_p99"] = f.p99 / fl.p99;
  std::printf(
      "R particles=%zu layout=crowd p50=%.2f p99=%.2f worst_frame_us=%.0f worst_floor_us=%.0f frames=%zu "
      "frame_us_p50=%.0f floor_us_p50=%.0f frame_us_p99=%.0f floor_us_p99=%.0f\n",
      peak, f.p50 / fl.p50, f.p99 / fl.p99, worstFrame * 1e6, worstFloor * 1e6, frame.size(), f.p50 * 1e6,
      fl.p50 * 1e6, f.p99 * 1e6, fl.p99 * 1e6);
  if (measureRecording) {
    const Percentiles r = percentiles(record);
    std::printf("RECORD layout=crowd ops_p50=%.0f record_us_p50=%.0f record_us_p99=%.0f\n", percentiles(ops).p50,
                r.p50 * 1e6, r.p99 * 1e6);
  }
  if (alternate && !steadyUnrecorded.empty()) {
    const double rec = percentiles(steadyRecorded).p50, unrec = percentiles(steadyUnrecorded).p50;
    std::printf("UNRECORDED layout=crowd recorded_us_p50=%.0f unrecorded_us_p50=%.0f cost_us_p50=%.0f\n", rec * 1e6,
                unrec * 1e6, (rec - unrec) * 1e6);
  }
  if (checkFloor) std::printf("FLOOR_CHECK layout=crowd frames=%zu differing=%zu\n", frame.size(), differing);
  std::fflush(stdout);
}

BENCHMARK(BM_Crowd)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 measured frames of one case, instrumented only inside the pass.
int runCallgrind(const char* which) {
  int particles = 1000;
  char layoutName[16] = "stacked";
  if (std::sscanf(which, "%d,%15s", &particles, layoutName) < 1) return 2;
  const Layout layout = std::strcmp(layoutName, "spread") == 0 ? Layout::SPREAD : Layout::STACKED;
  Bench& b = bench();
  double particleFrames = 0;
  int inBuild = kFramesPerBuild;
  for (int n = 0; n < 100; ++n) {
    if (inBuild == kFramesPerBuild) {
      build(b, particles, layout);
      inBuild = 0;
    }
    ++inBuild;
    particleFrames += static_cast<double>(crowdscene::liveParticles());
    b.objects->callgrind = true;
    b.pass();
    b.objects->callgrind = false;
  }
  std::printf("callgrind particles=%d layout=%s frames=100 particle-frames=%.0f\n", particles,
              nameOf(layout), particleFrames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--callgrind=", 12) == 0) return runCallgrind(argv[i] + 12);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench();
  blitLine();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

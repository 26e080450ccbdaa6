// A player that sees only the screen. It plays the real game in its window
// (under Xvfb) from the pixels alone: it grabs the window about 20 times a
// second, reads each picture (sight.h), and decides with the autopilot's
// strategy (strategy.h) as a person would: on a picture a reaction time old,
// changing its keys only every so often, misjudging where things are by a
// few pixels (pilot::HumanTraits). It presses the keys through XTest like a
// keyboard would. It knows the rules a player learns from the README,
// nothing of the game's insides.
//
//   screen_player --origin X Y [--seed N] [--cap SECONDS] [--shots PREFIX]
//   screen_player --read FILE.ppm [CLASSES.ppm]     (what it sees in a picture)
//
// It starts on the first frame of play (the caller has chosen the level) and
// ends at "Well done!", at the end of the energy, or at the cap, printing
//   screen: cleared after 41.2 s, energy 312
//   screen: died at 23.5 s
//   screen: unfinished after 120.0 s, energy 80
// and, with --shots, keeps PREFIX-start.ppm and PREFIX-busiest.ppm (the
// picture with the most sparks).
#include "sight.h"
#include "tracker.h"
#include "strategy.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using pilot::Keys;
using pilot::Mood;
using pilot::Point;
using sight::Look;
using tiles::Tile;

struct Body {
  float x, y;  // map position (top-left of the image), in the player's own frame
  Look look;
};

// What the player has made of one picture, in its own map frame: the view's
// position is worked out from how the walls moved, so (0, 0) is wherever the
// view stood in the first picture, rounded to the tile grid.
struct Percept {
  double t = 0.0;
  int vx = 0, vy = 0;  // the view
  bool heroSeen = false;
  Point hero{};         // where the ball is, or (hidden under a pile) should be
  float hvx = 0.0f, hvy = 0.0f;  // and how fast it goes
  std::vector<Body> enemies;
  std::vector<Point> sparks;
  std::vector<Point> fragments;
  int energy = 0;
  bool message = false;
};

// The walls the player has seen, on a grid large enough for any level that
// fits in memory here (its own frame starts in the middle).
class Walls : public pilot::Ground {
 public:
  static constexpr int kSize = 256;
  static constexpr int kOrigin = 128;
  Walls() : votes_(kSize * kSize, 0), seen_(kSize * kSize, 0) {}

  void see(const sight::Glance& g, int vx, int vy) {
    if (g.tiles.empty()) return;
    const int c0 = floorDiv(g.firstTileX + vx, 32), r0 = floorDiv(g.firstTileY + vy, 32);
    for (int j = 0; j < g.tilesDown; ++j) {
      for (int i = 0; i < g.tilesAcross; ++i) {
        const int c = c0 + i, r = r0 + j;
        if (!inside(c, r)) continue;
        const size_t k = index(c, r);
        const char t = g.tiles[static_cast<size_t>(j * g.tilesAcross + i)];
        seen_[k] = 1;
        if (t == 'w') votes_[k] = static_cast<signed char>(std::min(votes_[k] + 1, 3));
        if (t == '.') votes_[k] = static_cast<signed char>(std::max(votes_[k] - 1, -3));
        minC_ = std::min(minC_, c);
        maxC_ = std::max(maxC_, c);
        minR_ = std::min(minR_, r);
        maxR_ = std::max(maxR_, r);
      }
    }
  }
  bool wall(int c, int r) const { return inside(c, r) && votes_[index(c, r)] > 0; }
  bool seen(int c, int r) const override { return inside(c, r) && seen_[index(c, r)] != 0; }
  // Tiles not yet seen may be floor: the player hopes for a way through.
  bool walkable(int c, int r) const override {
    if (c < minC_ - 1 || c > maxC_ + 1 || r < minR_ - 1 || r > maxR_ + 1) return false;
    return !wall(c, r);
  }
  // The search runs over what has been seen and one tile round it.
  Area area() const override {
    if (maxC_ < minC_) return {0, 0, 0, 0};
    return {minC_ - 1, minR_ - 1, maxC_ - minC_ + 3, maxR_ - minR_ + 3};
  }
  Tile tileAt(float x, float y) const override {
    return {floorDiv(static_cast<int>(x), 32), floorDiv(static_cast<int>(y), 32)};
  }

  static int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

 private:
  static bool inside(int c, int r) {
    return c + kOrigin >= 0 && r + kOrigin >= 0 && c + kOrigin < kSize && r + kOrigin < kSize;
  }
  static size_t index(int c, int r) { return static_cast<size_t>((r + kOrigin) * kSize + c + kOrigin); }
  std::vector<signed char> votes_;
  std::vector<char> seen_;
  int minC_ = std::numeric_limits<int>::max(), maxC_ = std::numeric_limits<int>::min();
  int minR_ = std::numeric_limits<int>::max(), maxR_ = std::numeric_limits<int>::min();
};

// Its human side: the traits the autopilot's human mode has, but a smaller
// aim error (its pictures err by a pixel or so of their own), and it runs
// from trouble straight rather than tile by tile. It draws the reaction time
// and the error anew at each decision, and it neither slips nor looks away.
pilot::HumanTraits humanTraits() {
  pilot::HumanTraits h;
  h.misjudgePx = 3.0f;
  h.manner.runStraight = true;
  return h;
}
// The energy bar's length when full, in pixels (one a point of energy).
constexpr float kFullBar = 500.0f;

// Reads the screen's looks as the strategy's moods.
Mood moodOf(Look l) { return l == Look::HAPPY ? Mood::HAPPY : l == Look::TAGGED ? Mood::TAGGED : Mood::SHAKING; }

// The window, as the display shows it.
class Window_ {
 public:
  Window_(int ox, int oy) : ox_(ox), oy_(oy) {
    dpy_ = XOpenDisplay(nullptr);
    if (dpy_ == nullptr) {
      std::fprintf(stderr, "screen_player: cannot open the display\n");
      std::exit(2);
    }
    root_ = DefaultRootWindow(dpy_);
    const KeySym syms[5] = {XK_Up, XK_Down, XK_Left, XK_Right, XK_space};
    for (int i = 0; i < 5; ++i) code_[i] = XKeysymToKeycode(dpy_, syms[i]);
  }
  ~Window_() {
    press({});
    XCloseDisplay(dpy_);
  }
  Window_(const Window_&) = delete;
  Window_& operator=(const Window_&) = delete;

  bool grab(sight::Picture& p) {
    XImage* img = XGetImage(dpy_, root_, ox_, oy_, sight::kW, sight::kH, AllPlanes, ZPixmap);
    if (img == nullptr) return false;
    const std::unique_ptr<XImage, int (*)(XImage*)> hold(img, [](XImage* i) { return XDestroyImage(i); });
    const int rs = shift(img->red_mask), gs = shift(img->green_mask), bs = shift(img->blue_mask);
    for (int y = 0; y < sight::kH; ++y) {
      for (int x = 0; x < sight::kW; ++x) {
        const unsigned long v = img->bits_per_pixel == 32
                                    ? reinterpret_cast<const uint32_t*>(img->data + y * img->bytes_per_line)[x]
                                    : XGetPixel(img, x, y);
        uint8_t* o = &p.rgb[static_cast<size_t>((y * sight::kW + x) * 3)];
        o[0] = static_cast<uint8_t>((v & img->red_mask) >> rs);
        o[1] = static_cast<uint8_t>((v & img->green_mask) >> gs);
        o[2] = static_cast<uint8_t>((v & img->blue_mask) >> bs);
      }
    }
    return true;
  }

  void press(const Keys& k) {
    const bool want[5] = {k.up, k.down, k.left, k.right, k.fire};
    for (int i = 0; i < 5; ++i) {
      if (want[i] != down_[i]) {
        XTestFakeKeyEvent(dpy_, code_[i], want[i] ? True : False, CurrentTime);
        down_[i] = want[i];
      }
    }
    XFlush(dpy_);
  }

 private:
  static int shift(unsigned long mask) {
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++s;
    }
    return s;
  }
  Display* dpy_ = nullptr;
  Window root_ = 0;
  int ox_, oy_;
  unsigned int code_[5] = {};
  bool down_[5] = {};
};

// Where the view went between two pictures: the shift of the wall picture
// that the tile grid allows (the grid's offset moves with the view) and that
// best lines the walls up, the nearest to the expected one among equals.
class ViewTracker {
 public:
  // Returns the view for this picture.
  void look(const sight::Glance& g, const std::vector<uint8_t>& wallMask, double t) {
    if (!started_) {
      if (!g.gridKnown) return;
      vx_ = (32 - g.gridX) % 32;
      vy_ = (32 - g.gridY) % 32;
      started_ = true;
    } else {
      const double dt = std::max(1e-3, t - lastT_);
      const float ratio = static_cast<float>(dt / std::max(1e-3, lastDt_));
      const float px = dvx_ * std::min(ratio, 2.0f), py = dvy_ * std::min(ratio, 2.0f);
      int dx = static_cast<int>(std::lround(px)), dy = static_cast<int>(std::lround(py));
      if (g.gridKnown) {
        // The shift must bring the grid to its new offset.
        const int bx = mod32(-g.gridX - vx_), by = mod32(-g.gridY - vy_);
        double best = 1e18;
        for (int kx = -2; kx <= 2; ++kx) {
          for (int ky = -2; ky <= 2; ++ky) {
            const int cx = bx + 32 * kx, cy = by + 32 * ky;
            if (std::abs(cx) > 48 || std::abs(cy) > 48) continue;
            const double cost = mismatch(wallMask, cx, cy) + 0.002 * (std::fabs(cx - px) + std::fabs(cy - py));
            if (cost < best) {
              best = cost;
              dx = cx;
              dy = cy;
            }
          }
        }
      }
      vx_ += dx;
      vy_ += dy;
      dvx_ = static_cast<float>(dx);
      dvy_ = static_cast<float>(dy);
      lastDt_ = dt;
    }
    lastT_ = t;
    last_ = wallMask;
  }
  bool started() const { return started_; }
  int vx() const { return vx_; }
  int vy() const { return vy_; }

 private:
  static int mod32(int a) {
    const int m = ((a % 32) + 32) % 32;
    return m >= 16 ? m - 32 : m;
  }
  // Share of wall pixels that do not line up when the view moved by (dx, dy).
  double mismatch(const std::vector<uint8_t>& now, int dx, int dy) const {
    int differ = 0, walls = 0;
    for (int y = 24; y < sight::kH; y += 2) {
      const int py = y + dy;
      if (py < 24 || py >= sight::kH) continue;
      for (int x = 0; x < sight::kW; x += 2) {
        const int px = x + dx;
        if (px < 0 || px >= sight::kW) continue;
        const bool a = now[static_cast<size_t>(y * sight::kW + x)] != 0;
        const bool b = last_[static_cast<size_t>(py * sight::kW + px)] != 0;
        differ += a != b ? 1 : 0;
        walls += (a || b) ? 1 : 0;
      }
    }
    return walls == 0 ? 1.0 : static_cast<double>(differ) / walls;
  }
  bool started_ = false;
  int vx_ = 0, vy_ = 0;
  float dvx_ = 0.0f, dvy_ = 0.0f;
  double lastT_ = 0.0, lastDt_ = 0.05;
  std::vector<uint8_t> last_;
};

// Wall pixels of a picture, by the same test the sight uses for tiles.
std::vector<uint8_t> wallMask(const sight::Picture& p) {
  std::vector<uint8_t> m(static_cast<size_t>(sight::kW * sight::kH), 0);
  for (int y = 0; y < sight::kH; ++y) {
    for (int x = 0; x < sight::kW; ++x) {
      const uint8_t* c = p.at(x, y);
      const int r = c[0], g = c[1], b = c[2];
      const int hi = std::max({r, g, b}), lo = std::min({r, g, b}), sum = r + g + b;
      m[static_cast<size_t>(y * sight::kW + x)] = hi - lo < 60 && sum >= 100 && sum <= 520 && (b - r < 20 || sum >= 160);
    }
  }
  return m;
}

int readOne(const char* in, const char* out) {
  sight::Picture p;
  if (!sight::loadPpm(in, p)) {
    std::fprintf(stderr, "screen_player: %s is not a 640 x 480 binary PPM\n", in);
    return 2;
  }
  const sight::Glance g = sight::read(p);
  std::printf("energy %d, message %s, sparks %d px in %zu cells, grid %s %d %d\n", g.energy, g.message ? "yes" : "no",
              g.sparkPixels, g.sparks.size(), g.gridKnown ? "at" : "unknown", g.gridX, g.gridY);
  if (g.heroSeen) std::printf("hero %.1f %.1f\n", g.heroX, g.heroY);
  static const char* names[] = {"happy", "tagged", "shaking"};
  for (const sight::Seen& e : g.enemies) {
    std::printf("enemy %s %.1f %.1f x%d\n", names[static_cast<int>(e.look)], e.x, e.y, e.count);
  }
  for (const sight::Spot& f : g.fragments) std::printf("fragment %.1f %.1f\n", f.x, f.y);
  for (int j = 0; j < g.tilesDown; ++j) {
    std::printf("%s\n", g.tiles.substr(static_cast<size_t>(j * g.tilesAcross), static_cast<size_t>(g.tilesAcross)).c_str());
  }
  if (out != nullptr) sight::savePpm(out, sight::classes(p));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int ox = -1, oy = -1;
  unsigned seed = 1;
  double cap = 120.0;
  std::string shots;
  std::string trace;  // PREFIX.log: one line per decision; PREFIX-NN.ppm: the last pictures
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--read" && i + 1 < argc) return readOne(argv[i + 1], i + 2 < argc ? argv[i + 2] : nullptr);
    if (a == "--origin" && i + 2 < argc) {
      ox = std::atoi(argv[i + 1]);
      oy = std::atoi(argv[i + 2]);
      i += 2;
    } else if (a == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--cap" && i + 1 < argc) {
      cap = std::atof(argv[++i]);
    } else if (a == "--shots" && i + 1 < argc) {
      shots = argv[++i];
    } else if (a == "--trace" && i + 1 < argc) {
      trace = argv[++i];
    } else {
      std::fprintf(stderr, "usage: screen_player --origin X Y [--seed N] [--cap S] [--shots PREFIX] | --read FILE.ppm [OUT.ppm]\n");
      return 2;
    }
  }
  if (ox < 0 || oy < 0) {
    std::fprintf(stderr, "screen_player: --origin X Y is needed\n");
    return 2;
  }

  std::mt19937 rng(seed * 2654435761u + 7u);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto normal = [&](float s) { return std::normal_distribution<float>(0.0f, s)(rng); };

  Window_ screen(ox, oy);
  Walls walls;
  ViewTracker view;
  const pilot::HumanTraits human = humanTraits();
  pilot::Strategy pilot(walls, human.manner);
  std::deque<Percept> seen;  // the latest pictures, oldest first
  struct Pressed {
    double t;
    Keys keys;
  };
  std::deque<Pressed> pressed;
  sight::Tracker tracker;  // the enemies seen, those out of the window where last seen
  std::vector<std::pair<Point, double>> bursts;
  sight::Picture pic, busiest;
  std::deque<sight::Picture> recent;  // every fifth picture, for --trace
  int grabs = 0;
  FILE* log = trace.empty() ? nullptr : std::fopen((trace + ".log").c_str(), "w");
  auto dump = [&] {
    if (trace.empty()) return;
    for (size_t n = 0; n < recent.size(); ++n) sight::savePpm(trace + "-" + std::to_string(100 + n) + ".ppm", recent[n]);
    if (log != nullptr) std::fclose(log);
  };
  int busiestSparks = -1;
  int lastGridX = -1, lastGridY = -1;
  int zeroes = 0;
  double deathAt = -1.0;

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  double nextGrab = 0.0, nextDecision = 0.0;
  const double kGrabEvery = 0.05;
  Keys held;

  for (;;) {
    const double t = now();
    if (t >= cap) {
      const int e = seen.empty() ? 0 : seen.back().energy;
      std::printf("screen: unfinished after %.1f s, energy %d\n", t, e);
      return 0;
    }
    if (t >= nextGrab) {
      nextGrab = std::max(nextGrab + kGrabEvery, t + 0.01);
      if (screen.grab(pic)) {
        const double tp = now();
        const sight::Glance g = sight::read(pic, lastGridX, lastGridY);
        if (!trace.empty() && grabs++ % 5 == 0) {
          recent.push_back(pic);
          while (recent.size() > 16) recent.pop_front();
        }
        if (g.gridKnown) {
          lastGridX = g.gridX;
          lastGridY = g.gridY;
        }
        if (!shots.empty() && seen.empty()) sight::savePpm(shots + "-start.ppm", pic);
        if (g.sparkPixels > busiestSparks) {
          busiestSparks = g.sparkPixels;
          busiest = pic;
        }
        view.look(g, wallMask(pic), tp);
        if (view.started()) {
          walls.see(g, view.vx(), view.vy());
          Percept p;
          p.t = tp;
          p.vx = view.vx();
          p.vy = view.vy();
          const float vx = static_cast<float>(p.vx), vy = static_cast<float>(p.vy);
          p.heroSeen = g.heroSeen;
          p.hero = {g.heroX + vx, g.heroY + vy};
          if (!seen.empty()) {
            const Percept& before = seen.back();
            const float dt = static_cast<float>(tp - before.t);
            if (g.heroSeen && before.heroSeen && dt > 0.0f) {
              p.hvx = std::clamp((p.hero.x - before.hero.x) / dt, -400.0f, 400.0f);
              p.hvy = std::clamp((p.hero.y - before.hero.y) / dt, -400.0f, 400.0f);
            } else {
              // Out of sight (under the enemies that follow it): where the
              // keys held since should have taken it.
              p.hvx = before.hvx;
              p.hvy = before.hvy;
              Point at = before.hero;
              const float step = 1.0f / 60.0f;
              for (float s = 0.0f; s < dt; s += step) {
                p.hvx = pilot::ahead(p.hvx, held.left, held.right, step);
                p.hvy = pilot::ahead(p.hvy, held.up, held.down, step);
                at.x += p.hvx * step;
                at.y += p.hvy * step;
              }
              if (!g.heroSeen) p.hero = at;
            }
          }
          for (const sight::Spot& s : g.sparks) p.sparks.push_back({s.x + vx, s.y + vy});
          // The enemies, followed from picture to picture so that a pile
          // counts those that went into it; a shaking one gone has burst.
          std::vector<sight::Seen> inMap = g.enemies;
          for (sight::Seen& e : inMap) {
            e.x += vx;
            e.y += vy;
            e.left += vx;
            e.right += vx;
            e.top += vy;
            e.bottom += vy;
          }
          std::vector<sight::Where> sparkSpots;
          for (const Point& s : p.sparks) sparkSpots.push_back({s.x, s.y});
          for (const sight::Where& b : tracker.see(inMap, vx, vy, {p.hero.x, p.hero.y}, sparkSpots, tp)) {
            bursts.push_back({{b.x, b.y}, tp});
          }
          for (const sight::Tracked& e : tracker.enemies()) p.enemies.push_back({e.x, e.y, e.look});
          for (const sight::Spot& f : g.fragments) p.fragments.push_back({f.x + vx, f.y + vy});
          p.energy = g.energy;
          p.message = g.message;
          // The end, as the screen tells it. (Not "no enemy in sight" as
          // well: the edges of the last burst's sparks can read as one, and
          // the message rising past the bar then reads as no energy.)
          if (p.message && p.energy > 0) {
            std::printf("screen: cleared after %.1f s, energy %d\n", tp, p.energy);
            dump();
            if (!shots.empty()) sight::savePpm(shots + "-busiest.ppm", busiest);
            return 0;
          }
          if (p.energy == 0) {
            if (zeroes++ == 0) deathAt = tp;
            if (zeroes >= 3) {
              std::printf("screen: died at %.1f s\n", deathAt);
              dump();
              if (!shots.empty()) sight::savePpm(shots + "-busiest.ppm", busiest);
              return 0;
            }
          } else {
            zeroes = 0;
          }
          seen.push_back(std::move(p));
          while (seen.size() > 40) seen.pop_front();
        }
      }
    }
    if (t >= nextDecision && seen.size() >= 2) {
      nextDecision = t + uniform(human.decisionMin, human.decisionMax);
      // The newest picture at least a reaction time old.
      const double reaction = uniform(human.reactionMin, human.reactionMax);
      size_t i = seen.size() - 1;
      while (i > 0 && t - seen[i].t < reaction) --i;
      const Percept& p = seen[i];
      std::erase_if(bursts, [&](const std::pair<Point, double>& b) { return t - b.second > 1.1; });

      pilot::Scene k;
      k.energy = static_cast<float>(p.energy);
      k.maxEnergy = kFullBar;
      // Its own ball: its speed from the pictures before, then ahead by the
      // keys it knows it has pressed since.
      k.hero = p.hero;
      k.hvx = p.hvx;
      k.hvy = p.hvy;
      const float step = 1.0f / 60.0f;
      for (double s = p.t; s < t; s += step) {
        Keys at = held;
        for (const Pressed& q : pressed) {
          if (q.t <= s) at = q.keys;
        }
        k.hvx = pilot::ahead(k.hvx, at.left, at.right, step);
        k.hvy = pilot::ahead(k.hvy, at.up, at.down, step);
        k.hero.x += k.hvx * step;
        k.hero.y += k.hvy * step;
      }
      // A few pixels off in where it sees each thing.
      for (const Body& b : p.enemies) {
        k.enemies.push_back({b.x + normal(human.misjudgePx), b.y + normal(human.misjudgePx), moodOf(b.look)});
      }
      k.sparks = p.sparks;
      for (const auto& b : bursts) k.bursts.push_back(b.first);
      k.fragments = p.fragments;
      const Keys want = pilot.decide(k);
      if (log != nullptr) {
        int n[3] = {}, reach = 0, near = 0;
        for (const pilot::Body& b : k.enemies) {
          ++n[static_cast<int>(b.mood)];
          const float d = std::fabs(b.x - k.hero.x) + std::fabs(b.y - k.hero.y);
          reach += b.mood != Mood::SHAKING && d < 63.9f ? 1 : 0;
          near += b.mood != Mood::SHAKING && d < 40.0f ? 1 : 0;
        }
        std::fprintf(log, "%.2f age %.2f e %d hero %.0f %.0f v %.0f %.0f view %d %d happy %d tagged %d shaking %d reach %d close %d sparks %zu bursts %zu frags %zu keys %c%c%c%c%c %s\n",
                     t, t - p.t, p.energy, k.hero.x, k.hero.y, k.hvx, k.hvy, p.vx, p.vy, n[0], n[1], n[2], reach, near,
                     k.sparks.size(), k.bursts.size(), k.fragments.size(), want.up ? 'U' : '.', want.down ? 'D' : '.',
                     want.left ? 'L' : '.', want.right ? 'R' : '.', want.fire ? 'F' : '.',
                     pilot::Strategy::name(pilot.last()));
      }
      if (!(want == held)) {
        // What it held before this change, for looking ahead.
        if (pressed.empty()) pressed.push_back({t - 1.0, held});
        screen.press(want);
        held = want;
        pressed.push_back({t, want});
        while (pressed.size() > 1 && pressed[1].t < t - 1.0) pressed.pop_front();
      }
    }
    const double wake = std::min(nextGrab, nextDecision);
    const double sleepFor = std::clamp(wake - now(), 0.001, 0.02);
    std::this_thread::sleep_for(std::chrono::duration<double>(sleepFor));
  }
}

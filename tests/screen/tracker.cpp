#include "tracker.h"

#include <algorithm>
#include <cmath>

namespace sight {

namespace {

int rank(Look l) { return static_cast<int>(l); }  // happy, tagged, shaking: the only way it goes

// Whether an enemy whose image's corner is at (x, y) can be part of a patch
// seen: its centre within the patch's box, widened by a little.
constexpr float kMargin = 12.0f;
constexpr float kStray = 48.0f;

bool fits(const Seen& s, float x, float y, float margin = kMargin) {
  const float cx = x + 16.0f, cy = y + 16.0f;
  return cx >= s.left - margin && cx <= s.right + margin && cy >= s.top - margin && cy <= s.bottom + margin;
}

float toward(float from, float to, float step) { return from + std::clamp(to - from, -step, step); }

// The corner of an enemy's image kept inside a pile's box (its centre at
// least half an image from the box's edges, or the box's middle).
float inside(float corner, float lo, float hi) {
  const float a = lo + 16.0f, b = hi - 16.0f;
  const float c = a <= b ? std::clamp(corner + 16.0f, a, b) : 0.5f * (lo + hi);
  return c - 16.0f;
}

}  // namespace

std::vector<Where> Tracker::see(const std::vector<Seen>& seen, float viewX, float viewY, Where hero,
                                const std::vector<Where>& sparks, double t) {
  const float dt = lastT_ < 0.0 ? 0.0f : static_cast<float>(std::clamp(t - lastT_, 0.0, 0.5));
  lastT_ = t;
  // The energy bar covers the window's top rows.
  auto inView = [&](const Tracked& k) {
    const float cx = k.x + 16.0f, cy = k.y + 16.0f;
    return cx >= viewX && cx < viewX + kW && cy >= viewY + 12.0f && cy < viewY + kH;
  };

  // Where each one in the window should be by now (out of it they are
  // remembered where they were seen).
  for (Tracked& k : tracks_) {
    if (!inView(k) || k.look == Look::SHAKING) continue;
    const float step = (k.look == Look::HAPPY ? 10.0f : 20.0f) * dt;
    k.x = toward(k.x, hero.x, step);
    k.y = toward(k.y, hero.y, step);
  }

  // Each patch takes the nearest ones that fit it, as many as its area
  // shows; then those left over that fit a patch are in it, hidden.
  struct Pair {
    float d;
    size_t k, s;
  };
  std::vector<Pair> pairs;
  for (size_t k = 0; k < tracks_.size(); ++k) {
    for (size_t s = 0; s < seen.size(); ++s) {
      if (!fits(seen[s], tracks_[k].x, tracks_[k].y)) continue;
      // A look going back (shaking to tagged) is a misreading at most.
      const float back = rank(tracks_[k].look) > rank(seen[s].look) ? 64.0f : 0.0f;
      pairs.push_back({std::hypot(tracks_[k].x - seen[s].x, tracks_[k].y - seen[s].y) + back, k, s});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
  std::vector<int> of(tracks_.size(), -1);
  std::vector<int> taken(seen.size(), 0);
  for (const Pair& p : pairs) {
    if (of[p.k] >= 0 || taken[p.s] >= seen[p.s].count) continue;
    of[p.k] = static_cast<int>(p.s);
    ++taken[p.s];
  }
  // A patch that shows more than took its place: first the ones that
  // strayed from where they were expected (a little farther), before any
  // is taken for new.
  std::vector<Pair> near;
  for (size_t k = 0; k < tracks_.size(); ++k) {
    if (of[k] >= 0) continue;
    for (size_t s = 0; s < seen.size(); ++s) {
      if (taken[s] >= seen[s].count || !fits(seen[s], tracks_[k].x, tracks_[k].y, kStray)) continue;
      near.push_back({std::hypot(tracks_[k].x - seen[s].x, tracks_[k].y - seen[s].y), k, s});
    }
  }
  std::sort(near.begin(), near.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
  for (const Pair& p : near) {
    if (of[p.k] >= 0 || taken[p.s] >= seen[p.s].count) continue;
    of[p.k] = static_cast<int>(p.s);
    ++taken[p.s];
  }
  for (const Pair& p : pairs) {
    if (of[p.k] >= 0) continue;
    of[p.k] = static_cast<int>(p.s);
    ++taken[p.s];
  }

  for (size_t k = 0; k < tracks_.size(); ++k) {
    if (of[k] < 0) continue;
    const Seen& s = seen[static_cast<size_t>(of[k])];
    Tracked& e = tracks_[k];
    const Look was = e.look;
    if (taken[static_cast<size_t>(of[k])] == 1 && s.count == 1) {
      // One alone: the picture says where and how it is; a shaking one
      // where it shakes, not where this jolt took it.
      e.look = s.look;
      if (was == Look::SHAKING && t - e.shakingSince < kShakes) e.look = Look::SHAKING;
      if (e.look == Look::SHAKING) {
        if (was != Look::SHAKING) e.shakeSeen = 0;
        if (e.shakeSeen == 0) e.shakeSumX = e.shakeSumY = 0.0f;
        e.shakeSumX += s.x;
        e.shakeSumY += s.y;
        ++e.shakeSeen;
        e.x = e.shakeSumX / static_cast<float>(e.shakeSeen);
        e.y = e.shakeSumY / static_cast<float>(e.shakeSeen);
      } else {
        e.x = s.x;
        e.y = s.y;
      }
    } else {
      // In a pile: somewhere in it, and the pile's look if that is further on.
      e.x = inside(e.x, s.left, s.right);
      e.y = inside(e.y, s.top, s.bottom);
      if (rank(s.look) > rank(e.look)) e.look = s.look;
    }
    if (e.look == Look::SHAKING && was != Look::SHAKING) e.shakingSince = t;
    e.seenAt = t;
  }

  // What is gone, and what is hidden for now.
  std::vector<Where> bursts;
  std::vector<Tracked> kept;
  kept.reserve(tracks_.size() + seen.size());
  for (size_t k = 0; k < tracks_.size(); ++k) {
    const Tracked& e = tracks_[k];
    if (of[k] >= 0 || !inView(e)) {
      kept.push_back(e);
      continue;
    }
    if (e.look == Look::SHAKING) {
      bursts.push_back({e.x, e.y});
      continue;
    }
    const float cx = e.x + 16.0f, cy = e.y + 16.0f;
    bool covered = std::fabs(e.x - hero.x) < 48.0f && std::fabs(e.y - hero.y) < 48.0f;
    for (const Seen& s : seen) {
      covered = covered || (cx > s.left - 32.0f && cx < s.right + 32.0f && cy > s.top - 32.0f && cy < s.bottom + 32.0f);
    }
    for (const Where& p : sparks) covered = covered || (std::fabs(p.x - cx) < 24.0f && std::fabs(p.y - cy) < 24.0f);
    if (t - e.seenAt < (covered ? kHiddenNearCover : kHiddenInOpen)) kept.push_back(e);
  }
  // More than it knew of: new ones (come into the window, or first seen).
  for (size_t s = 0; s < seen.size(); ++s) {
    for (int n = taken[s]; n < seen[s].count; ++n) kept.push_back({nextId_++, seen[s].x, seen[s].y, seen[s].look, t, t});
  }
  tracks_ = std::move(kept);
  return bursts;
}

}  // namespace sight

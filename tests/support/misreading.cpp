/*
 * Works out from rectangles alone how images hide or merge with each other. Coverage is sampled at
 * points, patches come from joining overlapping pairs into groups, and a position can then be
 * pulled inside a group's box. Nothing is kept between calls.
 */
#include "misreading.h"

#include <algorithm>
#include <numeric>

namespace pilot {

float coveredShare(const Box& b, const std::vector<Box>& over) {
  constexpr int kSteps = 6;
  int covered = 0;
  for (int j = 0; j < kSteps; ++j) {
    for (int i = 0; i < kSteps; ++i) {
      const float x = b.left + (b.right - b.left) * (static_cast<float>(i) + 0.5f) / kSteps;
      const float y = b.top + (b.bottom - b.top) * (static_cast<float>(j) + 0.5f) / kSteps;
      // A point under several boxes counts once, so overlapping covers never add up past 1.
      // Covering the left half of b hits 18 of 36 points, 0.5.
      covered += std::any_of(over.begin(), over.end(),
                             [&](const Box& o) { return x >= o.left && x < o.right && y >= o.top && y < o.bottom; })
                     ? 1
                     : 0;
    }
  }
  return static_cast<float>(covered) / (kSteps * kSteps);
}

std::vector<Patch> patches(const std::vector<Box>& boxes, float share) {
  const size_t n = boxes.size();
  std::vector<size_t> root(n);
  std::iota(root.begin(), root.end(), size_t{0});
  auto find = [&](size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  auto area = [](const Box& b) { return (b.right - b.left) * (b.bottom - b.top); };
  std::vector<bool> piled(n, false);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
      const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      // Tested before the product, as two negative sides would multiply to a positive area. Two 32
      // px images 16 px apart sideways share 512 of 1024, so they join at a share of 0.5 or less.
      if (w <= 0.0f || h <= 0.0f || w * h < share * std::min(area(a), area(b))) continue;
      piled[i] = piled[j] = true;
      root[find(i)] = find(j);
    }
  }
  // Inside out, so the first box merged in replaces all four edges.
  std::vector<Box> joined(n, Box{1e30f, 1e30f, -1e30f, -1e30f});
  for (size_t i = 0; i < n; ++i) {
    Box& p = joined[find(i)];
    p = {std::min(p.left, boxes[i].left), std::min(p.top, boxes[i].top), std::max(p.right, boxes[i].right),
         std::max(p.bottom, boxes[i].bottom)};
  }
  std::vector<Patch> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back({piled[i] ? joined[find(i)] : boxes[i], piled[i]});
  return out;
}

float insidePatch(float corner, float lo, float hi) {
  const float a = lo + 16.0f, b = hi - 16.0f;
  // From 100 to 150 the centre may lie in 116 to 134, so corner 130 becomes 118. Under 32 px wide
  // the limits cross, which std::clamp does not allow.
  const float c = a <= b ? std::clamp(corner + 16.0f, a, b) : 0.5f * (lo + hi);
  return c - 16.0f;
}

}  // namespace pilot

// Geometry: the sizes the whole game is laid out in, and the two conversions
// every module needs. Positions are map pixels as floats (x right, y down);
// a level is a grid of 32 x 32 tiles; the window is 640 x 480 pixels, 20 x 15
// tiles, and the view keeps its target at the window's centre (320, 240).
#pragma once

#include <algorithm>
#include <cstdint>

inline constexpr int kTileSize = 32;
inline constexpr float kTilePixels = 32.0f;  // kTileSize as a float, for positions

inline constexpr int kWindowWidth = 640;
inline constexpr int kWindowHeight = 480;
inline constexpr int kHalfWindowWidth = kWindowWidth / 2;    // 320
inline constexpr int kHalfWindowHeight = kWindowHeight / 2;  // 240
inline constexpr int kTilesAcross = kWindowWidth / kTileSize;  // 20
inline constexpr int kTilesDown = kWindowHeight / kTileSize;   // 15

// The tile of a coordinate: v / 32 truncated toward zero, like an int
// conversion, but saturated at +-10^9 so that far-off or non-finite values
// never overflow (NaN counts as far to the left or above). Callers clamp the
// result into their grid.
inline int tileOf(float v) {
  const float q = v / kTilePixels;
  // Without branches (every move asks a dozen times): std::max(a, b) gives a
  // unless a < b, so a NaN q gives the lower end; both ends are exact floats.
  return static_cast<int>(std::min(1.0e9f, std::max(-1.0e9f, q)));
}

// A coordinate of SDL's signed 16-bit rectangles: truncated toward zero, and
// beyond the range it sticks at the range's ends instead of wrapping round
// to the other side of the window. NaN gives 0.
inline int16_t toScreenCoordinate(double v) {
  if (v != v) return 0;
  if (!(v > -32768.0)) return -32768;
  if (!(v < 32767.0)) return 32767;
  return static_cast<int16_t>(static_cast<int>(v));
}

#include "geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The tile of a coordinate: truncated toward zero, saturated at +-10^9,
// NaN as far to the left or above.
TEST(GeometryTest, TileOfTruncatesTowardZeroAndSaturates) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float v;
    int tile;
  } cases[] = {
      {0.0f, 0},       {31.99f, 0},         {32.0f, 1},           {-0.5f, 0},
      {-31.99f, 0},    {-32.0f, -1},        {-64.5f, -2},         {640.0f, 20},
      {3.2e10f, 1000000000},                {3.3e10f, 1000000000}, {-3.2e10f, -1000000000},
      {-3.3e10f, -1000000000},              {kInf, 1000000000},    {-kInf, -1000000000},
      {std::numeric_limits<float>::quiet_NaN(), -1000000000},
  };
  for (const auto& c : cases) EXPECT_EQ(tileOf(c.v), c.tile) << "tileOf(" << c.v << ")";
}

}  // namespace

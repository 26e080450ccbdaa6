// What the autopilot's human mode takes from a picture in which images hide
// each other (tests/support/misreading.h).
#include "misreading.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pilot::Box;

Box at(float x, float y) { return {x, y, x + 32.0f, y + 32.0f}; }

TEST(Misreading, TheBallIsCoveredByTheShareTheImagesOverItHide) {
  const Box ball{100.0f, 100.0f, 124.0f, 124.0f};
  EXPECT_FLOAT_EQ(pilot::coveredShare(ball, {}), 0.0f);
  EXPECT_FLOAT_EQ(pilot::coveredShare(ball, {at(300.0f, 300.0f)}), 0.0f);
  EXPECT_FLOAT_EQ(pilot::coveredShare(ball, {at(96.0f, 96.0f)}), 1.0f);
  // One over its left half, one over its top half: three quarters of it.
  EXPECT_FLOAT_EQ(pilot::coveredShare(ball, {at(80.0f, 100.0f), at(100.0f, 80.0f)}), 0.75f);
}

// Two enemies overlapping show as one patch, and one overlapping the second
// joins it; one standing apart (even touching) shows alone.
TEST(Misreading, OverlappingImagesShowAsOnePatch) {
  const std::vector<Box> boxes = {at(100.0f, 100.0f), at(120.0f, 110.0f), at(145.0f, 130.0f), at(300.0f, 100.0f),
                                  at(332.0f, 100.0f)};
  const std::vector<pilot::Patch> p = pilot::patches(boxes, 0.0f);
  ASSERT_EQ(p.size(), boxes.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(p[i].piled) << i;
    EXPECT_FLOAT_EQ(p[i].box.left, 100.0f);
    EXPECT_FLOAT_EQ(p[i].box.top, 100.0f);
    EXPECT_FLOAT_EQ(p[i].box.right, 177.0f);
    EXPECT_FLOAT_EQ(p[i].box.bottom, 162.0f);
  }
  for (int i = 3; i < 5; ++i) {
    EXPECT_FALSE(p[i].piled) << i;
    EXPECT_FLOAT_EQ(p[i].box.left, boxes[i].left);
  }
  // Asked for half an image's overlap, the first two (12 x 22 of 32 x 32)
  // stay apart.
  EXPECT_FALSE(pilot::patches({at(100.0f, 100.0f), at(120.0f, 110.0f)}, 0.5f)[0].piled);
  EXPECT_TRUE(pilot::patches({at(100.0f, 100.0f), at(110.0f, 104.0f)}, 0.5f)[0].piled);
}

TEST(Misreading, OneInAPatchIsKeptInsideIt) {
  EXPECT_FLOAT_EQ(pilot::insidePatch(50.0f, 100.0f, 180.0f), 100.0f);
  EXPECT_FLOAT_EQ(pilot::insidePatch(130.0f, 100.0f, 180.0f), 130.0f);
  EXPECT_FLOAT_EQ(pilot::insidePatch(300.0f, 100.0f, 180.0f), 148.0f);
  EXPECT_FLOAT_EQ(pilot::insidePatch(300.0f, 100.0f, 120.0f), 94.0f);  // narrower than an image: its middle
}

}  // namespace

// What a player with only the picture gets wrong, for the autopilot's human
// mode to get wrong too (the screen player's sight, tests/screen/, meets
// these in real pictures): images on top of each other hide each other.
// Boxes are images' rectangles in map pixels.
#pragma once

#include <vector>

namespace pilot {

struct Box {
  float left, top, right, bottom;
};

// The share of `b` that the boxes cover (sampled on a 6 x 6 grid).
float coveredShare(const Box& b, const std::vector<Box>& over);

// Which boxes show as one patch with another: those that overlap another
// by at least `share` of the smaller one's area, and everything they
// overlap so, in turn. Returns, for each box, the patch's box, or the box
// itself when it lies alone (then `piled` is false for it).
struct Patch {
  Box box;
  bool piled;
};
std::vector<Patch> patches(const std::vector<Box>& boxes, float share);

// The corner of a 32 px image kept inside a patch's box: its centre at least
// half an image from the box's edges (or the box's middle).
float insidePatch(float corner, float lo, float hi);

}  // namespace pilot

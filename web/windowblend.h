// The window's blend in the page: blit.cpp's, on wasm SIMD.
#pragma once

#include <SDL/SDL.h>

// Blends `rows` rows of `width` pixels of src onto dst (pitches in pixels),
// both in the canvas's byte order (red low, alpha high), exactly as
// blendRowScalar(src, dst, width, false) blends each row.
void blendRectOnWindow(const Uint32* src, int srcPitch, Uint32* dst, int dstPitch, int width, int rows);

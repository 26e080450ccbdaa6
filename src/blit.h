// blit: drawing a per-pixel-alpha image (a sprite, a text) onto the window.
//
// SDL 2 under the SDL 1.2 API blends the images SDL_image and SDL_ttf make
// one pixel at a time, with a red/blue swap for SDL_image's byte order: a
// 16 x 16 particle cost ~15x a copy of its bytes. `blitImage` draws the same
// pixels, bit for bit as SDL's own blend of such a pair (see
// blendRowScalar), four pixels at a time. Any other pair of surfaces goes to
// SDL_UpperBlit as before.
//
// extern "C" so that a benchmark's link can wrap it and record the calls.
#pragma once

#include <SDL/SDL.h>

extern "C" {

// As SDL_UpperBlit(src, nullptr, dst, at): `at` gives the top-left corner,
// the image is clipped to dst's clip rectangle, and `at` is set to the part
// drawn. Returns 0, or SDL_UpperBlit's result where that draws it.
int blitImage(SDL_Surface* src, SDL_Surface* dst, SDL_Rect* at);

// Whether blitImage draws this pair itself (else SDL_UpperBlit does).
bool ownBlend(const SDL_Surface* src, const SDL_Surface* dst);

// The blend of one row of `n` pixels, without and with the fast loop; for
// the test that holds both to SDL's own result. `swapRB`: the source keeps
// red where the destination keeps blue (blitImage draws only such images).
void blendRowScalar(const Uint32* src, Uint32* dst, int n, bool swapRB);
void blendRowFast(const Uint32* src, Uint32* dst, int n, bool swapRB);
}

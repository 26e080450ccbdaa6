// What differs between the desktop game and the browser page, in one place.
//
// The desktop build (platform.cpp) calls SDL 1.2 and the C++ library as they
// are. The browser build (web/platform_web.cpp, compiled by web.sh in place
// of platform.cpp) stands in where Emscripten's SDL and libc++ lack a call or
// behave otherwise. The game's modules call these and never ask which build
// they are in.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Called once before SDL starts its video: hints for how frames reach the
// screen.
void beforeVideoStarts();

// SDL's key-state table, indexed by SDL 1.2 key numbers (the numbers a
// bindings file names), 1 for a key held. Empty when there is none.
std::span<const Uint8> keyState();

// The frame cap's wait: ms milliseconds, giving the system its turn.
void delay(uint32_t ms);

// Called right after each SDL_Flip. A frame that did not wait (a slow one, or
// a replay, which never waits) still lets the system draw and answer.
void framePresented();

// Locks and unlocks a surface around direct drawing (the energy bar's fills).
void lockSurface(SDL_Surface* surface);
void unlockSurface(SDL_Surface* surface);

// The surface's own alpha (SDL_SetAlpha's), SDL_ALPHA_OPAQUE when it has
// none: SDL 1.2 keeps it in the pixel format, Emscripten's SDL elsewhere.
Uint8 surfaceAlpha(const SDL_Surface* surface);

// An opaque image converted to the window's format for fast blits; null if
// it cannot be (the caller then keeps the image as it is).
SDL_Surface* displayFormat(SDL_Surface* image);

// UTF-8 text drawn with per-pixel alpha in the colour given; null on failure.
SDL_Surface* renderText(TTF_Font* font, const char* utf8, SDL_Color colour);

// The shortest decimal text that reads back as the same float.
std::string shortestFloat(float value);

// A decimal number, the whole of text, into value (correctly rounded); false
// if text is not one.
bool parseFloat(std::string_view text, float& value);

}  // namespace platform

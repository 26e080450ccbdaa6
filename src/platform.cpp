// The desktop side of platform.h: SDL 1.2 and the C++ library do all of it.
#include "platform.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace platform {

// sdl12-compat presents every flip through an SDL 2 renderer, by default
// OpenGL, which without a GPU is Mesa's llvmpipe: under Xvfb that flip cost
// ~1.7 ms (up to 4.5 ms loaded), opening the window 50-100 ms and the
// resident size 111 MB. SDL 2's software renderer onto a plain window
// framebuffer shows the same pixels for ~0.45 ms, ~3 ms and 22 MB. With a GPU
// both paths still copy the 1.2 MB frame once a flip, so the software path
// costs little more there. Only where unset, so a player's own choice wins.
void beforeVideoStarts() {
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

std::span<const Uint8> keyState() {
  int count = 0;
  const Uint8* table = SDL_GetKeyState(&count);
  if (!table || count <= 0) return {};
  return {table, static_cast<size_t>(count)};
}

void delay(uint32_t ms) { SDL_Delay(ms); }

void framePresented() {}

void lockSurface(SDL_Surface* surface) { SDL_LockSurface(surface); }

void unlockSurface(SDL_Surface* surface) { SDL_UnlockSurface(surface); }

Uint8 surfaceAlpha(const SDL_Surface* surface) { return surface->format->alpha; }

SDL_Surface* displayFormat(SDL_Surface* image) { return SDL_DisplayFormat(image); }

SDL_Surface* renderText(TTF_Font* font, const char* utf8, SDL_Color colour) {
  return TTF_RenderUTF8_Blended(font, utf8, colour);
}

std::string shortestFloat(float value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

bool parseFloat(std::string_view text, float& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

}  // namespace platform

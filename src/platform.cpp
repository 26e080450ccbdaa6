// The desktop side of platform.h: SDL 1.2 and the C++ library do all of it.
#include "platform.h"

#include <charconv>
#include <system_error>

namespace platform {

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

#include "screen.h"

#include "geometry.h"
#include "platform.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define QB_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_LEAK_CHECKER 1
#endif
#endif
#ifdef QB_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

Screen* Screen::instance = nullptr;

namespace {

// SDL_VIDEODRIVER may hold one name or a comma-separated list.
bool userAskedFor(const std::string& driver) {
  const char* env = std::getenv("SDL_VIDEODRIVER");
  if (env == nullptr) return false;
  std::string list = env;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    if (strcasecmp(name.c_str(), driver.c_str()) == 0) return true;
    start = end + 1;
  }
  return false;
}

// With no display reachable, SDL quietly falls back to a driver that shows
// nothing. A game nobody can see must not run, so that counts as no video
// unless the user chose that driver on purpose (headless tests do).
bool invisibleFallback() {
  char name[64] = {};
  if (SDL_VideoDriverName(name, sizeof name) == nullptr) return true;
  for (const char* hidden : {"offscreen", "dummy"}) {
    if (strcasecmp(name, hidden) == 0 && !userAskedFor(hidden)) return true;
  }
  return false;
}

SDL_Surface* openWindow() {
#ifdef QB_LEAK_CHECKER
  // SDL keeps a few bytes from opening the window past SDL_Quit for good;
  // the leak checker is told not to count what this one call allocates.
  __lsan::ScopedDisabler sdlKeepsThese;
#endif
  return SDL_SetVideoMode(kWindowWidth, kWindowHeight, 0, SDL_HWSURFACE | SDL_ANYFORMAT | SDL_DOUBLEBUF);
}

}  // namespace

Screen::Screen(Clock clock) : clock_(std::move(clock)) {
  instance = this;
  platform::beforeVideoStarts();
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    instance = nullptr;
    throw std::runtime_error("Couldn't initialize SDL");
  }
  if (invisibleFallback()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    instance = nullptr;
    throw std::runtime_error("Couldn't initialize SDL");
  }
  // The icon title is only the name of the iconified window; no icon is read.
  SDL_WM_SetCaption("Quibbleton for Vornfest by drubo", "data/Res1.ico");
  SDL_ShowCursor(SDL_DISABLE);
  surface = openWindow();
  if (surface == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    instance = nullptr;
    throw std::runtime_error("Unable to set video mode.");
  }
  lastFlipTicks = clock_.ticks();
}

Screen::~Screen() {
  // The video surface belongs to SDL; closing video releases it.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (instance == this) instance = nullptr;
}

void Screen::flip() {
  SDL_Flip(surface);
  platform::framePresented();
  // Unsigned difference, so a wrapped tick counter still measures right.
  frameDelay = 16 - static_cast<int32_t>(clock_.ticks() - lastFlipTicks);
  if (frameDelay > 0) clock_.delay(static_cast<uint32_t>(frameDelay));
  lastFlipTicks = clock_.ticks();
}

#include "messages.h"

#include "screen.h"
#include "texturemanager.h"
#include "time.h"

#include <cmath>
#include <cstdio>

std::vector<std::unique_ptr<Mess>> Messages::messages;

namespace {

// Truncates toward zero into SDL's signed 16-bit coordinate. Values beyond
// the range stick at its ends instead of wrapping, so a message far above the
// window never wraps round to below it.
Sint16 toCoordinate(double v) {
  if (!(v > -32768.0)) return -32768;  // NaN lands here too
  if (v >= 32767.0) return 32767;
  return static_cast<Sint16>(std::trunc(v));
}

}  // namespace

void Messages::add(const std::string& text) {
  auto mess = std::make_unique<Mess>();
  mess->text = text;
  if (TextureManager::instance) mess->surface = TextureManager::instance->getTextTexture(text);

  // A missing text image places like an empty one: it has no size.
  const int w = mess->surface ? mess->surface->w : 0;
  const int h = mess->surface ? mess->surface->h : 0;
  SDL_Surface* screen = Screen::instance ? Screen::instance->surface : nullptr;
  const int W = screen ? screen->w : 0;
  const int H = screen ? screen->h : 0;

  mess->rect.x = static_cast<Sint16>((W - w) / 2);
  mess->rect.y = static_cast<Sint16>((H - h) / 2 - 32);
  mess->rect.w = static_cast<Uint16>(w);
  mess->rect.h = static_cast<Uint16>(h);
  mess->startY = static_cast<float>(mess->rect.y);
  mess->age = 0;
  messages.push_back(std::move(mess));

  std::printf("add message text=%s\n", text.c_str());
  std::fflush(stdout);
}

void Messages::update() {
  const float dt = Time::instance ? Time::instance->getFrameTime() : 0.0f;
  for (auto& mess : messages) {
    mess->age += dt;
    const float rise = std::pow(0.75f * mess->age, 5.0f);
    mess->rect.y = toCoordinate(mess->startY - rise);
  }
  // rect.h may be the height clipped by the last draw. Both sides as int:
  // Uint16 arithmetic must not turn the comparison unsigned.
  std::erase_if(messages, [](const std::unique_ptr<Mess>& mess) {
    return static_cast<int>(mess->rect.y) < -static_cast<int>(mess->rect.h);
  });
}

void Messages::draw() {
  SDL_Surface* screen = Screen::instance ? Screen::instance->surface : nullptr;
  if (!screen) return;
  for (auto& mess : messages) {
    // The blit clips rect in place; the next update tests the clipped height.
    if (mess->surface) SDL_BlitSurface(mess->surface.get(), nullptr, screen, &mess->rect);
  }
}

#include "messages.h"

#include "geometry.h"
#include "screen.h"
#include "texturemanager.h"
#include "time.h"

#include <cmath>
#include <cstdio>

std::vector<std::unique_ptr<Mess>> Messages::messages;

void Messages::add(const std::string& text) {
  auto mess = std::make_unique<Mess>();
  mess->text = text;
  mess->surface = TextureManager::instance->getTextTexture(text);

  // A missing text image places like an empty one: it has no size.
  const int w = mess->surface ? mess->surface->w : 0;
  const int h = mess->surface ? mess->surface->h : 0;
  const int W = Screen::instance->surface->w;
  const int H = Screen::instance->surface->h;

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
  const float dt = Time::instance->getFrameTime();
  for (auto& mess : messages) {
    mess->age += dt;
    const float rise = std::pow(0.75f * mess->age, 5.0f);
    // Saturated: a message far above the window never wraps round to below it.
    mess->rect.y = toScreenCoordinate(mess->startY - rise);
  }
  // rect.h may be the height clipped by the last draw. Both sides as int:
  // Uint16 arithmetic must not turn the comparison unsigned.
  std::erase_if(messages, [](const std::unique_ptr<Mess>& mess) {
    return static_cast<int>(mess->rect.y) < -static_cast<int>(mess->rect.h);
  });
}

void Messages::draw() {
  SDL_Surface* screen = Screen::instance->surface;
  for (auto& mess : messages) {
    // The blit clips rect in place; the next update tests the clipped height.
    if (mess->surface) SDL_BlitSurface(mess->surface.get(), nullptr, screen, &mess->rect);
  }
}

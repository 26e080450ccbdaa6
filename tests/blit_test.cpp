// blitImage against SDL's own blend of the same scene, pixel by pixel.
#include "blit.h"

#include "fixtures.h"

#include <SDL/SDL_image.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

// A destination as the window is: 32 bits, x-red-green-blue, no alpha.
Surface windowLike(int w, int h) {
  return Surface(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0));
}

Uint32& pixel(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// A background with every channel value somewhere in it.
void paint(SDL_Surface* s, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) pixel(s, x, y) = rng() & 0x00ffffffu;
}

// A sprite with random colours and alphas, a run of fully transparent and
// one of fully opaque pixels; red at the low byte (SDL_image's order) or at
// bits 16-23 (SDL_ttf's).
Surface randomSprite(int w, int h, bool redLow, uint32_t seed) {
  const Uint32 r = redLow ? 0x000000ff : 0x00ff0000;
  const Uint32 b = redLow ? 0x00ff0000 : 0x000000ff;
  Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE | SDL_SRCALPHA, w, h, 32, r, 0x0000ff00, b, 0xff000000));
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Uint32 p = rng();
      if (y == 0) p &= 0x00ffffff;   // transparent row
      if (y == 1) p |= 0xff000000;   // opaque row
      pixel(s.get(), x, y) = p;
    }
  }
  return s;
}

struct Placed {
  SDL_Surface* image;
  int x, y;
};

// Draws the scene twice, with SDL and with blitImage, and compares every
// pixel channel by channel; also the rectangle each call reports.
void expectSameAsSdl(const std::vector<Placed>& scene, int w, int h, uint32_t seed) {
  Surface bySdl = windowLike(w, h);
  Surface ours = windowLike(w, h);
  ASSERT_TRUE(bySdl && ours);
  paint(bySdl.get(), seed);
  paint(ours.get(), seed);
  for (const Placed& p : scene) {
    SDL_Rect a{static_cast<Sint16>(p.x), static_cast<Sint16>(p.y), 0, 0};
    SDL_Rect b = a;
    ASSERT_EQ(SDL_UpperBlit(p.image, nullptr, bySdl.get(), &a), 0);
    ASSERT_EQ(blitImage(p.image, ours.get(), &b), 0);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
  }
  int worst = 0, differing = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Uint32 p = pixel(bySdl.get(), x, y), q = pixel(ours.get(), x, y);
      differing += p != q;
      for (int shift : {0, 8, 16}) {
        worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
      }
    }
  }
  EXPECT_LE(worst, 1);
  // The blend is SDL's own arithmetic: not one pixel should differ at all.
  EXPECT_EQ(differing, 0);
}

}  // namespace

// The shipped sprites and random ones in both byte orders, overlapping,
// partly off every edge and wholly off one, onto a small "window".
TEST(Blit, DrawsWhatSdlDrawsPixelForPixel) {
  Services services;
  std::vector<Surface> owned;
  std::vector<SDL_Surface*> images;
  for (const char* name : {"particle_red_16.png", "particle_green_16_c.png", "energy_fragment.png",
                           "enemy1_tagged.png", "redball.png"}) {
    owned.emplace_back(IMG_Load((sourceDataDir() + "/" + name).c_str()));
    ASSERT_NE(owned.back(), nullptr) << name;
    images.push_back(owned.back().get());
  }
  for (uint32_t i = 0; i < 4; ++i) {
    // Odd widths leave the four-pixel loop a remainder. Text's byte order
    // goes to SDL itself: drawn the same all the same.
    owned.push_back(randomSprite(13 + static_cast<int>(i) * 6, 9 + static_cast<int>(i) * 5, i != 3, 40 + i));
    images.push_back(owned.back().get());
  }
  for (size_t i = 0; i < images.size(); ++i) {
    Surface probe = windowLike(1, 1);
    EXPECT_EQ(ownBlend(images[i], probe.get()), i != images.size() - 1) << i;
  }
  const int w = 101, h = 67;
  std::vector<Placed> scene;
  const int spots[][2] = {{-7, -5}, {90, -3}, {-10, 60}, {95, 60}, {40, 30}, {42, 31},
                          {43, 29}, {0, 0},   {5, 50},   {200, 10}, {-40, 10}, {30, -40}};
  int k = 0;
  for (const auto& s : spots) {
    for (SDL_Surface* image : images) scene.push_back({image, s[0] + k % 3, s[1] + k % 2});
    ++k;
  }
  expectSameAsSdl(scene, w, h, 7);
}

// The same onto the game's own window surface (the dummy driver's format).
TEST(Blit, DrawsOntoTheWindowAsSdlDoes) {
  Services services;
  SDL_Surface* window = services.screen->surface;
  Surface sprite(IMG_Load((sourceDataDir() + "/particle_green_16.png").c_str()));
  ASSERT_NE(sprite, nullptr);
  ASSERT_TRUE(ownBlend(sprite.get(), window));
  Surface copy(SDL_ConvertSurface(window, window->format, SDL_SWSURFACE));
  ASSERT_NE(copy, nullptr);
  for (int i = 0; i < 640 * 480; ++i) static_cast<Uint32*>(copy->pixels)[i] = static_cast<Uint32>(i * 2654435761u);
  SDL_BlitSurface(copy.get(), nullptr, window, nullptr);
  const int spots[][2] = {{-8, -8}, {632, 470}, {300, 200}, {305, 203}};
  for (const auto& s : spots) {
    SDL_Rect at{static_cast<Sint16>(s[0]), static_cast<Sint16>(s[1]), 0, 0};
    SDL_UpperBlit(sprite.get(), nullptr, copy.get(), &at);
    at = SDL_Rect{static_cast<Sint16>(s[0]), static_cast<Sint16>(s[1]), 0, 0};
    blitImage(sprite.get(), window, &at);
  }
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      differing += (pixel(window, x, y) & 0xffffff) != (pixel(copy.get(), x, y) & 0xffffff);
  EXPECT_EQ(differing, 0);
}

// The fast loop and the plain one agree on every alpha, colour and length.
TEST(Blit, FastRowEqualsScalarRow) {
  std::mt19937 rng(3);
  for (int n : {0, 1, 3, 4, 5, 16, 31, 256}) {
    for (bool swap : {false, true}) {
      std::vector<Uint32> src(static_cast<size_t>(n)), a(static_cast<size_t>(n)), b;
      for (int i = 0; i < n; ++i) {
        src[static_cast<size_t>(i)] = rng();
        a[static_cast<size_t>(i)] = rng();
      }
      if (n >= 4) src[0] &= 0x00ffffff, src[1] |= 0xff000000;
      b = a;
      blendRowScalar(src.data(), a.data(), n, swap);
      blendRowFast(src.data(), b.data(), n, swap);
      EXPECT_EQ(a, b) << "n=" << n << " swap=" << swap;
    }
  }
}

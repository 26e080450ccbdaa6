// What the screen player reads from a picture (tests/screen/sight.h), on
// pictures made here the way the game draws its frame: the background
// colour, the game's own images blitted with their alpha, the energy bar as
// the game controller draws it.
#include "fixtures.h"
#include "sight.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

class Canvas {
 public:
  Canvas() : s_(SDL_CreateRGBSurface(SDL_SWSURFACE, sight::kW, sight::kH, 32, 0xff0000, 0xff00, 0xff, 0), SDL_FreeSurface) {
    SDL_FillRect(s_.get(), nullptr, SDL_MapRGB(s_->format, 23, 25, 49));  // the background's usual colour
  }
  void draw(const std::string& image, int x, int y) {
    Surface img(IMG_Load((sourceDataDir() + "/" + image).c_str()), SDL_FreeSurface);
    ASSERT_NE(img, nullptr) << image;
    SDL_Rect at{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(img.get(), nullptr, s_.get(), &at);
  }
  void fill(int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Rect at{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(s_.get(), &at, SDL_MapRGB(s_->format, r, g, b));
  }
  // The energy bar as the game draws it: a black frame and the red fill.
  void bar(int energy) {
    fill(70, 8, 504, 12, 0, 0, 0);
    fill(72, 10, energy, 8, 255, 0, 0);
  }
  sight::Picture picture() const {
    sight::Picture p;
    for (int y = 0; y < sight::kH; ++y) {
      for (int x = 0; x < sight::kW; ++x) {
        const Uint32 v = static_cast<const Uint32*>(s_->pixels)[y * s_->pitch / 4 + x];
        uint8_t* o = &p.rgb[static_cast<size_t>((y * sight::kW + x) * 3)];
        SDL_GetRGB(v, s_->format, &o[0], &o[1], &o[2]);
      }
    }
    return p;
  }

 private:
  Surface s_;
};

TEST(Sight, TellsTheBallAndEachEnemyStateApartAndFindsThemWithinAPixelOrTwo) {
  Canvas c;
  c.bar(500);
  c.draw("redball.png", 100, 300);
  c.draw("enemy1_happy.png", 200, 120);
  c.draw("enemy1_tagged.png", 300, 200);
  c.draw("enemy1_exploding.png", 420, 90);
  c.draw("energy_fragment.png", 520, 380);
  const sight::Glance g = sight::read(c.picture());
  ASSERT_TRUE(g.heroSeen);
  EXPECT_NEAR(g.heroX, 100.0f, 1.5f);
  EXPECT_NEAR(g.heroY, 300.0f, 1.5f);
  struct Want {
    sight::Look look;
    float x, y;
  };
  const Want wants[] = {{sight::Look::HAPPY, 200, 120}, {sight::Look::TAGGED, 300, 200}, {sight::Look::SHAKING, 420, 90}};
  ASSERT_EQ(g.enemies.size(), 3u);
  for (const Want& w : wants) {
    SCOPED_TRACE(static_cast<int>(w.look));
    int found = 0;
    for (const sight::Seen& e : g.enemies) {
      if (e.look != w.look) continue;
      ++found;
      EXPECT_NEAR(e.x, w.x, 2.0f);
      EXPECT_NEAR(e.y, w.y, 2.0f);
      EXPECT_EQ(e.count, 1);
    }
    EXPECT_EQ(found, 1);
  }
  ASSERT_EQ(g.fragments.size(), 1u);
  // A fragment's few coloured pixels give a rougher centre; the player goes
  // for the tile it lies in.
  EXPECT_NEAR(g.fragments[0].x, 520.0f, 3.0f);
  EXPECT_NEAR(g.fragments[0].y, 380.0f, 3.0f);
  EXPECT_EQ(g.sparkPixels, 0);
  EXPECT_FALSE(g.message);
}

// Enemies are drawn over the ball: with one covering a side of it, the
// ball is found from its other side, not from the centre of what shows.
TEST(Sight, FindsTheBallHalfUnderAnEnemyByTheSideThatShows) {
  const struct {
    int dx, dy;  // where the enemy lies from the ball
  } covers[] = {{14, 0}, {-14, 0}, {0, 14}, {0, -14}, {14, 12}};
  for (const auto& cover : covers) {
    SCOPED_TRACE(std::to_string(cover.dx) + " " + std::to_string(cover.dy));
    Canvas c;
    c.draw("redball.png", 300, 200);
    c.draw("enemy1_tagged.png", 300 + cover.dx, 200 + cover.dy);
    const sight::Glance g = sight::read(c.picture());
    ASSERT_TRUE(g.heroSeen);
    EXPECT_NEAR(g.heroX, 300.0f, 2.0f);
    EXPECT_NEAR(g.heroY, 200.0f, 2.0f);
  }
}

TEST(Sight, ReadsTheEnergyFromTheBarsRedFill) {
  for (int energy : {500, 321, 1, 0}) {
    SCOPED_TRACE(energy);
    Canvas c;
    c.bar(energy);
    EXPECT_EQ(sight::read(c.picture()).energy, energy);
  }
}

TEST(Sight, SparksAreSparksAndNotEnemies) {
  Canvas c;
  for (int i = 0; i < 6; ++i) {
    c.draw(i % 2 ? "particle_red_16.png" : "particle_green_16_b.png", 150 + 20 * i, 240 + 7 * i);
  }
  const sight::Glance g = sight::read(c.picture());
  EXPECT_GT(g.sparkPixels, 0);
  EXPECT_FALSE(g.sparks.empty());
  EXPECT_TRUE(g.enemies.empty());
  EXPECT_FALSE(g.heroSeen);
}

// The walls give the tile grid's offset in the window, which moves with the
// view: a frame of wall tiles drawn 13 px left and 7 px up of the grid.
TEST(Sight, FindsTheTileGridFromTheWalls) {
  Canvas c;
  for (int x = -13; x < sight::kW; x += 32) {
    c.draw("wall.png", x, 57);
    c.draw("wall.png", x, 57 + 32 * 11);
  }
  for (int y = 57; y < 57 + 32 * 11; y += 32) {
    c.draw("wall.png", 19, y);
    c.draw("wall.png", 19 + 32 * 15, y);
  }
  const sight::Glance g = sight::read(c.picture());
  ASSERT_TRUE(g.gridKnown);
  EXPECT_EQ(g.gridX, 19);
  EXPECT_EQ(g.gridY, 25);  // 57 - 32
  // The first whole tile row at y 25 is floor, the next (y 57) is the wall.
  ASSERT_GE(g.tilesDown, 2);
  const std::string row1 = g.tiles.substr(static_cast<size_t>(g.tilesAcross), static_cast<size_t>(g.tilesAcross));
  EXPECT_EQ(row1, std::string(static_cast<size_t>(g.tilesAcross), 'w'));
  const std::string row3 = g.tiles.substr(static_cast<size_t>(3 * g.tilesAcross), static_cast<size_t>(g.tilesAcross));
  EXPECT_EQ(row3[0], 'w');
  EXPECT_EQ(row3[1], '.');
  EXPECT_EQ(row3[15], 'w');
}

}  // namespace

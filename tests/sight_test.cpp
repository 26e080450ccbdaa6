// What the screen player reads from a picture (tests/screen/sight.h), on
// pictures made here the way the game draws its frame: the background
// colour, the game's own images blitted with their alpha, the energy bar as
// the game controller draws it.
#include "fixtures.h"
#include "sight.h"
#include "tracker.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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
  void blit(SDL_Surface* img, int x, int y) {
    SDL_Rect at{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(img, nullptr, s_.get(), &at);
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

// "Well done!" in the game's font is a message; a row of tagged enemies
// across the middle, white eyes and all, is not.
TEST(Sight, TellsAMessageFromARowOfEyes) {
  Canvas row;
  for (int x = 200; x < 440; x += 36) row.draw("enemy1_tagged.png", x, 200);
  EXPECT_FALSE(sight::read(row.picture()).message);

  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* font = TTF_OpenFont((sourceDataDir() + "/Comfortaa Bold.ttf").c_str(), 24);
  ASSERT_NE(font, nullptr);
  Surface text(TTF_RenderUTF8_Blended(font, "Well done!", SDL_Color{255, 255, 255, 0}), SDL_FreeSurface);
  ASSERT_NE(text, nullptr);
  Canvas shown;
  shown.blit(text.get(), (sight::kW - text->w) / 2, 180);
  EXPECT_TRUE(sight::read(shown.picture()).message);
  TTF_CloseFont(font);
  TTF_Quit();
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

// ---------------------------------------------------------------------------
// The tracker (tests/screen/tracker.h) over a few pictures: a pile keeps the
// count of those that went into it.

// The enemies as the tracker takes them: one picture's reading, with the
// view at the map's corner (window and map positions are the same here).
std::vector<sight::Where> follow(sight::Tracker& tracker, const sight::Picture& p, double t,
                                 sight::Where hero = {100.0f, 400.0f}) {
  const sight::Glance g = sight::read(p);
  std::vector<sight::Where> sparks;
  for (const sight::Spot& s : g.sparks) sparks.push_back({s.x, s.y});
  return tracker.see(g.enemies, 0.0f, 0.0f, hero, sparks, t);
}

int counted(const sight::Tracker& tracker, sight::Look look) {
  int n = 0;
  for (const sight::Tracked& e : tracker.enemies()) n += e.look == look ? 1 : 0;
  return n;
}

// Five tagged ones close in on one spot: drawn on top of each other they
// show as one enemy's picture, and the tracker still counts five.
TEST(Tracker, APileOnOneSpotCountsTheFiveThatWentIntoIt) {
  sight::Tracker tracker;
  const int from[5][2] = {{300, 100}, {380, 160}, {220, 160}, {260, 240}, {340, 240}};
  double t = 0.0;
  for (int step = 0; step <= 10; ++step, t += 0.05) {
    Canvas c;
    for (const auto& f : from) {
      // Straight to (300, 180) in ten pictures.
      c.draw("enemy1_tagged.png", f[0] + (300 - f[0]) * step / 10, f[1] + (180 - f[1]) * step / 10);
    }
    follow(tracker, c.picture(), t, {300.0f, 180.0f});
  }
  Canvas last;
  for (int i = 0; i < 5; ++i) last.draw("enemy1_tagged.png", 300, 180);
  const sight::Glance g = sight::read(last.picture());
  ASSERT_EQ(g.enemies.size(), 1u);
  EXPECT_EQ(g.enemies[0].count, 1);  // what one picture shows
  follow(tracker, last.picture(), t, {300.0f, 180.0f});
  EXPECT_EQ(counted(tracker, sight::Look::TAGGED), 5);
  for (const sight::Tracked& e : tracker.enemies()) {
    EXPECT_NEAR(e.x, 300.0f, 8.0f);
    EXPECT_NEAR(e.y, 180.0f, 8.0f);
  }
}

// A pile of four that comes apart into two pairs is still four, not four
// plus what the pairs' areas add.
TEST(Tracker, APileThatComesApartKeepsItsCount) {
  sight::Tracker tracker;
  Canvas apart;
  for (int x : {200, 240, 400, 440}) apart.draw("enemy1_happy.png", x, 200);
  follow(tracker, apart.picture(), 0.0);
  ASSERT_EQ(counted(tracker, sight::Look::HAPPY), 4);
  Canvas piled;
  for (int i = 0; i < 4; ++i) piled.draw("enemy1_happy.png", 320, 200);
  // Ten pictures over which they come together, then ten over which they
  // part again.
  double t = 0.05;
  for (int step = 1; step <= 10; ++step, t += 0.05) {
    Canvas c;
    for (int x : {200, 240, 400, 440}) c.draw("enemy1_happy.png", x + (320 - x) * step / 10, 200);
    follow(tracker, c.picture(), t, {320.0f, 200.0f});
  }
  EXPECT_EQ(counted(tracker, sight::Look::HAPPY), 4);
  for (int step = 1; step <= 10; ++step, t += 0.05) {
    Canvas c;
    for (int x : {250, 250, 390, 390}) c.draw("enemy1_happy.png", 320 + (x - 320) * step / 10, 200);
    follow(tracker, c.picture(), t, {320.0f, 200.0f});
  }
  EXPECT_EQ(counted(tracker, sight::Look::HAPPY), 4);
}

// A shaking one whose picture reads as tagged for a moment (beside a
// tagged one) is still shaking: the player does not walk back into it.
TEST(Tracker, AShakingOneStaysShakingThroughAMisreading) {
  sight::Tracker tracker;
  Canvas shaking;
  shaking.draw("enemy1_exploding.png", 300, 200);
  follow(tracker, shaking.picture(), 0.0);
  ASSERT_EQ(counted(tracker, sight::Look::SHAKING), 1);
  Canvas misread;  // the same place, drawn as the picture was misread
  misread.draw("enemy1_tagged.png", 302, 198);
  follow(tracker, misread.picture(), 0.3);
  EXPECT_EQ(counted(tracker, sight::Look::SHAKING), 1);
  // Seen tagged long after it should have burst, it was a misreading.
  follow(tracker, misread.picture(), 0.3 + sight::Tracker::kShakes);
  EXPECT_EQ(counted(tracker, sight::Look::TAGGED), 1);
}

// A shaking one jolts up to 10 px round the spot where it started; the
// player takes it to be at that spot, not wherever the last jolt put it
// (else its way out jumps from side to side with each picture).
TEST(Tracker, AShakingOneIsTakenToBeWhereItShakes) {
  sight::Tracker tracker;
  const int jolts[8][2] = {{7, -9}, {2, 9}, {-6, -4}, {9, 1}, {-3, -10}, {5, 8}, {-4, -1}, {-10, 6}};
  double t = 0.0;
  for (const auto& j : jolts) {
    Canvas c;
    c.draw("enemy1_exploding.png", 300 + j[0], 200 + j[1]);
    follow(tracker, c.picture(), t);
    t += 0.05;
  }
  ASSERT_EQ(counted(tracker, sight::Look::SHAKING), 1);
  EXPECT_NEAR(tracker.enemies()[0].x, 300.0f, 3.0f);
  EXPECT_NEAR(tracker.enemies()[0].y, 200.0f, 3.0f);
}

// A shaking one that is gone has burst; one that is simply no longer where
// it should be, in the open, leaves the count soon after.
TEST(Tracker, AShakingOneGoneIsABurstAndOneGoneInTheOpenIsForgotten) {
  sight::Tracker tracker;
  Canvas both;
  both.draw("enemy1_exploding.png", 200, 200);
  both.draw("enemy1_tagged.png", 450, 100);
  EXPECT_TRUE(follow(tracker, both.picture(), 0.0).empty());
  ASSERT_EQ(tracker.enemies().size(), 2u);
  const Canvas empty;
  const std::vector<sight::Where> bursts = follow(tracker, empty.picture(), 0.05);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_NEAR(bursts[0].x, 200.0f, 3.0f);
  EXPECT_NEAR(bursts[0].y, 200.0f, 3.0f);
  EXPECT_EQ(counted(tracker, sight::Look::TAGGED), 1);  // for a moment it may be hidden
  follow(tracker, empty.picture(), 0.05 + sight::Tracker::kHiddenInOpen + 0.05);
  EXPECT_TRUE(tracker.enemies().empty());
}

/*
 * Checks where the view stands and what it draws by loading small maps, placing plain coloured
 * sprites and reading pixels back from the screen surface. The window is 640 x 480, or 20 x 15
 * tiles of 32 pixels, and most expected numbers follow from that. A drawing test loads a level
 * first, since sprites are filed in its tiles, then spawns, draws and reads. The view's position
 * is set by hand where a test is not about following. The last part compares the map-to-window
 * conversion with fixed values, and its paired form with its single one, without any level.
 */
#include "view.h"
#include "worldtest.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Type = GameObject::Type;
using Layer = GameObject::DrawPriority;

class ViewTest : public WorldTest {
 protected:
  // Each image is one flat colour, and sprites that overlap in a test differ in colour, so a
  // single pixel tells which of them is on top.
  ViewTest() {
    writeImage(data, "red64.png", 64, 64, 255, 0, 0);
    writeImage(data, "green64.png", 64, 64, 0, 255, 0);
    writeImage(data, "blue64.png", 64, 64, 0, 0, 255);
    writeImage(data, "white64.png", 64, 64, 255, 255, 255);
    writeImage(data, "wide100x8.png", 100, 8, 255, 0, 0);
    writeImage(data, "wide64x8.png", 64, 8, 0, 255, 0);
    writeImage(data, "tall8x100.png", 8, 100, 255, 0, 0);
    writeImage(data, "tall8x64.png", 8, 64, 0, 255, 0);
    writeImage(data, "dot8.png", 8, 8, 0, 0, 255);
    writeImage(data, "dot4.png", 4, 4, 255, 255, 0);
    writeImage(data, "bar16.png", 16, 4, 0, 255, 255);
  }

  View& view() { return *services->view; }

  // The drawn colour at a window pixel as 0xRRGGBB.
  uint32_t pixel(int x, int y) const {
    // The caller keeps x and y inside the surface; nothing is checked here. The pitch counts
    // bytes, so the row is found on a byte pointer before it is read as 32-bit pixels. SDL_GetRGB
    // unpacks by the surface's own format, so the result does not depend on its channel order.
    SDL_Surface* s = services->screen->surface;
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    Uint32 p = reinterpret_cast<const Uint32*>(row)[x];
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  }

  // The fill wipes what an earlier draw left, so a test can draw twice, and black then means that
  // no sprite covered the pixel.
  void drawOnBlack() {
    SDL_FillRect(services->screen->surface, nullptr, 0);
    view().draw();
  }

  // The image name doubles as the object's name. The layer is set after the spawn, when the object
  // is already on the map, so it counts from the next draw on. Every sprite is an ENEMY without
  // flags, whatever its layer.
  Probe& at(float x, float y, const std::string& image, Layer layer = Layer::LOWEST) {
    auto& p = Map::spawn<Probe>(image, x, y, Type::ENEMY, 0, nullptr, image);
    p.drawPriority = layer;
    return p;
  }
};

// A step closes 1% of the distance left, so n steps leave 0.99^n of it. There are 300 steps to a
// second and at least one an update: 1/60 s gives five, which moves the view about 49 of the 1000
// pixels.
TEST_F(ViewTest, FollowTakesOnePercentPerStepOfFrameTime) {
  struct Case {
    const char* what;
    float frame;
    float wantX;
  };
  const Case cases[] = {
      {"1/60 s is five steps", 1.0f / 60.0f, 1000.0f * (1.0f - std::pow(0.99f, 5.0f))},
      {"zero frame time is still one step", 0.0f, 10.0f},
      {"1/15 s is twenty steps", 1.0f / 15.0f, 1000.0f * (1.0f - std::pow(0.99f, 20.0f))},
      {"1/300 s is one step", 1.0f / 300.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The map is 6400 x 3200 pixels, so clamping plays no part. The position is reset because the
    // same view serves all the cases.
    load(blankLevel(200, 100));
    view().x = 0;
    view().y = 0;
    auto& target = Map::spawn<Probe>("target", 1320.0f, 240.0f, Type::HERO, 0);  // goal (1000, 0)
    view().setTarget(&target);
    services->time->frameTime = c.frame;
    view().update();
    EXPECT_NEAR(view().x, c.wantX, 0.01f);
    EXPECT_EQ(view().y, 0.0f);
  }
  EXPECT_NEAR(1000.0f * (1.0f - std::pow(0.99f, 5.0f)), 49.0f, 0.1f);
}

// The map is 3200 pixels each way, so this position is within bounds and clamping has no reason to
// move it.
TEST_F(ViewTest, WithoutATargetTheViewStays) {
  load(blankLevel(100, 100));
  view().x = 123.0f;
  view().y = 45.0f;
  view().update();
  EXPECT_EQ(view().x, 123.0f);
  EXPECT_EQ(view().y, 45.0f);
}

// The upper limit is the map's size less the window's: 30 x 20 tiles are 960 x 640 pixels, giving
// 320 and 160. For 10 x 10 tiles it is negative, -320 and -160. Since the lower bound is tested
// first and ends the matter, -1 becomes 0 there while 0 becomes -320.
TEST_F(ViewTest, ClampKeepsTheViewOnTheMap) {
  struct Case {
    int w, h;
    float x, y;
    float wantX, wantY;
  };
  const Case cases[] = {
      {30, 20, 1000, 1000, 320, 160}, {30, 20, -5, -5, 0, 0},      {30, 20, 100, 50, 100, 50},
      {20, 15, 5, 5, 0, 0},           {20, 15, -5, -5, 0, 0},      // the window's own size
      {10, 10, 0, 0, -320, -160},     {10, 10, 50, 50, -320, -160},  // smaller: against the right edge
      {10, 10, -1, -1, 0, 0},         // lower bound tested first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
    load(blankLevel(c.w, c.h));
    view().x = c.x;
    view().y = c.y;
    view().clamp();
    EXPECT_EQ(view().x, c.wantX);
    EXPECT_EQ(view().y, c.wantY);
  }
}

TEST_F(ViewTest, FollowingAcrossAMapStaysInsideIt) {
  load(blankLevel(30, 20));
  auto& target = Map::spawn<Probe>("target", 0.0f, 0.0f, Type::HERO, 0);
  view().setTarget(&target);
  services->time->frameTime = 1.0f / 60.0f;
  // The first three spots ask for views beyond the limits: (900, 600) less half a window is (580,
  // 360). The last asks for (130, 60), which is reachable. 200 updates of five steps leave
  // 0.99^1000 of the distance, far below the tolerance.
  const float spots[][2] = {{900, 600}, {0, 0}, {-500, 2000}, {450, 300}};
  for (const auto& s : spots) {
    target.moveTo(s[0], s[1]);
    for (int i = 0; i < 200; ++i) {
      view().update();
      ASSERT_GE(view().x, 0.0f);
      ASSERT_LE(view().x, 320.0f);
      ASSERT_GE(view().y, 0.0f);
      ASSERT_LE(view().y, 160.0f);
    }
  }
  EXPECT_NEAR(view().x, 130.0f, 0.5f);  // settled with the target at the centre
  EXPECT_NEAR(view().y, 60.0f, 0.5f);
}

// An object is found by the tile of its top left corner, not by the pixels it covers. So the two
// red sprites, one tile too far out, stay undrawn although they would reach into the window, and
// their pixels must be black.
TEST_F(ViewTest, DrawFetchesTheVisibleTilesPlusOneColumnLeftAndOneRowAbove) {
  load(blankLevel(40, 30));
  view().x = 100.0f;  // column 3: columns 2 to 23
  view().y = 80.0f;   // row 2: rows 1 to 17
  at(32.0f, 200.0f, "wide100x8.png");   // column 1, would reach window x 0..31
  at(64.0f, 240.0f, "wide64x8.png");    // column 2, window x -36..27
  at(736.0f, 280.0f, "dot8.png");       // column 23, window x 636..
  at(320.0f, 0.0f, "tall8x100.png");    // row 0, would reach window y 0..19
  at(352.0f, 32.0f, "tall8x64.png");    // row 1, window y -48..15
  at(400.0f, 544.0f, "dot8.png");       // row 17, window y 464..
  drawOnBlack();
  EXPECT_EQ(pixel(10, 120), 0x000000u);
  EXPECT_EQ(pixel(10, 160), 0x00ff00u);
  EXPECT_EQ(pixel(637, 200), 0x0000ffu);
  EXPECT_EQ(pixel(222, 10), 0x000000u);
  EXPECT_EQ(pixel(254, 10), 0x00ff00u);
  EXPECT_EQ(pixel(302, 470), 0x0000ffu);
}

// Tiles are fetched here in the opposite order to the layers, so drawing in fetch order would put
// red on top at (240, 240), where all three sprites overlap.
TEST_F(ViewTest, LayersAreDrawnLowestFirstWhateverTheirTiles) {
  load(blankLevel(20, 15));
  at(190.0f, 190.0f, "blue64.png", Layer::PARTICLE);  // tile (5, 5): fetched first
  at(210.0f, 210.0f, "green64.png", Layer::ENEMY);    // tile (6, 6)
  at(230.0f, 230.0f, "red64.png", Layer::HERO);       // tile (7, 7): fetched last
  drawOnBlack();
  EXPECT_EQ(pixel(240, 240), 0x0000ffu);  // particle over both
  EXPECT_EQ(pixel(260, 260), 0x00ff00u);  // enemy over the hero
  EXPECT_EQ(pixel(285, 285), 0xff0000u);

  // Layers outside 0..4 go to the nearest one, in arrival order there.
  at(20.0f, 20.0f, "red64.png", static_cast<Layer>(-3));
  at(30.0f, 30.0f, "green64.png", Layer::LOWEST);
  // Both share tile (3, 3). Were 9 kept as a layer above 4, white would cover blue at (115, 115).
  at(100.0f, 100.0f, "white64.png", static_cast<Layer>(9));
  at(110.0f, 110.0f, "blue64.png", Layer::HIGHEST);
  drawOnBlack();
  EXPECT_EQ(pixel(25, 25), 0xff0000u);
  EXPECT_EQ(pixel(35, 35), 0x00ff00u);
  EXPECT_EQ(pixel(105, 105), 0xffffffu);
  EXPECT_EQ(pixel(115, 115), 0x0000ffu);
}

TEST_F(ViewTest, SameLayerKeepsTheOrderOfArrivalInTheTile) {
  load(blankLevel(20, 15));
  auto& first = at(100.0f, 100.0f, "red64.png", Layer::ENEMY);
  at(101.0f, 101.0f, "green64.png", Layer::ENEMY);
  drawOnBlack();
  EXPECT_EQ(pixel(110, 110), 0x00ff00u);  // the later arrival on top
  // x = 140 is in column 4 and x = 100 in column 3. A move within one tile would not serve, as the
  // test needs the object to leave and be filed anew.
  first.moveTo(140.0f, 100.0f);           // leaves the tile...
  first.moveTo(100.0f, 100.0f);           // ...and arrives again, now last
  drawOnBlack();
  EXPECT_EQ(pixel(110, 110), 0xff0000u);
}

TEST_F(ViewTest, HolesAndKilledObjectsInATileAreSkipped) {
  load(blankLevel(20, 15));
  // Six dots side by side in tile (1, 1); the 2nd and 4th leave for tile
  // (10, 10), leaving holes between members, and the 3rd is killed.
  std::vector<Probe*> dots;
  for (int i = 0; i < 6; ++i) dots.push_back(&at(32.0f + 5.0f * static_cast<float>(i), 40.0f, "dot4.png"));
  dots[1]->moveTo(320.0f, 330.0f);
  dots[3]->moveTo(330.0f, 330.0f);
  // No object pass runs between the kill and the draw, so it is the drawing that has to pass over
  // the killed dot.
  dots[2]->kill();
  drawOnBlack();
  const bool shown[] = {true, false, false, false, true, true};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pixel(33 + 5 * i, 41), shown[i] ? 0xffff00u : 0x000000u);
  }
  EXPECT_EQ(pixel(321, 331), 0xffff00u);
  EXPECT_EQ(pixel(331, 331), 0xffff00u);
}

TEST_F(ViewTest, PositionsAreTruncatedTowardZero) {
  load(blankLevel(40, 30));
  at(10.7f, 20.3f, "dot4.png");
  drawOnBlack();
  EXPECT_EQ(pixel(9, 20), 0x000000u);
  EXPECT_EQ(pixel(10, 20), 0xffff00u);
  EXPECT_EQ(pixel(13, 23), 0xffff00u);
  EXPECT_EQ(pixel(14, 20), 0x000000u);
  EXPECT_EQ(pixel(10, 24), 0x000000u);

  // 89.3 - 100 is -10.7, cut to -10, so the 16 pixel bar covers window x -10 to 5. Rounding down
  // would give -11 and leave pixel 5 black.
  view().x = 100.0f;
  at(89.3f, 300.0f, "bar16.png");  // 10.7 px left of the view's edge: window x -10
  drawOnBlack();
  EXPECT_EQ(pixel(5, 300), 0x00ffffu);
  EXPECT_EQ(pixel(6, 300), 0x000000u);
}

// SDL 1.2 holds a blit's position in 16 bits. Merely wrapped, a distance of 65636 would become 100
// and show a far object inside the window; held at the limit, it stays outside. NaN has no nearest
// value and gives 0.
TEST(ViewCoordinateTest, TruncatesAndSaturatesToSixteenBits) {
  struct Case {
    float map, view;
    int16_t want;
  };
  const Case cases[] = {
      {10.7f, 0.0f, 10},         {89.3f, 100.0f, -10},       {0.0f, 0.0f, 0},
      {-0.5f, 0.0f, 0},          {32767.5f, 0.0f, 32767},    {40000.0f, 0.0f, 32767},
      {-32768.5f, 0.0f, -32768}, {1.0e30f, 0.0f, 32767},     {-1.0e30f, 0.0f, -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map << " - " << c.view);
    EXPECT_EQ(View::windowCoordinate(c.map, c.view), c.want);
  }
}

TEST(ViewCoordinateTest, BothCoordinatesAtOnceAreEachAsAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float maps[] = {0.0f,     -0.0f,     0.5f,      -0.5f,     0.999f,    -0.999f,   10.7f,    89.3f,
                        32766.5f, 32767.0f,  32767.5f,  32768.0f,  32768.5f,  -32767.5f, -32768.0f, -32768.5f,
                        -32769.0f, 40000.0f, -40000.0f, 1.0e30f,   -1.0e30f,  inf,       -inf,     nan,
                        1.0e-40f, 123456.789f};
  // Infinity less infinity is NaN, so these pairs also reach the NaN case from inputs that are not
  // NaN themselves.
  const float views[] = {0.0f, 100.0f, -7.25f, 32767.5f, inf, nan};
  for (float vx : views) {
    for (float vy : views) {
      for (float mx : maps) {
        for (float my : maps) {
          const View::Position p = View::windowPosition(mx, my, vx, vy);
          // ASSERT ends the test at the first mismatch; the loops make over 24,000 combinations,
          // and one fault could otherwise print thousands of lines.
          ASSERT_EQ(p.x, View::windowCoordinate(mx, vx)) << mx << " - " << vx;
          ASSERT_EQ(p.y, View::windowCoordinate(my, vy)) << my << " - " << vy;
        }
      }
    }
  }
}

TEST_F(ViewTest, LayersTakenInTurnKeepEachLayersOrder) {
  writeImage(data, "red8.png", 8, 8, 255, 0, 0);
  writeImage(data, "green8.png", 8, 8, 0, 255, 0);
  load(blankLevel(20, 15));
  // Forty objects at twenty spots, the layer changing at every one: at each
  // spot a blue dot of layer 3 or 0, then a red or green one of layer 1 over
  // the same pixels; the higher layer shows, whichever came first.
  for (int i = 0; i < 20; ++i) {
    // Spots are 12 pixels apart and dots 8 wide, so neighbours never touch, and 44 + 12 * i below
    // falls inside dot i. At i = 1 the blue dot is on layer 0 and green shows; at i = 2 it is on
    // layer 3 and hides the green one.
    const float spotX = 40.0f + 12.0f * static_cast<float>(i);
    at(spotX, 100.0f, "dot8.png", i % 2 == 0 ? Layer::PARTICLE : Layer::LOWEST);
    at(spotX, 100.0f, i % 3 == 0 ? "red8.png" : "green8.png", Layer::HERO);
  }
  drawOnBlack();
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const uint32_t hero = i % 3 == 0 ? 0xff0000u : 0x00ff00u;
    EXPECT_EQ(pixel(44 + 12 * i, 104), i % 2 == 0 ? 0x0000ffu : hero);
  }
}

TEST_F(ViewTest, DrawingFarOffObjectsAndNoLevelIsSafe) {
  view().draw();  // no map yet
  // Two by two tiles, far smaller than the window, so the range of tiles to fetch has to end at
  // the map's edge.
  load("  \n  \n");
  auto& far = at(0.0f, 0.0f, "dot8.png");
  far.moveTo(-1.0e9f, 1.0e9f);  // filed in the edge tile, drawn far outside
  drawOnBlack();
  for (int x = 0; x < 64; ++x) ASSERT_EQ(pixel(x, 0), 0x000000u);
}

}  // namespace

/*
 * Drives single objects through small levels built by load and checks their box, tile
 * registration, movement, removal and drawing. Probe is the moving object, with an onUpdate hook
 * run from updateObjects, and Block is the still obstacle. Movement is velocity times the frame
 * time, so a test sets that time, by services->frame or directly, before it moves anything.
 * Positions are pixels and tiles are 32 pixels wide and high, which links the coordinates given to
 * spawn to the tile lookups.
 */
#include "gameobjects/wall.h"
#include "view.h"
#include "worldtest.h"

#include <cmath>

namespace {

using GameObjectTest = WorldTest;
using Type = GameObject::Type;

TEST_F(GameObjectTest, BoxComesFromTheImageOrIsTheDefault) {
  load(blankLevel(4, 4));
  auto& plain = Map::spawn<Probe>("plain", 0.0f, 0.0f, Type::ENEMY, 0);
  EXPECT_EQ(plain.texture, nullptr);
  EXPECT_EQ(plain.box.left, 0.0f);
  EXPECT_EQ(plain.box.top, 0.0f);
  EXPECT_EQ(plain.box.right, 32.0f);
  EXPECT_EQ(plain.box.bottom, 32.0f);
  EXPECT_TRUE(plain.has(GameObject::UPDATED));

  auto& boxed = Map::spawn<Probe>("boxed", 0.0f, 0.0f, Type::ENEMY, 0, nullptr, "box20x12.png");
  ASSERT_NE(boxed.texture, nullptr);
  EXPECT_EQ(boxed.box.right, 20.0f);
  EXPECT_EQ(boxed.box.bottom, 12.0f);
  EXPECT_EQ(boxed.imageWidth(), 20);
  EXPECT_EQ(boxed.imageHeight(), 12);
}

TEST_F(GameObjectTest, MissingImageIsAnUndrawnThirtyTwoPixelObstacle) {
  load(blankLevel(20, 15));
  auto& ghost = Map::spawn<Block>("ghost", 64.0f, 64.0f, GameObject::SOLID, "missing.png");
  EXPECT_EQ(ghost.texture, nullptr);
  EXPECT_EQ(ghost.box.right, 32.0f);
  EXPECT_EQ(ghost.box.bottom, 32.0f);
  EXPECT_EQ(ghost.imageWidth(), 32);
  EXPECT_EQ(ghost.imageHeight(), 32);

  // Measured 32 x 32 from both sides.
  float dx = 40.0f, dy = 0.0f;
  // The ghost spans x 64 to 96. The moving box's right edge is at 40, so 64 - 40 leaves 24 of the
  // wanted 40.
  level->clipMove(20.0f, 64.0f, 40.0f, 80.0f, dx, dy, GameObject::SOLID);
  EXPECT_EQ(dx, 24.0f);
  dx = -40.0f;
  // clipMove writes its result back into dx, hence the reset before this call. From the right, the
  // left edge at 110 can go only to 96, which is -14.
  level->clipMove(110.0f, 64.0f, 130.0f, 80.0f, dx, dy, GameObject::SOLID);
  EXPECT_EQ(dx, -14.0f);

  // A moving object without its image is updated and collides like any other.
  auto& mover = Map::spawn<Probe>("mover", 64.0f, 20.0f, Type::PARTICLE, GameObject::COLLIDES, nullptr,
                                  "missing.png");
  mover.vy = 100.0f;
  mover.onUpdate = [](Probe& p) {
    bool hx, hy;
    p.moveAndCollide(hx, hy, GameObject::SOLID);
  };
  services->frame(0.05f);
  services->objects->updateObjects();
  EXPECT_EQ(mover.updates, 1);

  // Nothing is drawn for either of them.
  SDL_Surface* screen = services->screen->surface;
  SDL_FillRect(screen, nullptr, 0);
  services->view->draw();
  const auto* px = static_cast<const Uint32*>(screen->pixels);
  for (int y = 0; y < 480; ++y) {
    // The pitch is in bytes, so it is divided by 4 to index 32-bit pixels. ASSERT ends the test at
    // the first coloured pixel instead of reporting thousands.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(px[y * screen->pitch / 4 + x], 0u) << x << "," << y;
  }
}

TEST(GameObjectWithoutImagesTest, ALevelWithoutAnyImagesPlays) {
  TempDir empty;  // no images, no sounds, no font
  Services services(empty.str());
  {
    // The inner braces end the level's life before Map::instance is checked, and while the
    // services still exist.
    Map level(Map::FromText{}, "bare.txt", "=====\n=@ x=\n=x  =\n=====\n");
    level.pause = [](uint32_t) {};
    // A mask of -1 has every flag bit set.
    for (const GameObject* o : level.getObjects(0, 0, 4, 3, -1)) EXPECT_EQ(o->texture, nullptr);
    for (int i = 0; i < 120; ++i) {
      services.frame(1.0f / 60.0f);
      services.objects->updateObjects();
      services.view->update();
      services.view->draw();
    }
    // Walls of 32 x 32 still hold everything in.
    for (const GameObject* o : level.getObjects(0, 0, 4, 3, GameObject::UPDATED)) {
      // The level is 5 by 4 tiles, so the inside is columns 1 to 3 and rows 1 to 2. A 32-pixel
      // object's top left corner thus stays within 32 to 96 across and 32 to 64 down.
      EXPECT_GE(o->x, 32.0f);
      EXPECT_GE(o->y, 32.0f);
      EXPECT_LE(o->x, 96.0f);
      EXPECT_LE(o->y, 64.0f);
    }
  }
  EXPECT_EQ(Map::instance, nullptr);
}

TEST_F(GameObjectTest, KillMarksMoversButRemovesStillObjectsAtOnce) {
  load(blankLevel(4, 4));
  auto& mover = Map::spawn<Probe>("mover", 40.0f, 40.0f, Type::ENEMY, 0, &log);
  auto& wall = Map::spawn<Block>("wall", 40.0f, 40.0f, GameObject::SOLID, "", &log);
  ASSERT_EQ(tile(1, 1).size(), 2u);

  mover.kill();
  EXPECT_TRUE(mover.has(GameObject::KILLED));
  EXPECT_EQ(tile(1, 1), (std::vector<GameObject*>{&mover, &wall}));

  wall.kill();
  EXPECT_EQ(tile(1, 1), (std::vector<GameObject*>{&mover}));
  EXPECT_TRUE(log.empty());  // parked, not yet released
  level->releaseRemoved();
  EXPECT_EQ(log, (CallLog{"release wall"}));
}

TEST_F(GameObjectTest, MoveAndCollideShrinksEveryMoveAndReportsCutAxes) {
  struct Case {
    const char* what;
    // Seconds. The rows with 0.0625 use a power of two, so 0.016 * 0.0625 gives exactly the float
    // 0.001 and tests the limit without rounding.
    float frame;
    float vx, vy;
    bool obstacle;
    float ox, oy;  // a 32 x 32 wall
    // Written in the table as the same float steps the move takes, since the comparison is exact.
    float wantX, wantY;
    bool hitX, hitY;
  };
  // The mover's box is its default 32 x 32 at (100, 100).
  const Case cases[] = {
      {"free 5 px becomes 4.999", 0.05f, 100.0f, 0.0f, false, 0, 0, 100.0f + (5.0f - 0.001f), 100.0f, false, false},
      {"free diagonal", 0.05f, -100.0f, 100.0f, false, 0, 0, 100.0f - (5.0f - 0.001f), 100.0f + (5.0f - 0.001f),
       false, false},
      {"0.001 exactly is no move", 0.0625f, 0.016f, -0.016f, false, 0, 0, 100.0f, 100.0f, false, false},
      {"0.002 moves 0.001", 0.0625f, 0.032f, 0.0f, false, 0, 0, 100.0f + 0.001f, 100.0f, false, false},
      {"zero velocity", 0.05f, 0.0f, 0.0f, true, 132.0f, 100.0f, 100.0f, 100.0f, false, false},
      {"clipped to 2, moves 1.999", 0.05f, 100.0f, 0.0f, true, 134.0f, 100.0f, 100.0f + (2.0f - 0.001f), 100.0f,
       true, false},
      {"clipped upward", 0.05f, 0.0f, -100.0f, true, 100.0f, 64.0f, 100.0f, 100.0f + (-4.0f + 0.001f), false, true},
      {"edge exactly at the end is not a hit", 0.05f, 100.0f, 0.0f, true, 137.0f, 100.0f,
       100.0f + (5.0f - 0.001f), 100.0f, false, false},
      {"touching and pushing", 0.05f, 100.0f, 0.0f, true, 132.0f, 100.0f, 100.0f, 100.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(blankLevel(10, 10));
    if (c.obstacle) Map::spawn<Block>("wall", c.ox, c.oy, GameObject::SOLID);
    auto& mover = Map::spawn<Probe>("mover", 100.0f, 100.0f, Type::PARTICLE, 0);
    mover.vx = c.vx;
    mover.vy = c.vy;
    services->time->frameTime = c.frame;
    // Both flags start opposite to the expected result, so a call that left one unwritten would
    // fail.
    bool hitX = !c.hitX, hitY = !c.hitY;
    mover.moveAndCollide(hitX, hitY, GameObject::SOLID);
    EXPECT_EQ(mover.x, c.wantX);
    EXPECT_EQ(mover.y, c.wantY);
    EXPECT_EQ(hitX, c.hitX);
    EXPECT_EQ(hitY, c.hitY);
    // A move across a tile border must leave the old tile: the free diagonal goes from x 100 to
    // 95.001, from column 3 to column 2.
    EXPECT_EQ(registrations(&mover), 1);
    EXPECT_EQ(tile(level->columnOf(mover.x), level->rowOf(mover.y)).back(), &mover);
  }
}

TEST_F(GameObjectTest, ClippedMoverStopsJustShortOfTheObstacle) {
  load(blankLevel(10, 10));
  Map::spawn<Block>("wall", 160.0f, 96.0f, GameObject::SOLID);
  auto& mover = Map::spawn<Probe>("mover", 100.0f, 100.0f, Type::PARTICLE, 0);
  mover.vx = 400.0f;
  services->time->frameTime = 0.05f;
  // The gap is 28 and a frame covers 20. The first move takes 19.999, the second is clipped to
  // 8.001 and takes 8, and the remaining 0.001 shrinks to no move in later frames.
  for (int i = 0; i < 5; ++i) {
    bool hx, hy;
    mover.moveAndCollide(hx, hy, GameObject::SOLID);
  }
  // Never reaches the wall, never stops more than a hair short of it.
  EXPECT_LT(mover.x + 32.0f, 160.0f);
  EXPECT_NEAR(160.0f - (mover.x + 32.0f), 0.001f, 1e-4f);
}

TEST_F(GameObjectTest, MoveFreeIgnoresObstaclesAndKeepsRegistration) {
  load(blankLevel(10, 10));
  Map::spawn<Block>("wall", 64.0f, 32.0f, GameObject::SOLID | GameObject::ENEMY_SOLID);
  auto& mover = Map::spawn<Probe>("mover", 40.0f, 40.0f, Type::PARTICLE, 0);
  mover.vx = 600.0f;
  services->time->frameTime = 0.05f;
  mover.moveFree();
  mover.moveFree();
  // Two moves of 600 * 0.05 = 30 from 40 give exactly 100, without the 0.001 taken off by
  // moveAndCollide. The path crosses the wall at 64 to 96.
  EXPECT_EQ(mover.x, 100.0f);
  EXPECT_EQ(tile(3, 1), (std::vector<GameObject*>{&mover}));
  EXPECT_EQ(registrations(&mover), 1);
}

TEST_F(GameObjectTest, ReleasedTargetIsNoLongerFollowed) {
  load(blankLevel(40, 30));
  auto& followed = Map::spawn<Probe>("followed", 500.0f, 400.0f, Type::HERO, 0);
  services->view->setTarget(&followed);
  // The kill only marks the probe during its own update. Once updateObjects returns, the reference
  // is dangling and must not be used.
  followed.onUpdate = [](Probe& p) { p.kill(); };
  services->objects->updateObjects();  // removes and releases it
  EXPECT_EQ(services->view->target, nullptr);
  services->view->update();  // no target: stays put
  EXPECT_EQ(services->view->x, 0.0f);
}

}  // namespace

#include "view.h"
#include "worldtest.h"

#include <stdexcept>

namespace {

using RegistryTest = WorldTest;
using Type = GameObject::Type;

TEST_F(RegistryTest, UpdatesOnlyTheMovingObjectsOfTheActiveArea) {
  load(blankLevel(100, 60));
  struct Case {
    const char* what;
    float viewX, viewY;
    float x, y;
    bool updated;
  };
  // The area is counted in whole tiles from the view's own tile: 20 columns and 15 rows before it,
  // 40 columns and 30 rows after it. An object at x = 40 * 32 + 31 = 1311 is still in column 40
  // and counts, while one pixel more is column 41 and does not. A view at y = 671 lies in row 20,
  // so the area starts at row 5 and row 4 is out. The level is large enough that its edges cut off
  // none of these limits.
  const Case cases[] = {
      {"30 columns right of the view", 0, 0, 30 * 32.0f, 0, true},
      {"40 columns right: last active", 0, 0, 40 * 32.0f + 31.0f, 0, true},
      {"41 columns right", 0, 0, 41 * 32.0f, 0, false},
      {"30 rows down: last active", 0, 0, 0, 30 * 32.0f, true},
      {"31 rows down", 0, 0, 0, 31 * 32.0f, false},
      {"20 columns left of the view", 30 * 32.0f, 0, 10 * 32.0f, 0, true},
      {"21 columns left of the view", 30 * 32.0f, 0, 9 * 32.0f, 0, false},
      {"15 rows above the view", 0, 20 * 32.0f, 0, 5 * 32.0f, true},
      {"16 rows above the view", 0, 20 * 32.0f + 31.0f, 0, 4 * 32.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services->view->x = c.viewX;
    services->view->y = c.viewY;
    auto& p = Map::spawn<Probe>("p", c.x, c.y, Type::ENEMY, 0);
    auto& still = Map::spawn<Block>("wall", c.x, c.y, GameObject::SOLID);  // never updated
    services->objects->updateObjects();
    EXPECT_EQ(p.updates, c.updated ? 1 : 0);
    // Both objects leave before the next case, so every case starts with an empty level. The
    // references must not be used after releaseRemoved.
    level->removeObject(p);
    level->removeObject(still);
    level->releaseRemoved();
  }
}

TEST_F(RegistryTest, ActiveAreaIsClampedToSmallMaps) {
  load(blankLevel(5, 4));
  // A view at the origin would ask for columns -20 to 40 and rows -15 to 30, far outside a level
  // of 5 by 4 tiles. The probes stand in its last and first tile, so clamping too far at either
  // end would miss one of them.
  auto& corner = Map::spawn<Probe>("corner", 4 * 32.0f, 3 * 32.0f, Type::ENEMY, 0);
  auto& origin = Map::spawn<Probe>("origin", 0.0f, 0.0f, Type::ENEMY, 0);
  services->objects->updateObjects();
  EXPECT_EQ(corner.updates, 1);
  EXPECT_EQ(origin.updates, 1);
}

TEST_F(RegistryTest, KilledInUpdateIsRemovedAfterThePassWithoutColliding) {
  load(blankLevel(10, 10));
  // The first two probes share tile (1, 1) and overlap, and their flags would make them collide if
  // dying survived its update. The missing collide lines in the log are therefore due to the kill
  // alone.
  auto& dying = Map::spawn<Probe>("dying", 32.0f, 32.0f, Type::PARTICLE, GameObject::COLLIDES, &log);
  auto& target = Map::spawn<Probe>("target", 40.0f, 40.0f, Type::ENEMY, GameObject::COLLIDABLE, &log);
  auto& watcher = Map::spawn<Probe>("watcher", 200.0f, 200.0f, Type::ENEMY, 0, &log);
  dying.onUpdate = [](Probe& self) { self.kill(); };
  bool stillListed = false;
  // The tile range 0 to 9 covers the whole level and the mask -1 has every bit set. The watcher's
  // tile (6, 6) comes after (1, 1), so it looks once the kill has happened.
  watcher.onUpdate = [&](Probe&) {
    // Later in the same pass the dead one is still registered (and alive).
    for (GameObject* o : level->getObjects(0, 0, 9, 9, -1)) stillListed |= (o == &dying);
  };
  services->objects->updateObjects();
  EXPECT_TRUE(stillListed);
  EXPECT_EQ(log, (CallLog{"update dying", "update target", "update watcher", "release dying"}));
  EXPECT_EQ(registrations(&target), 1);
  EXPECT_EQ(tile(1, 1), std::vector<GameObject*>{&target});
}

TEST_F(RegistryTest, ActiveObjectCollidesFirstThenEachTouchingObject) {
  load(blankLevel(10, 10));
  // The spark is in column 3, row 3. "first" is in column 2, row 3 and "second" in column 3, row
  // 2, so a search going row by row would find "second" first; the expected log fixes the order as
  // column by column.
  Map::spawn<Probe>("spark", 100.0f, 100.0f, Type::PARTICLE, GameObject::COLLIDES, &log);
  Map::spawn<Block>("first", 80.0f, 100.0f, GameObject::COLLIDABLE, "", &log);    // column 2
  Map::spawn<Block>("second", 120.0f, 90.0f, GameObject::COLLIDABLE, "", &log);  // column 3
  Map::spawn<Block>("away", 200.0f, 200.0f, GameObject::COLLIDABLE, "", &log);
  services->objects->updateObjects();
  EXPECT_EQ(log, (CallLog{"update spark", "collide spark first", "collide first spark", "collide spark second",
                          "collide second spark"}));
}

TEST_F(RegistryTest, KilledDuringACollisionStopsItsOtherCollisions) {
  load(blankLevel(10, 10));
  auto& spark = Map::spawn<Probe>("spark", 100.0f, 100.0f, Type::PARTICLE, GameObject::COLLIDES, &log);
  Map::spawn<Block>("first", 80.0f, 100.0f, GameObject::COLLIDABLE, "", &log);
  Map::spawn<Block>("second", 120.0f, 90.0f, GameObject::COLLIDABLE, "", &log);
  spark.onCollide = [](Probe& self, GameObject&) { self.kill(); };
  services->objects->updateObjects();
  // The pair under way is completed, so "first" still gets its call after the spark has died. Only
  // the following pair is dropped.
  EXPECT_EQ(log, (CallLog{"update spark", "collide spark first", "collide first spark", "release spark"}));
}

TEST_F(RegistryTest, TouchedObjectKilledInItsCollideIsRemoved) {
  load(blankLevel(10, 10));
  // All three share tile (3, 3), so they are updated in the order they were spawned. The spark
  // lacks COLLIDABLE, so the hero does not find it; their one meeting comes from the spark's own
  // turn.
  auto& hero = Map::spawn<Probe>("hero", 100.0f, 100.0f, Type::HERO, GameObject::COLLIDES | GameObject::COLLIDABLE,
                                 &log);
  auto& pickup = Map::spawn<Probe>("pickup", 110.0f, 110.0f, Type::POWERUP, GameObject::COLLIDABLE, &log);
  pickup.onCollide = [](Probe& self, GameObject&) { self.kill(); };
  auto& spark = Map::spawn<Probe>("spark", 110.0f, 110.0f, Type::PARTICLE, GameObject::COLLIDES, &log);
  (void)hero, (void)spark;
  services->objects->updateObjects();
  // The spark comes later in the pass and no longer finds the taken pickup,
  // but still meets the hero.
  EXPECT_EQ(log, (CallLog{"update hero", "collide hero pickup", "collide pickup hero", "update spark",
                          "collide spark hero", "collide hero spark", "release pickup"}));
}

TEST_F(RegistryTest, ObjectsMadeDuringThePassWaitForTheNextOne) {
  load(blankLevel(10, 10));
  auto& maker = Map::spawn<Probe>("maker", 0.0f, 0.0f, Type::ENEMY, 0, &log);
  Probe* made = nullptr;
  maker.onUpdate = [&](Probe& self) {
    // The new probe lands two columns to the right, in a tile after the maker's. A pass that
    // walked the live tile lists would reach it at once, so the zero count below shows that it
    // does not.
    if (made == nullptr) made = &Map::spawn<Probe>("made", self.x + 64.0f, self.y, Type::PARTICLE, 0, &log);
  };
  services->objects->updateObjects();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->updates, 0);
  services->objects->updateObjects();
  EXPECT_EQ(made->updates, 1);
  EXPECT_EQ(log, (CallLog{"update maker", "update maker", "update made"}));
}

// The pass finds its objects only through the current map: with none, an
// object made meanwhile (filed nowhere) is left alone and nothing is said.
TEST_F(RegistryTest, WithoutAMapThePassTouchesNothing) {
  Probe loose("loose", 32.0f, 32.0f, Type::ENEMY, GameObject::COLLIDES | GameObject::COLLIDABLE, &log);
  const std::string said = captureStdout([&] { services->objects->updateObjects(); });
  EXPECT_EQ(loose.updates, 0);
  EXPECT_EQ(said, "");
  // With a level the same pass updates what the level holds, and only that.
  load(blankLevel(4, 4));
  auto& filed = Map::spawn<Probe>("filed", 32.0f, 32.0f, Type::ENEMY, GameObject::COLLIDES, &log);
  services->objects->updateObjects();
  EXPECT_EQ(filed.updates, 1);
  EXPECT_EQ(loose.updates, 0);
  // The level gone, the pass is back to doing nothing.
  level.reset();
  log.clear();
  services->objects->updateObjects();
  EXPECT_EQ(loose.updates, 0);
  EXPECT_EQ(log, CallLog{});
}

}  // namespace

namespace {

// Whatever gains KILLED is swept at the end of the pass, whoever killed it.
TEST_F(RegistryTest, AnObjectKilledByAnothersUpdateIsGoneAfterThePassAndNotDrawn) {
  load(blankLevel(10, 10));
  writeImage(data, "b.png", 16, 16, 255, 255, 255);
  auto& a = Map::spawn<Probe>("a", 32.0f, 32.0f, Type::ENEMY, 0, &log);
  auto& b = Map::spawn<Probe>("b", 96.0f, 96.0f, Type::ENEMY, GameObject::COLLIDABLE, &log, "b.png");
  ASSERT_NE(b.texture, nullptr);
  // With the view at the origin, b's 16 by 16 white image covers pixels 96 to 111 on both axes, so
  // pixel (100, 100) is lit only if b was drawn. The surface is cleared first so that an earlier
  // drawing cannot count. The pitch is in bytes, and dividing it by 4 gives the step in 32-bit
  // pixels.
  auto drawn = [&] {
    SDL_FillRect(services->screen->surface, nullptr, 0);
    services->view->draw();
    const SDL_Surface* s = services->screen->surface;
    return static_cast<const Uint32*>(s->pixels)[100 * s->pitch / 4 + 100] != 0;
  };
  ASSERT_TRUE(drawn()) << "b is drawn while it lives";
  bool drawnWhileKilled = true;
  // A pass that draws in between: killed but not yet swept, b is not shown.
  a.onUpdate = [&](Probe&) {
    // The counter is raised before the hook runs, so it reads 1 in the first pass. Later passes
    // must return here because b has been released by then and the reference is dead.
    if (a.updates != 1) return;
    b.kill();
    drawnWhileKilled = drawn();
  };
  services->objects->updateObjects();
  EXPECT_FALSE(drawnWhileKilled);
  EXPECT_EQ(registrations(&b), 0);
  EXPECT_EQ(tile(3, 3), std::vector<GameObject*>{});
  EXPECT_EQ(log, (CallLog{"update a", "release b"}));  // b was updated no more
  // Nothing of it is left for later passes.
  services->objects->updateObjects();
  services->objects->updateObjects();
  EXPECT_EQ(log, (CallLog{"update a", "release b", "update a", "update a"}));
}

TEST_F(RegistryTest, AnObjectKilledOutsideThePassIsSweptByTheNextPass) {
  load(blankLevel(10, 10));
  auto& p = Map::spawn<Probe>("p", 32.0f, 32.0f, Type::POWERUP, GameObject::COLLIDABLE, &log);
  p.kill();
  EXPECT_EQ(registrations(&p), 1);                      // waits for the pass
  EXPECT_TRUE(level->getCollisions(p).empty());
  // The hero is put exactly on p and has COLLIDES, so only p's killed state keeps the two apart.
  auto& hero = Map::spawn<Probe>("hero", 32.0f, 32.0f, Type::HERO, GameObject::COLLIDES, &log);
  EXPECT_TRUE(level->getCollisions(hero).empty()) << "a killed object is never an overlap";
  services->objects->updateObjects();
  EXPECT_EQ(log, (CallLog{"update hero", "release p"}));
}

TEST_F(RegistryTest, KilledThenRemovedByHandBeforeThePassIsSweptOnce) {
  load(blankLevel(10, 10));
  auto& p = Map::spawn<Probe>("p", 32.0f, 32.0f, Type::ENEMY, 0, &log);
  p.kill();
  // Releasing by hand has to take p off the list of killed objects too, or the next pass would
  // reach for an object that is gone.
  level->removeObject(p);
  level->releaseRemoved();
  EXPECT_EQ(log, (CallLog{"release p"}));
  services->objects->updateObjects();  // the queue no longer holds it
  EXPECT_EQ(log, (CallLog{"release p"}));
}

// A constructor that throws after the base has filed the object leaves no
// tile entry behind.
struct Throwing : Probe {
  // The Probe base is complete when the body throws, so C++ runs its destructor but not one of
  // Throwing itself. Taking the object out of its tile therefore has to happen in the base
  // classes.
  Throwing(float x, float y, CallLog* log) : Probe("throwing", x, y, Type::ENEMY, GameObject::COLLIDABLE | GameObject::SOLID, log) {
    throw std::runtime_error("no");
  }
};

TEST_F(RegistryTest, AConstructorThatThrowsLeavesNoTileEntry) {
  load(blankLevel(10, 10));
  auto& before = Map::spawn<Probe>("before", 40.0f, 40.0f, Type::ENEMY, GameObject::COLLIDABLE, &log);
  EXPECT_THROW(Map::spawn<Throwing>(40.0f, 40.0f, &log), std::runtime_error);
  EXPECT_EQ(tile(1, 1), std::vector<GameObject*>{&before});
  EXPECT_EQ(level->tiles[1][1].count, 1);
  // The queries and the pass never meet it.
  auto& mover = Map::spawn<Probe>("mover", 40.0f, 40.0f, Type::HERO, GameObject::COLLIDES, &log);
  EXPECT_EQ(level->getCollisions(mover), std::vector<GameObject*>{&before});
  // The box spans y 10 to 20 and moves down by 40. A SOLID object left at y = 40 would cut dy to
  // 20; "before" is not SOLID and does not stop it.
  float dx = 0.0f, dy = 40.0f;
  level->clipMove(40.0f, 10.0f, 50.0f, 20.0f, dx, dy, GameObject::SOLID);
  EXPECT_EQ(dy, 40.0f) << "no obstacle left behind";
  log.clear();
  services->objects->updateObjects();
  EXPECT_EQ(log, (CallLog{"update before", "update mover", "collide mover before", "collide before mover"}));
}

// The indexes follow every flags change and keep the tile list's order, so
// the overlap query answers as a walk of the list would.
TEST_F(RegistryTest, OverlapsFollowFlagChangesInTheTileListsOrder) {
  load(blankLevel(10, 10));
  auto& mover = Map::spawn<Probe>("mover", 40.0f, 40.0f, Type::HERO, GameObject::COLLIDES, &log);
  auto& a = Map::spawn<Probe>("a", 41.0f, 41.0f, Type::ENEMY, 0, &log);
  auto& b = Map::spawn<Probe>("b", 42.0f, 42.0f, Type::ENEMY, GameObject::COLLIDABLE, &log);
  auto& c = Map::spawn<Probe>("c", 43.0f, 43.0f, Type::ENEMY, GameObject::COLLIDABLE, &log);
  using V = std::vector<GameObject*>;
  EXPECT_EQ(level->getCollisions(mover), (V{&b, &c}));
  a.flags |= GameObject::COLLIDABLE;  // gained in the middle of the tile
  EXPECT_EQ(level->getCollisions(mover), (V{&a, &b, &c}));
  // Plain assignment replaces the whole set of flags, so COLLIDABLE goes without being named. The
  // steps use |=, =, ^= and &= in turn, since each has to update the indexes.
  b.flags = GameObject::UPDATED;  // lost
  EXPECT_EQ(level->getCollisions(mover), (V{&a, &c}));
  b.flags ^= GameObject::COLLIDABLE;  // back, still between a and c
  EXPECT_EQ(level->getCollisions(mover), (V{&a, &b, &c}));
  c.moveTo(200.0f, 200.0f);  // leaves the tile, then comes back last
  c.moveTo(44.0f, 44.0f);
  // At x = 70 it is in column 2 (70 / 32) yet still overlaps the mover. Column 1 is searched
  // first, so a now comes after b and c.
  a.moveTo(70.0f, 40.0f);   // the next column
  EXPECT_EQ(level->getCollisions(mover), (V{&b, &c, &a}));
  // The obstacle search likewise, for both obstacle bits.
  a.flags |= GameObject::ENEMY_SOLID;
  // The box's right side is at 30 and would reach 75; a's left side at 70 leaves 70 - 30 = 40.
  float dx = 45.0f, dy = 0.0f;
  level->clipMove(20.0f, 40.0f, 30.0f, 50.0f, dx, dy, GameObject::ENEMY_SOLID);
  EXPECT_FLOAT_EQ(dx, 40.0f) << "stops at a's left side, x=70";
  a.flags &= ~GameObject::ENEMY_SOLID;
  // clipMove shortened dx in place, so it is set again before the second search.
  dx = 45.0f;
  level->clipMove(20.0f, 40.0f, 30.0f, 50.0f, dx, dy, GameObject::ENEMY_SOLID);
  EXPECT_FLOAT_EQ(dx, 45.0f);
}

}  // namespace

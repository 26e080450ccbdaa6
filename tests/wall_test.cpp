// Walls through the real map and registry pass: what a wall is, that every
// kind of mover stops at it, and that nothing updates or touches it.
#include "gameobjects/wall.h"
#include "worldtest.h"

namespace {

using Type = GameObject::Type;
using WallTest = WorldTest;

TEST_F(WallTest, StopsMoversAndIsNeverUpdatedOrTouched) {
  load("=   \n    \n");
  Wall& wall = *static_cast<Wall*>(tile(0, 0).at(0));
  EXPECT_EQ(wall.type, Type::WALL);
  EXPECT_EQ(wall.flags, GameObject::SOLID | GameObject::ENEMY_SOLID);
  EXPECT_EQ(wall.drawPriority, GameObject::DrawPriority::LOWEST);
  EXPECT_EQ(wall.box.right, 32.0f);
  EXPECT_STREQ(wall.className(), "gameobjects.wall.Wall");

  // Every kind of mover stops at it, and none is told of an overlap.
  struct Mover {
    const char* name;
    int32_t mask;
  };
  for (Mover m : {Mover{"hero", GameObject::SOLID}, Mover{"enemy", GameObject::ENEMY_SOLID},
                  Mover{"spark", GameObject::SOLID}}) {
    SCOPED_TRACE(m.name);
    auto& mover = Map::spawn<Probe>(m.name, 40.0f, 0.0f, Type::PARTICLE, GameObject::COLLIDES, &log);
    mover.vx = -200.0f;
    int touched = 0;
    mover.onCollide = [&](Probe&, GameObject& other) { touched += &other == &wall; };
    mover.onUpdate = [mask = m.mask](Probe& self) {
      bool hx, hy;
      self.moveAndCollide(hx, hy, mask);
    };
    services->time->frameTime = 0.05f;
    for (int i = 0; i < 5; ++i) services->objects->updateObjects();
    EXPECT_NEAR(mover.x, 32.001f, 1e-4f);
    EXPECT_EQ(touched, 0);
    level->removeObject(mover);
    level->releaseRemoved();
  }
  EXPECT_EQ(wall.x, 0.0f);
  EXPECT_EQ(wall.y, 0.0f);
}

}  // namespace

/*
 * Checks how an input action turns one held reading per update into its down and released states,
 * and what key, button and axis actions count as held. Key actions read the key state fetched by
 * the current InputManager, so the tests update the manager first and the actions after it. Button
 * and axis actions keep an SDL joystick handle, and a null handle reads as no input. The manager
 * instance and SDL's joystick subsystem are process-wide, so some tests assert or set them before
 * they start.
 */
#include "inputactions.h"

#include "inputmanager.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Released marks the change from held to not held, so it lasts for one setHeld call. In the first
// case it is true at step 3 and false at step 4, although held is false at both.
TEST(InputAction, SetHeldSequences) {
  struct Step {
    bool held;
    bool down;
    bool released;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"held three updates, then let go",
       {{true, true, false}, {true, true, false}, {true, true, false}, {false, false, true},
        {false, false, false}, {false, false, false}}},
      {"let go and pressed again at once",
       {{true, true, false}, {false, false, true}, {true, true, false}, {true, true, false},
        {false, false, true}}},
      {"never touched", {{false, false, false}, {false, false, false}, {false, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputAction action;
    EXPECT_FALSE(action.isDown());
    EXPECT_FALSE(action.isReleased());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      action.setHeld(c.steps[i].held);
      EXPECT_EQ(action.isDown(), c.steps[i].down);
      EXPECT_EQ(action.isReleased(), c.steps[i].released);
    }
  }
}

TEST(InputAction, AxisRule) {
  struct Case {
    int32_t position, dir, threshold;
    bool held;
  };
  // The comparison is strict and mirrored: at threshold 8000, dir 1 needs a position above 8000
  // and dir -1 one below -8000. Just the sign of dir counts, so 5 acts as 1 and -7 as -1.
  // INT32_MIN is tried because its negation does not fit an int32_t.
  const Case cases[] = {
      {0, 1, 8000, false},       {8000, 1, 8000, false},      {8001, 1, 8000, true},
      {32767, 1, 8000, true},    {-32768, 1, 8000, false},    {-8000, -1, 8000, false},
      {-8001, -1, 8000, true},   {-32768, -1, 8000, true},    {32767, -1, 8000, false},
      {32767, 0, 8000, false},   {-32768, 0, 0, false},       {1, 1, 0, true},
      {0, 1, 0, false},          {0, -1, 0, false},           {-1, -1, 0, true},
      {0, 5, 100, false},        {101, 5, 100, true},         {-101, -7, 100, true},
      {32767, 1, 40000, false},  {-32768, -1, 40000, false},
      // A negative threshold (a missing one reads -1) counts as 0: rest is never held.
      {0, 1, -1, false},         {0, -1, -1, false},          {1, 1, -1, true},
      {-1, -1, -1, true},        {0, -1, INT32_MIN, false},   {32767, 1, INT32_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " dir " << c.dir << " threshold "
                                    << c.threshold);
    EXPECT_EQ(AxisInputAction::heldAt(c.position, c.dir, c.threshold), c.held);
  }
}

// An input manager whose key-state table the test writes.
class KeyTable : public testing::Test {
 protected:
  void SetUp() override {
    // The span views the fixture's array, so a later press() shows without setting the source
    // again.
    manager.setKeySource([this] { return std::span<const Uint8>(table); });
  }
  void press(int key, Uint8 value = 1) { table[key] = value; }
  InputManager manager{"unused.txt"};
  std::array<Uint8, SDLK_LAST> table{};
};

TEST_F(KeyTable, KeyActionReadsItsEntryOfTheTable) {
  KeyInputAction up(SDLK_UP), alsoUp(SDLK_UP), space(SDLK_SPACE);
  auto frame = [&] {
    manager.update();
    up.update();
    alsoUp.update();
    space.update();
  };
  frame();
  EXPECT_FALSE(up.isDown());
  press(SDLK_UP);
  frame();
  EXPECT_TRUE(up.isDown());
  EXPECT_TRUE(alsoUp.isDown());  // two actions on one key both see it
  EXPECT_FALSE(space.isDown());
  press(SDLK_UP, 0);
  frame();
  EXPECT_TRUE(up.isReleased());
  EXPECT_TRUE(alsoUp.isReleased());
  press(SDLK_SPACE, 2);  // only 1 means pressed
  frame();
  EXPECT_FALSE(space.isDown());
}

TEST_F(KeyTable, KeyCodesOutsideTheTableReadNotHeld) {
  // With all entries at 1, a code clamped or wrapped into the table would read as held.
  table.fill(1);
  for (int32_t code : {-1, INT32_MIN, static_cast<int32_t>(SDLK_LAST), static_cast<int32_t>(SDLK_LAST) + 1,
                       INT32_MAX}) {
    SCOPED_TRACE(code);
    KeyInputAction action(code);
    manager.update();
    action.update();
    EXPECT_FALSE(action.isDown());
  }
  KeyInputAction last(SDLK_LAST - 1);
  manager.update();
  last.update();
  EXPECT_TRUE(last.isDown());

  // A shorter table than SDL's: the bound is the table's own size.
  std::array<Uint8, 4> small{1, 1, 1, 1};
  manager.setKeySource([&] { return std::span<const Uint8>(small); });
  // Index 3 is the last of the four entries and 4 the first past them.
  KeyInputAction inside(3), outside(4);
  manager.update();
  inside.update();
  outside.update();
  EXPECT_TRUE(inside.isDown());
  EXPECT_FALSE(outside.isDown());
}

TEST(InputAction, KeyActionWithoutAManagerReadsNotHeld) {
  // Earlier fixtures set the instance, so this relies on their managers clearing it when
  // destroyed.
  ASSERT_EQ(InputManager::instance, nullptr);
  KeyInputAction action(SDLK_UP);
  action.update();
  EXPECT_FALSE(action.isDown());
}

TEST(InputAction, JoystickIndexNamingNoDeviceReadsNoInput) {
  InputManager manager("unused.txt");  // starts the joystick subsystem
  // Device indexes run from 0 to the count minus 1, so the count itself is the first that names
  // nothing. With two devices the loop tries -1, 2 and 9.
  const int32_t none = SDL_NumJoysticks();
  for (int32_t index : {-1, none, none + 7}) {
    SCOPED_TRACE(index);
    ButtonInputAction button(index, 0);
    AxisInputAction negative(index, 0, -1, -1);  // would be held at any position below 1
    AxisInputAction positive(index, 1, 1, -1);
    EXPECT_EQ(button.handle, nullptr);
    EXPECT_EQ(negative.handle, nullptr);
    for (int i = 0; i < 3; ++i) {
      button.update();
      negative.update();
      positive.update();
      EXPECT_FALSE(button.isDown());
      EXPECT_FALSE(negative.isDown());
      EXPECT_FALSE(positive.isDown());
      EXPECT_FALSE(button.isReleased());
    }
  }
}

TEST(InputAction, JoystickBindingsWithoutTheSubsystemReadNoInput) {
  // An earlier manager may have left the subsystem running. No manager is made here, because its
  // constructor would start it again.
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  ButtonInputAction button(0, 0);
  AxisInputAction axis(0, 0, 1, 0);
  button.update();
  axis.update();
  EXPECT_EQ(button.handle, nullptr);
  EXPECT_FALSE(button.isDown());
  EXPECT_FALSE(axis.isDown());
}

}  // namespace

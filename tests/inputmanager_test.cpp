/*
 * Takes an InputManager through its whole life: construction, registering names with ids, binding
 * them by hand or from a file, updating and querying. Registration makes an empty slot per id, and
 * binding fills the slot with a key, button or axis action. An update fetches the key table,
 * updates the bound actions and then drains SDL's event queue, raising an error at a quit event.
 * Queries by id read the state left by the last update. The newest manager is the global instance,
 * and the event queue outlives a test, so the fixture empties it before each one.
 */
#include "inputmanager.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The game's actions, in the order it registers them.
const std::pair<const char*, int32_t> kGameActions[] = {
    {"up", 0},    {"down", 1},  {"left", 2},  {"right", 3},     {"crouch", 4},     {"escape", 6},
    {"fire", 5},  {"enter", 7}, {"pause", 8}, {"volume_up", 9}, {"volume_down", 10}};

// The id picks the slot, not the order of registration. Escape (6) comes right after ids 0 to 4,
// so the slots have to grow past the gap that fire (5) fills next.
void registerGameActions(InputManager& m) {
  for (const auto& [name, id] : kGameActions) m.registerAction(id, name);
}

// Key codes are 100 plus the id, so escape gets 106 and fire 105. Distinct codes expose a binding
// that lands in the wrong slot.
std::string keyBindings() {
  std::string text = "input {\n";
  for (const auto& [name, id] : kGameActions)
    text += std::string("  ") + name + " { method = KEY keycode = " + std::to_string(100 + id) + " }\n";
  return text + "}\n";
}

// A manager on SDL's dummy video driver (so the event queue works) with a
// scripted key-state table.
class Manager : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL picks its video driver during SDL_Init, so the variable must be set before that call.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void SetUp() override {
    manager.setKeySource([this] { return std::span<const Uint8>(table); });
    SDL_Event e;
    // Events left by an earlier test would be seen by this one, and a leftover SDL_QUIT would make
    // its first update throw.
    while (SDL_PollEvent(&e)) {
    }
  }
  void push(Uint8 type) {
    SDL_Event e{};
    e.type = type;
    // SDL_PushEvent returns 0 on success, so a full queue fails here and not in a later, more
    // puzzling check.
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }
  // The file need not exist: the constructor does not read it, and no test calls loadBindings on
  // this manager.
  InputManager manager{"unused.txt"};
  std::array<Uint8, SDLK_LAST> table{};
};

TEST_F(Manager, IsTheInstanceUntilDropped) {
  EXPECT_EQ(InputManager::instance, &manager);
  {
    InputManager other("b.txt");
    EXPECT_EQ(InputManager::instance, &other);
  }
  // Dropping the newer manager leaves null. The fixture's manager is still alive but does not
  // become the instance again.
  EXPECT_EQ(InputManager::instance, nullptr);
}

TEST_F(Manager, RegistersTheElevenActions) {
  registerGameActions(manager);
  EXPECT_EQ(manager.actions.size(), 11u);
  std::vector<std::string> names = manager.getActionNames();
  // Both lists are sorted before they are compared, so the test does not depend on the order in
  // which getActionNames returns them.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  for (const auto& [name, id] : kGameActions) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(manager.ids.at("escape"), 6);
  EXPECT_EQ(manager.ids.at("fire"), 5);
  for (const auto& action : manager.actions) EXPECT_EQ(action, nullptr);
}

TEST_F(Manager, RegisteringANameTwiceKeepsTheSecondId) {
  manager.registerAction(0, "a");
  manager.registerAction(1, "b");
  // The name b moves from id 1 to id 0, which it now shares with a. Slot 1 stays although no name
  // points to it, so there are still two slots.
  manager.registerAction(0, "b");
  EXPECT_EQ(manager.ids.size(), 2u);
  EXPECT_EQ(manager.ids.at("b"), 0);
  EXPECT_EQ(manager.actions.size(), 2u);
  EXPECT_EQ(manager.getActionNames().size(), 2u);
}

TEST_F(Manager, BindActionMakesTheActionOfItsMethod) {
  registerGameActions(manager);
  // The numbers after the method are keycode, joystick, button, axis, dir and threshold. The slot
  // comes from the registered id: fire fills slot 5, left slot 2 and right slot 3.
  manager.bindAction("fire", KEY, SDLK_SPACE, 0, 0, 0, 0, 0);
  manager.bindAction("left", BUTTON, 0, 3, 2, 0, 0, 0);
  manager.bindAction("right", AXIS, 0, 1, 0, 4, -1, 9000);
  manager.bindAction("up", 7, 0, 0, 0, 0, 0, 0);  // no such method: nothing changes
  manager.bindAction("nobody", KEY, 1, 0, 0, 0, 0, 0);

  auto* key = dynamic_cast<KeyInputAction*>(manager.actions[5].get());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->keycode, SDLK_SPACE);
  auto* button = dynamic_cast<ButtonInputAction*>(manager.actions[2].get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->joystick, 3);
  EXPECT_EQ(button->button, 2);
  auto* axis = dynamic_cast<AxisInputAction*>(manager.actions[3].get());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->joystick, 1);
  EXPECT_EQ(axis->axis, 4);
  EXPECT_EQ(axis->dir, -1);
  EXPECT_EQ(axis->threshold, 9000);
  EXPECT_EQ(manager.actions[0], nullptr);
  // Binding the unregistered name nobody must not have added a slot.
  EXPECT_EQ(manager.actions.size(), 11u);

  manager.bindAction("fire", KEY, SDLK_RETURN, 0, 0, 0, 0, 0);  // a later binding replaces
  EXPECT_EQ(dynamic_cast<KeyInputAction&>(*manager.actions[5]).keycode, SDLK_RETURN);
  // An unknown method leaves the existing binding in place; it does not clear the slot.
  manager.bindAction("fire", 3, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(dynamic_cast<KeyInputAction&>(*manager.actions[5]).keycode, SDLK_RETURN);
}

TEST_F(Manager, UpdateReadsTheTableAndUpdatesBoundActionsSkippingUnbound) {
  registerGameActions(manager);
  manager.bindAction("fire", KEY, SDLK_SPACE, 0, 0, 0, 0, 0);
  manager.bindAction("pause", KEY, SDLK_p, 0, 0, 0, 0, 0);
  table[SDLK_SPACE] = 1;
  table[SDLK_p] = 1;
  manager.update();  // "up" and the others are unbound: skipped
  // Equal pointers show that the manager views the table and does not copy it.
  EXPECT_EQ(manager.getKeyState().data(), table.data());
  EXPECT_EQ(manager.getKeyState().size(), table.size());
  EXPECT_TRUE(manager.isKeyDown(SDLK_SPACE));
  EXPECT_FALSE(manager.isKeyDown(SDLK_a));
  EXPECT_TRUE(manager.isDown(5));
  EXPECT_TRUE(manager.isDown(8));
  EXPECT_FALSE(manager.isDown(0));

  // Press for some frames, let go: held, then released once, then nothing.
  struct Step {
    Uint8 space;
    bool down, released;
  };
  // Space is already down from the update above, so step 0 continues that press. Released is true
  // at step 2, where the entry goes from 1 to 0, and false at step 3 although the key is still up.
  const Step steps[] = {{1, true, false}, {1, true, false}, {0, false, true}, {0, false, false}, {1, true, false}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    table[SDLK_SPACE] = steps[i].space;
    manager.update();
    EXPECT_EQ(manager.isDown(5), steps[i].down);
    EXPECT_EQ(manager.isReleased(5), steps[i].released);
  }
}

TEST_F(Manager, QueriesNeverReadOutsideTheActions) {
  registerGameActions(manager);
  manager.bindAction("fire", KEY, SDLK_SPACE, 0, 0, 0, 0, 0);
  // With all keys pressed, a false answer below cannot come from an idle table.
  table.fill(1);
  manager.update();
  // The eleven slots have ids 0 to 10, so 11 is the first id past the end.
  for (int32_t id : {-1, INT32_MIN, 11, 12, 1000, INT32_MAX}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(manager.isDown(id));
    EXPECT_FALSE(manager.isReleased(id));
  }
  for (int32_t key : {-1, static_cast<int32_t>(SDLK_LAST), INT32_MAX}) EXPECT_FALSE(manager.isKeyDown(key));
  EXPECT_FALSE(manager.isDown(0));  // registered, unbound
  EXPECT_TRUE(manager.isDown(5));
}

TEST_F(Manager, QuitEventRaisesAtOnceAndLeavesTheRestQueued) {
  registerGameActions(manager);
  manager.bindAction("fire", KEY, SDLK_SPACE, 0, 0, 0, 0, 0);
  table[SDLK_SPACE] = 1;
  push(SDL_USEREVENT);
  push(SDL_QUIT);
  push(SDL_USEREVENT + 1);
  // The update takes the first user event and then the quit event, and throws before it reaches
  // the third.
  try {
    manager.update();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "quitting");
  }
  EXPECT_TRUE(manager.isDown(5));  // the actions were read before the queue
  SDL_Event e;
  ASSERT_EQ(SDL_PollEvent(&e), 1);
  EXPECT_EQ(e.type, SDL_USEREVENT + 1);
  EXPECT_EQ(SDL_PollEvent(&e), 0);

  // This also shows that a manager can go on updating after it has thrown.
  push(SDL_USEREVENT);
  push(SDL_KEYDOWN);
  EXPECT_NO_THROW(manager.update());  // other events are just drained
  EXPECT_EQ(SDL_PollEvent(&e), 0);
}

TEST_F(Manager, DefaultKeySourceIsSdlsTable) {
  InputManager plain("unused.txt");
  plain.update();
  int count = 0;
  // SDL returns a pointer to its own array, so comparing addresses proves that the default source
  // hands out that very table.
  const Uint8* sdl = SDL_GetKeyState(&count);
  EXPECT_EQ(plain.getKeyState().data(), sdl);
  EXPECT_EQ(plain.getKeyState().size(), static_cast<size_t>(count));
  EXPECT_GE(count, static_cast<int>(SDLK_LAST));
}

TEST_F(Manager, SwitchesKeyboardRepeatOffAndStartsTheJoystick) {
  // Repeat is switched on and the joystick subsystem stopped first, so the values checked below
  // can come just from the constructor.
  SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  const std::string printed = captureStdout([] { InputManager m("unused.txt"); });
  // Starting at -1 makes the test fail if SDL_GetKeyRepeat writes nothing.
  int delay = -1, interval = -1;
  SDL_GetKeyRepeat(&delay, &interval);
  EXPECT_EQ(delay, 0);
  EXPECT_EQ(interval, 0);
  EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  EXPECT_EQ(printed, "");
}

TEST_F(Manager, LoadBindingsBindsEveryAction) {
  TempDir dir;
  const auto path = dir.write("config.txt", keyBindings());
  InputManager m(path.string());
  // m has replaced the fixture's manager as the instance and has a key source of its own, so it
  // must be pointed at the scripted table as well.
  m.setKeySource([this] { return std::span<const Uint8>(table); });
  registerGameActions(m);
  m.loadBindings();
  for (const auto& [name, id] : kGameActions) {
    SCOPED_TRACE(name);
    auto* key = dynamic_cast<KeyInputAction*>(m.actions.at(id).get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->keycode, 100 + id);
  }
  table[100 + 6] = 1;
  m.update();
  EXPECT_TRUE(m.isDown(6));
  EXPECT_FALSE(m.isDown(5));
}

TEST_F(Manager, LoadBindingsFailures) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    std::string error;
    std::string printed;
  };
  const std::string path = (dir.path() / "config.txt").string();
  const Case cases[] = {
      {"syntax error", "input {\n}\n\n}\n", "Error while laoding \"" + path + "\"",
       "\nParse error :Unexpected }, line 4\n"},
      {"an action without a binding", "input { up { method = KEY keycode = 1 } }",
       "Error while laoding \"" + path + "\"", ""},
      {"a key code that is no integer",
       "input { down { method = KEY keycode = 2 } up { method = KEY keycode = 1-1 } }",
       "Not a 32-bit integer at \"input.up.keycode\": \"1-1\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("config.txt", c.text);
    InputManager m(path);
    m.registerAction(0, "up");
    m.registerAction(1, "down");
    // Stays empty if nothing is thrown, which then fails the comparison with the expected text.
    std::string error;
    const std::string printed = captureStdout([&] {
      // Caught inside the lambda, so captureStdout returns normally and the error and the printed
      // text can both be compared.
      try {
        m.loadBindings();
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(m.actions[0], nullptr);  // nothing bound
  }

  // A missing file: the read failure itself, unchanged.
  const std::string missing = (dir.path() / "none.txt").string();
  InputManager m(missing);
  m.registerAction(0, "up");
  try {
    m.loadBindings();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read \"" + missing + "\": No such file or directory");
  }
}

}  // namespace

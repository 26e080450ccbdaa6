/*
 * Loads small configuration texts and checks the records read from them and the bindings they
 * produce. A load takes the action names registered with the current InputManager, reads one
 * record per name from the input section, and applies the records to that manager once they are
 * all complete. Actions must therefore be registered before load() runs. A missing binding or a
 * syntax error makes it return false, while a number that does not convert or a missing file comes
 * out as an exception; both leave the action slots empty.
 */
#include "inputconfiguration.h"

#include "fixtures.h"
#include "inputactions.h"
#include "inputmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Found by gtest through the record's namespace.
void PrintTo(const SInputAction& r, std::ostream* os) {
  *os << r.name << "{m=" << r.method << " k=" << r.keycode << " j=" << r.joystick << " b=" << r.button
      << " a=" << r.axis << " d=" << r.dir << " t=" << r.threshold << "}";
}

namespace {

// The default 0 stands for a field that the method does not use. A field that is used but absent
// from the text is expected as -1.
SInputAction rec(std::string name, int32_t method, int32_t keycode = 0, int32_t joystick = 0,
                 int32_t button = 0, int32_t axis = 0, int32_t dir = 0, int32_t threshold = 0) {
  return {std::move(name), method, keycode, joystick, button, axis, dir, threshold};
}

// Loads `text` as the configuration for one action named "act".
class OneAction : public testing::Test {
 protected:
  bool load(const std::string& body) {
    const auto path = dir.write("config.txt", "input { act { " + body + " } }");
    return configuration.load(path.string());
  }
  TempDir dir;
  InputManager manager{"unused.txt"};
  InputConfiguration configuration;
  // The action gets id 0, so a successful load fills manager.actions[0].
  void SetUp() override { manager.registerAction(0, "act"); }
};

TEST_F(OneAction, MethodsAndTheirKeys) {
  struct Case {
    const char* body;
    SInputAction record;
  };
  // A used key that is absent, a bare word or a quoted string gives -1. An unknown method such as
  // mouse still makes a KEY record, with keycode 0 and the given 5 ignored. For "method = button
  // joystick = 0" the missing button is -1, but keycode stays 0 because that method does not read
  // it.
  const Case cases[] = {
      {"method = KEY keycode = 273", rec("act", KEY, 273)},
      {"method = key keycode = 13", rec("act", KEY, 13)},
      {"method = Key keycode = 13", rec("act", KEY, 13)},
      {"method = \"KEY\" keycode = 13", rec("act", KEY, 13)},
      {"method = \"bUtToN\" joystick = 1 button = 2", rec("act", BUTTON, 0, 1, 2)},
      {"method = button joystick = 0", rec("act", BUTTON, 0, 0, -1)},
      {"method = AXIS joystick = 2 axis = 1 dir = -1 threshold = 8000", rec("act", AXIS, 0, 2, 0, 1, -1, 8000)},
      {"method = axis", rec("act", AXIS, 0, -1, 0, -1, -1, -1)},
      {"method = KEY", rec("act", KEY, -1)},
      {"method = KEY keycode = up", rec("act", KEY, -1)},
      {"method = KEY keycode = \"273\"", rec("act", KEY, -1)},
      {"method = mouse keycode = 5", rec("act", KEY, 0)},
      {"method = 1 keycode = 5", rec("act", KEY, 0)},
      {"method = \"\"", rec("act", KEY, 0)},
      // Keys the method does not use are never read, so a bad number there is harmless.
      {"method = KEY keycode = 7 button = 1-2 joystick = --", rec("act", KEY, 7)},
      {"method = BUTTON joystick = 0 button = 3 keycode = 99999999999", rec("act", BUTTON, 0, 0, 3)},
      // The first of two sections or properties of one name wins.
      {"method = KEY keycode = 1 keycode = 2 method = AXIS", rec("act", KEY, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A new object per case keeps earlier records out of the size check.
    InputConfiguration fresh;
    const auto path = dir.write("config.txt", std::string("input { act { ") + c.body + " } }");
    ASSERT_TRUE(fresh.load(path.string()));
    ASSERT_EQ(fresh.records.size(), 1u);
    EXPECT_EQ(fresh.records[0], c.record);
  }
}

TEST_F(OneAction, AppliedBindingsBecomeTheManagersActions) {
  ASSERT_TRUE(load("method = AXIS joystick = 0 axis = 1 dir = 1 threshold = 100"));
  // The cast gives null for an empty slot as well as for another kind of action, so it is asserted
  // before the fields are read.
  auto* axis = dynamic_cast<AxisInputAction*>(manager.actions[0].get());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->axis, 1);
  EXPECT_EQ(axis->threshold, 100);
}

TEST_F(OneAction, FailuresAndWhatTheyPrint) {
  struct Case {
    const char* name;
    std::string text;
    std::string printed;
  };
  // The method word invalid fails the load, unlike the unknown word mouse, which is accepted as a
  // KEY record. Of these failures just the syntax error prints something; the rest are told by the
  // return value alone.
  const Case cases[] = {
      {"no method", "input { act { keycode = 1 } }", ""},
      {"method text invalid", "input { act { method = invalid keycode = 1 } }", ""},
      {"no section for the action", "input { other { method = KEY } }", ""},
      {"no input section", "act { method = KEY }", ""},
      {"syntax error", "input { act { method = } }", "\nParse error :Expecting a value following = , line 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.write("config.txt", c.text);
    InputConfiguration fresh;
    // Starts true, so the check below proves that load() returned false.
    bool ok = true;
    EXPECT_EQ(captureStdout([&] { ok = fresh.load(path.string()); }), c.printed);
    EXPECT_FALSE(ok);
    EXPECT_EQ(manager.actions[0], nullptr);
  }
}

TEST_F(OneAction, ConversionAndReadErrorsPassThrough) {
  // 2147483648 is one more than INT32_MAX. Such a number throws, whereas the word up in its place
  // reads as -1.
  EXPECT_THROW(load("method = KEY keycode = 2147483648"), std::runtime_error);
  // A lone minus sign is taken as a number too, and then fails in the conversion.
  EXPECT_THROW(load("method = AXIS joystick = 0 axis = 0 dir = - threshold = 1"), std::runtime_error);
  EXPECT_THROW(configuration.load((dir.path() / "missing.txt").string()), std::runtime_error);
  EXPECT_EQ(manager.actions[0], nullptr);
}

TEST(InputConfiguration, AnUnboundActionFailsTheLoadAndAppliesNothing) {
  TempDir dir;
  InputManager manager("unused.txt");
  for (int i = 0; i < 5; ++i) manager.registerAction(i, "a" + std::to_string(i));
  std::string text = "input {\n";
  // Leaving out a3 puts the failure between valid entries: a0 to a2 have their records by then,
  // yet no slot may be filled, which shows that applying waits for the whole set.
  for (int i = 0; i < 5; ++i)
    if (i != 3) text += "  a" + std::to_string(i) + " { method = KEY keycode = " + std::to_string(i) + " }\n";
  const auto path = dir.write("config.txt", text + "}\n");
  InputConfiguration configuration;
  EXPECT_FALSE(configuration.load(path.string()));
  EXPECT_EQ(configuration.records.size(), 3u);  // names come sorted: a0, a1, a2, then a3 fails
  for (const auto& action : manager.actions) EXPECT_EQ(action, nullptr);
}

TEST(InputConfiguration, NamesMatchInAnyCase) {
  TempDir dir;
  InputManager manager("unused.txt");
  manager.registerAction(0, "volume_up");
  const auto path = dir.write("config.txt", "INPUT { VOLUME_UP { METHOD = KEY KEYCODE = 280 } }");
  InputConfiguration configuration;
  ASSERT_TRUE(configuration.load(path.string()));
  ASSERT_EQ(configuration.records.size(), 1u);
  // The record carries the name as it was registered, not the upper-case spelling in the file.
  EXPECT_EQ(configuration.records[0], rec("volume_up", KEY, 280));
}

TEST(InputConfiguration, ApplyPassesEveryRecordInOrder) {
  InputManager manager("unused.txt");
  manager.registerAction(0, "a");
  manager.registerAction(1, "b");
  InputConfiguration configuration;
  // Both records for a go to slot 0, so keycode 1 is bound first and then replaced by 2. Repeated
  // keys within one section of a file work the other way round: there the first wins.
  configuration.records = {rec("a", KEY, 1), rec("b", BUTTON, 0, 0, 4), rec("a", KEY, 2)};
  configuration.apply();
  EXPECT_EQ(dynamic_cast<KeyInputAction&>(*manager.actions[0]).keycode, 2);  // the later record wins
  EXPECT_EQ(dynamic_cast<ButtonInputAction&>(*manager.actions[1]).button, 4);
}

// The configuration the game ships binds all eleven actions to the keys the
// pause menu's hints name.
TEST(InputConfiguration, ShippedConfigBindsAllElevenActions) {
  InputManager manager(sourceDataDir() + "/config.txt");
  const std::pair<const char*, int32_t> actions[] = {
      {"up", 0},    {"down", 1},  {"left", 2},  {"right", 3},     {"crouch", 4},     {"escape", 6},
      {"fire", 5},  {"enter", 7}, {"pause", 8}, {"volume_up", 9}, {"volume_down", 10}};
  for (const auto& [name, id] : actions) manager.registerAction(id, name);
  // A failed load makes loadBindings throw, which would end the test here. The capture also shows
  // that a good file prints nothing.
  const std::string printed = captureStdout([&] { manager.loadBindings(); });
  EXPECT_EQ(printed, "");
  const std::map<std::string, int32_t> keys = {
      {"up", SDLK_UP},        {"down", SDLK_DOWN},         {"left", SDLK_LEFT},
      {"right", SDLK_RIGHT},  {"crouch", SDLK_LCTRL},      {"fire", SDLK_SPACE},
      {"escape", SDLK_ESCAPE}, {"enter", SDLK_RETURN},     {"pause", SDLK_p},
      {"volume_up", SDLK_PAGEUP}, {"volume_down", SDLK_PAGEDOWN}};
  for (const auto& [name, id] : actions) {
    SCOPED_TRACE(name);
    // Slots are looked up by id, not by position in the list: escape stands before fire there but
    // has id 6 against 5.
    auto* key = dynamic_cast<KeyInputAction*>(manager.actions.at(id).get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->keycode, keys.at(name));
  }
}

}  // namespace

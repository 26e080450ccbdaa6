#include "game.h"

#include "fixtures.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "inputmanager.h"
#include "map.h"
#include "maplist.h"
#include "messages.h"
#include "view.h"
#include "worldtest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// The key each action is bound to in the test configuration.
constexpr std::pair<const char*, int> kBindings[] = {
    {"up", SDLK_UP},       {"down", SDLK_DOWN},     {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT}, {"crouch", SDLK_c},      {"fire", SDLK_SPACE},
    {"escape", SDLK_ESCAPE}, {"enter", SDLK_RETURN}, {"pause", SDLK_p},
    {"volume_up", SDLK_PAGEUP}, {"volume_down", SDLK_PAGEDOWN},
};

std::string configText() {
  std::string text = "; test bindings\ninput {\n";
  for (const auto& [name, key] : kBindings) {
    text += "  " + std::string(name) + " { method = KEY keycode = " + std::to_string(key) + " }\n";
  }
  return text + "}\n";
}

// Levels: a hero with walls, a hero with two enemies, no hero at all.
constexpr const char* kLevelA = "=====\n= @ =\n=====\n";
constexpr const char* kLevelB = "=======\n=@ x x=\n=======\n";
constexpr const char* kLevelEmpty = "===\n= =\n===\n";

// The six services, an input manager over a test configuration with a
// scripted key table, and a level directory of the test's own.
class GameTest : public testing::Test {
 protected:
  GameTest() {
    Messages::messages.clear();
    enemyCount = 0;
    levels.write("map1.txt", kLevelA);
    levels.write("map2.txt", kLevelB);
    levels.write("map3.txt", kLevelEmpty);
    config = levels.write("config.txt", configText()).string();
    input = std::make_unique<InputManager>(config);
    input->setKeySource([this] { return std::span<const Uint8>(keys); });
  }
  ~GameTest() override {
    game.reset();
    input.reset();
    Messages::messages.clear();
  }

  void makeGame() { game = std::make_unique<Game>(Game::NoLoop{}, levels.str()); }

  // Holds the keys for one input update, then lets go: the next update
  // reports them released. Leaves the released state for the caller.
  void releaseKeys(std::initializer_list<int> pressed) {
    for (int k : pressed) keys[k] = 1;
    input->update();
    for (int k : pressed) keys[k] = 0;
    input->update();
  }
  // The keys released, then the controller's reaction.
  void press(std::initializer_list<int> pressed) {
    releaseKeys(pressed);
    game->handleInput();
  }
  // A full pass of the main loop in which the keys are reported released.
  void passWith(std::initializer_list<int> pressed) {
    for (int k : pressed) keys[k] = 1;
    game->pass();
    for (int k : pressed) keys[k] = 0;
    game->pass();
  }

  // From the main menu to the given state, by the player's keys.
  void goTo(GameState target, int level = 0) {
    ASSERT_EQ(game->state, GameState::MAIN_MENU);
    if (target == GameState::MAIN_MENU) return;
    press({SDLK_RETURN});  // "Play"
    if (target == GameState::LEVEL_SELECT) return;
    for (int i = 0; i < level; ++i) press({SDLK_DOWN});
    press({SDLK_RETURN});
    if (target == GameState::PLAYING) return;
    press({SDLK_p});
    ASSERT_EQ(game->state, target);
  }

  size_t flips() const { return services.fakeClock.delays.size(); }

  Services services;
  TempDir levels;
  std::string config;
  std::array<Uint8, SDLK_LAST> keys{};
  std::unique_ptr<InputManager> input;
  std::unique_ptr<Game> game;
};

TEST_F(GameTest, ConstructionShowsTheMainMenuAndRegistersTheActions) {
  makeGame();
  EXPECT_EQ(Game::instance, game.get());
  EXPECT_EQ(game->state, GameState::MAIN_MENU);
  ASSERT_TRUE(game->menu);
  EXPECT_EQ(game->menu->type, MenuType::MAIN);
  EXPECT_TRUE(game->running);
  EXPECT_NE(game->background, nullptr);
  EXPECT_EQ(flips(), 12u);  // the main menu's fade
  ASSERT_EQ(input->actions.size(), 11u);
  for (const auto& [name, key] : kBindings) {
    SCOPED_TRACE(name);
    ASSERT_EQ(input->ids.count(name), 1u);
    EXPECT_NE(input->actions[static_cast<size_t>(input->ids[name])], nullptr);
  }
  EXPECT_EQ(input->ids["escape"], 6);
  EXPECT_EQ(input->ids["fire"], 5);
  EXPECT_EQ(input->ids["volume_down"], 10);
}

TEST_F(GameTest, BindingsFailureComesAfterTheFadeAndLeavesNoInstance) {
  input = std::make_unique<InputManager>(levels.str() + "/missing.txt");
  try {
    makeGame();
    FAIL() << "no error for a missing configuration";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(flips(), 12u);  // the menu came first
  EXPECT_EQ(Game::instance, nullptr);
}

TEST_F(GameTest, TransitionTable) {
  struct Row {
    const char* name;
    GameState from;
    std::vector<int> keys;  // released together in one pass
    GameState to;
    std::optional<MenuType> menu;
    bool running;
    int fades;  // menus opened on the way, each with its 12 flips
  } rows[] = {
      {"play chosen", GameState::MAIN_MENU, {SDLK_RETURN}, GameState::LEVEL_SELECT, MenuType::LEVELS, true, 1},
      {"escape at main", GameState::MAIN_MENU, {SDLK_ESCAPE}, GameState::MAIN_MENU, MenuType::MAIN, false, 0},
      {"pause at main", GameState::MAIN_MENU, {SDLK_p}, GameState::MAIN_MENU, MenuType::MAIN, true, 0},
      {"level chosen", GameState::LEVEL_SELECT, {SDLK_RETURN}, GameState::PLAYING, std::nullopt, true, 0},
      {"escape at list", GameState::LEVEL_SELECT, {SDLK_ESCAPE}, GameState::MAIN_MENU, MenuType::MAIN, true, 1},
      {"pause at list", GameState::LEVEL_SELECT, {SDLK_p}, GameState::LEVEL_SELECT, MenuType::LEVELS, true, 0},
      {"escape in play", GameState::PLAYING, {SDLK_ESCAPE}, GameState::PAUSED, MenuType::PAUSE, true, 1},
      {"pause in play", GameState::PLAYING, {SDLK_p}, GameState::PAUSED, MenuType::PAUSE, true, 1},
      // escape pauses (with the fade), then pause resumes in the same pass
      {"escape+pause in play", GameState::PLAYING, {SDLK_ESCAPE, SDLK_p}, GameState::PLAYING, std::nullopt, true, 1},
      {"pause when paused", GameState::PAUSED, {SDLK_p}, GameState::PLAYING, std::nullopt, true, 0},
      {"escape when paused", GameState::PAUSED, {SDLK_ESCAPE}, GameState::LEVEL_SELECT, MenuType::LEVELS, true, 1},
      {"enter when paused", GameState::PAUSED, {SDLK_RETURN}, GameState::PAUSED, MenuType::PAUSE, true, 0},
      // escape leaves for the list, where pause means nothing
      {"escape+pause when paused", GameState::PAUSED, {SDLK_ESCAPE, SDLK_p}, GameState::LEVEL_SELECT, MenuType::LEVELS, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game.reset();
    makeGame();
    goTo(row.from);
    for (int k : row.keys) keys[k] = 1;
    input->update();
    for (int k : row.keys) keys[k] = 0;
    input->update();
    const size_t before = flips();
    game->handleInput();
    EXPECT_EQ(game->state, row.to);
    EXPECT_EQ(game->running, row.running);
    ASSERT_EQ(game->menu != nullptr, row.menu.has_value());
    if (row.menu) {
      EXPECT_EQ(game->menu->type, *row.menu);
    }
    EXPECT_EQ(flips() - before, 12u * static_cast<size_t>(row.fades));
  }
}

TEST_F(GameTest, ExitChosenEndsTheLoopInQuit) {
  makeGame();
  press({SDLK_DOWN});
  EXPECT_EQ(game->menu->selected, 1);
  press({SDLK_RETURN});
  EXPECT_EQ(game->state, GameState::QUIT);
  EXPECT_FALSE(game->running);
  ASSERT_TRUE(game->menu);  // whatever was on show stays for the last pass
  EXPECT_EQ(game->menu->type, MenuType::MAIN);
}

TEST_F(GameTest, ChecksRunInOrderOnTheStateTheLastOneLeft) {
  makeGame();
  goTo(GameState::LEVEL_SELECT);
  // escape returns to a new main menu, down moves to "Exit" in it, enter
  // chooses it: all in one pass.
  press({SDLK_ESCAPE, SDLK_DOWN, SDLK_RETURN});
  EXPECT_EQ(game->state, GameState::QUIT);
  EXPECT_FALSE(game->running);
  EXPECT_EQ(game->menu->type, MenuType::MAIN);
  EXPECT_EQ(game->menu->selected, 1);
}

TEST_F(GameTest, VolumeWorksInEveryState) {
  const GameState states[] = {GameState::MAIN_MENU, GameState::LEVEL_SELECT, GameState::PLAYING,
                              GameState::PAUSED};
  for (GameState s : states) {
    SCOPED_TRACE(static_cast<int>(s));
    game.reset();
    makeGame();
    goTo(s);
    services.sound->volume = 42;
    press({SDLK_PAGEUP});
    EXPECT_EQ(services.sound->volume, 54);
    press({SDLK_PAGEDOWN});
    press({SDLK_PAGEDOWN});
    EXPECT_EQ(services.sound->volume, 30);
    EXPECT_EQ(game->state, s);
  }
}

TEST_F(GameTest, MenuKeysDoNothingInPlay) {
  makeGame();
  goTo(GameState::PLAYING);
  Map* map = game->level.get();
  press({SDLK_UP});
  press({SDLK_DOWN});
  press({SDLK_RETURN});
  press({SDLK_UP, SDLK_DOWN, SDLK_RETURN});
  EXPECT_EQ(game->state, GameState::PLAYING);
  EXPECT_EQ(game->menu, nullptr);
  EXPECT_EQ(game->level.get(), map);  // not reloaded
}

TEST_F(GameTest, HeldKeysDoNotTriggerUntilLetGo) {
  makeGame();
  keys[SDLK_RETURN] = 1;
  for (int i = 0; i < 3; ++i) game->pass();
  EXPECT_EQ(game->state, GameState::MAIN_MENU);
  keys[SDLK_RETURN] = 0;
  game->pass();
  EXPECT_EQ(game->state, GameState::LEVEL_SELECT);
  game->pass();  // released once only
  EXPECT_EQ(game->state, GameState::LEVEL_SELECT);
}

TEST_F(GameTest, MainMenuActivatePerLine) {
  makeGame();
  game->menu->activate();  // "Play"
  EXPECT_EQ(game->state, GameState::LEVEL_SELECT);
  EXPECT_EQ(game->menu->type, MenuType::LEVELS);
  game->setState(GameState::MAIN_MENU);
  game->menu->selected = 1;
  game->menu->activate();  // "Exit"
  EXPECT_EQ(game->state, GameState::QUIT);
  EXPECT_FALSE(game->running);
}

TEST_F(GameTest, PauseMenuActivateDoesNothingOnAnyLine) {
  makeGame();
  goTo(GameState::PAUSED);
  Menu* pause = game->menu.get();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    pause->selected = i;
    const size_t before = flips();
    pause->activate();
    EXPECT_EQ(game->state, GameState::PAUSED);
    EXPECT_EQ(game->menu.get(), pause);
    EXPECT_EQ(flips(), before);
  }
}

// A menu that changes the state from its activate and then still looks at
// itself, as a menu may until activate returns.
class ProbeMenu : public Menu {
 public:
  ProbeMenu(GameState next, bool& alive, bool& aliveAfterSetState)
      : Menu(MenuType::MAIN), next_(next), alive_(alive), aliveAfter_(aliveAfterSetState) {
    alive_ = true;
  }
  ~ProbeMenu() override { alive_ = false; }
  void activate() override {
    Game::instance->setState(next_);
    aliveAfter_ = alive_;  // reads this object's fields
  }

 private:
  GameState next_;
  bool& alive_;
  bool& aliveAfter_;
};

TEST_F(GameTest, ReplacedMenuLivesUntilItsActivateReturns) {
  const GameState nexts[] = {GameState::MAIN_MENU, GameState::LEVEL_SELECT, GameState::PAUSED,
                             GameState::PLAYING};
  for (GameState next : nexts) {
    SCOPED_TRACE(static_cast<int>(next));
    game.reset();
    makeGame();
    bool alive = false, aliveAfterSetState = false;
    game->menu = std::make_unique<ProbeMenu>(next, alive, aliveAfterSetState);
    press({SDLK_RETURN});
    EXPECT_TRUE(aliveAfterSetState);
    EXPECT_FALSE(alive);  // and released once activate has returned
    EXPECT_EQ(game->state, next);
  }
}

TEST_F(GameTest, ChoosingALevelResetsTheCountAndLoadsIt) {
  makeGame();
  goTo(GameState::LEVEL_SELECT);
  ASSERT_EQ(game->menu->lines, (std::vector<std::string>{"map1.txt", "map2.txt", "map3.txt"}));
  enemyCount = 7;  // left over from elsewhere
  press({SDLK_DOWN});
  press({SDLK_RETURN});
  EXPECT_EQ(game->state, GameState::PLAYING);
  ASSERT_TRUE(game->level);
  EXPECT_EQ(Map::instance, game->level.get());
  EXPECT_EQ(game->level->name, "map2.txt");
  EXPECT_EQ(enemyCount, 2);  // only the enemies of map2
  ASSERT_NE(Hero::instance, nullptr);
  EXPECT_EQ(Hero::instance->x, 32.0f);
}

TEST_F(GameTest, ReturningToTheListListsAfreshAndReloadsTheLevel) {
  makeGame();
  goTo(GameState::PAUSED);  // playing map1
  ASSERT_EQ(game->level->name, "map1.txt");
  EXPECT_EQ(game->level->width, 5);
  levels.write("map1.txt", "=======\n=  @  =\n=======\n");  // changed on disk
  levels.write("map0.txt", "@");                            // a new level
  press({SDLK_ESCAPE});
  ASSERT_EQ(game->state, GameState::LEVEL_SELECT);
  EXPECT_EQ(game->menu->lines,
            (std::vector<std::string>{"map0.txt", "map1.txt", "map2.txt", "map3.txt"}));
  EXPECT_EQ(MapList::instance, game->mapList.get());
  press({SDLK_DOWN});
  press({SDLK_RETURN});
  EXPECT_EQ(game->level->name, "map1.txt");
  EXPECT_EQ(game->level->width, 7);  // read again from its file
  EXPECT_EQ(Hero::instance->x, 96.0f);
}

TEST_F(GameTest, EmptyLevelListKeepsTheListOnShow) {
  TempDir empty;
  game = std::make_unique<Game>(Game::NoLoop{}, empty.str());
  press({SDLK_RETURN});
  ASSERT_EQ(game->state, GameState::LEVEL_SELECT);
  EXPECT_TRUE(game->menu->lines.empty());
  Menu* list = game->menu.get();
  passWith({SDLK_UP});
  passWith({SDLK_DOWN});
  passWith({SDLK_RETURN});
  EXPECT_EQ(game->state, GameState::LEVEL_SELECT);
  EXPECT_EQ(game->menu.get(), list);
  EXPECT_EQ(game->level, nullptr);
  passWith({SDLK_ESCAPE});  // the way out still works
  EXPECT_EQ(game->state, GameState::MAIN_MENU);
}

TEST_F(GameTest, UnplayableLevelThrowsAndLeavesNoLevelBehind) {
  levels.write("map4.txt", "=@#\n");
  makeGame();
  goTo(GameState::PLAYING);  // map1, with its hero
  std::string out =
      captureStdout([&] { EXPECT_THROW(game->startLevel("map4.txt"), LevelError); });
  EXPECT_EQ(out, "Unknown char in map: '#' (x=2, y=0).\n");
  EXPECT_EQ(game->level, nullptr);
  EXPECT_EQ(Map::instance, nullptr);
  EXPECT_EQ(Hero::instance, nullptr);
}

TEST_F(GameTest, LoopRunsUntilEscapeAtTheMainMenu) {
  // Escape held in the first pass (after the fade's 12 flips), let go in the
  // second: that pass still draws and flips, then the constructor returns.
  input->setKeySource([&] {
    keys[SDLK_ESCAPE] = flips() < 13 ? 1 : 0;
    return std::span<const Uint8>(keys);
  });
  Game loop(levels.str());
  EXPECT_EQ(flips(), 12u + 2u);
  EXPECT_FALSE(loop.running);
  EXPECT_EQ(loop.state, GameState::MAIN_MENU);
}

TEST_F(GameTest, QuittingDuringThePassLeavesTheConstructor) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 0);
  try {
    Game loop(levels.str());
    FAIL() << "the loop went on after the window was closed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "quitting");
  }
  EXPECT_EQ(flips(), 12u);  // the first pass ended in its input update
  EXPECT_EQ(Game::instance, nullptr);
}

// Pixel of the video surface as RGB.
std::array<Uint8, 3> pixel(int x, int y) {
  SDL_Surface* s = SDL_GetVideoSurface();
  SDL_LockSurface(s);
  Uint32 p = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
  SDL_UnlockSurface(s);
  std::array<Uint8, 3> c{};
  SDL_GetRGB(p, s->format, &c[0], &c[1], &c[2]);
  return c;
}
constexpr std::array<Uint8, 3> kBlack{0, 0, 0}, kRed{255, 0, 0}, kWhite{255, 255, 255};

TEST_F(GameTest, EnergyBarFrameAndFillAtFullAndPartialEnergy) {
  makeGame();
  goTo(GameState::PLAYING);
  ASSERT_NE(Hero::instance, nullptr);
  SDL_Surface* s = SDL_GetVideoSurface();
  struct Row {
    float energy;
    int redWidth;
  } rows[] = {{500.0f, 500}, {250.9f, 250}, {1.0f, 1}, {0.5f, 0}, {0.0f, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.energy);
    Hero::instance->energy = row.energy;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
    game->drawEnergyBar();
    // Black frame 504 x 12 at (70, 8).
    EXPECT_EQ(pixel(70, 8), kBlack);
    EXPECT_EQ(pixel(573, 19), kBlack);
    EXPECT_EQ(pixel(71, 10), kBlack);
    EXPECT_EQ(pixel(69, 8), kWhite);
    EXPECT_EQ(pixel(574, 8), kWhite);
    EXPECT_EQ(pixel(70, 7), kWhite);
    EXPECT_EQ(pixel(70, 20), kWhite);
    // Red fill from (72, 10), 8 high, as wide as the energy.
    if (row.redWidth > 0) {
      EXPECT_EQ(pixel(72, 10), kRed);
      EXPECT_EQ(pixel(72 + row.redWidth - 1, 17), kRed);
    }
    EXPECT_EQ(pixel(72 + row.redWidth, 10), kBlack);
    EXPECT_EQ(pixel(72, 9), kBlack);
    EXPECT_EQ(pixel(72, 18), kBlack);
  }
}

TEST_F(GameTest, LevelWithoutHeroDrawsNoBar) {
  makeGame();
  goTo(GameState::PLAYING);  // map1 has a hero
  ASSERT_NE(Hero::instance, nullptr);
  game->startLevel("map3.txt");  // none here; the old hero went with its level
  EXPECT_EQ(Hero::instance, nullptr);
  SDL_Surface* s = SDL_GetVideoSurface();
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
  game->drawEnergyBar();
  EXPECT_EQ(pixel(70, 8), kWhite);
  EXPECT_EQ(pixel(72, 10), kWhite);
  game->playFrame();  // a whole frame of play without a hero
}

TEST_F(GameTest, PlayFrameTicksAndDrawsBackgroundBarAndMessages) {
  makeGame();
  goTo(GameState::PLAYING);
  game->playFrame();  // the first frame after the menus is a long one
  game->levelComplete();
  SDL_Surface* s = SDL_GetVideoSurface();
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 255));
  const float before = services.time->getTotalTime();
  services.fakeClock.now += 20;
  game->playFrame();
  EXPECT_FLOAT_EQ(services.time->getTotalTime() - before, 0.02f);
  EXPECT_NE(pixel(10, 300), (std::array<Uint8, 3>{0, 0, 255}));  // background over it
  EXPECT_EQ(pixel(72, 10), kRed);                                   // bar over that
  // The message last, white text over everything.
  const SDL_Rect r = Messages::messages.at(0)->rect;
  int white = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) white += pixel(x, y) == kWhite;
  }
  EXPECT_GT(white, 20);
}

// The steps of a frame of play, seen from inside the registry's pass and
// after it: the clock has ticked before any object moves, the view follows
// the target to where the pass has moved it, the messages rise after the pass
// (a message added during it has aged one frame) and the picture shows the
// objects where this frame left them.
TEST_F(GameTest, FrameStepsRunInTheGamesOrder) {
  makeGame();
  goTo(GameState::PLAYING);
  levels.write("open.txt", blankLevel(60, 40));
  game->startLevel("open.txt");
  game->playFrame();  // the long first frame after the menus (clamped to 1/15 s)

  auto& probe = Map::spawn<Probe>("p", 500.0f, 300.0f, GameObject::Type::ENEMY, 0, nullptr, "wall.png");
  ASSERT_NE(probe.texture, nullptr);
  View& view = *View::instance;
  view.setTarget(&probe);
  view.x = 200.0f;
  view.y = 100.0f;
  float frameTimeSeen = -1.0f;
  float viewXSeen = -1.0f;
  probe.onUpdate = [&](Probe& self) {
    if (self.updates != 1) return;
    frameTimeSeen = ::Time::instance->getFrameTime();
    viewXSeen = view.x;
    self.moveTo(self.x + 64.0f, self.y);
    Messages::add("step");
  };
  const size_t before = Messages::messages.size();

  services.fakeClock.now += 20;
  game->playFrame();

  ASSERT_EQ(probe.updates, 1);
  EXPECT_FLOAT_EQ(frameTimeSeen, 0.02f) << "the clock ticks before the pass";
  EXPECT_EQ(viewXSeen, 200.0f) << "the view moves after the pass";
  // Six glide steps of 1 % toward the target's new position, (564, 300).
  float dx = (564.0f - 320.0f) - 200.0f;
  float dy = (300.0f - 240.0f) - 100.0f;
  for (int i = 0; i < 6; ++i) {
    dx *= 0.99f;
    dy *= 0.99f;
  }
  EXPECT_FLOAT_EQ(view.x, (564.0f - 320.0f) - dx) << "the view follows where the pass left the target";
  EXPECT_FLOAT_EQ(view.y, (300.0f - 240.0f) - dy);
  ASSERT_EQ(Messages::messages.size(), before + 1);
  EXPECT_FLOAT_EQ(Messages::messages.back()->age, 0.02f) << "the messages rise after the pass";

  // Drawn after all of that: the probe's image at its new window position.
  SDL_Surface* wall = probe.texture;
  SDL_LockSurface(wall);
  const int bpp = wall->format->BytesPerPixel;
  const Uint8* at = static_cast<Uint8*>(wall->pixels) + 16 * wall->pitch + 16 * bpp;
  Uint32 raw = 0;
  for (int i = 0; i < bpp; ++i) raw |= Uint32{at[i]} << (8 * i);  // little-endian pixel bytes
  SDL_UnlockSurface(wall);
  std::array<Uint8, 4> want{};
  SDL_GetRGBA(raw, wall->format, &want[0], &want[1], &want[2], &want[3]);
  ASSERT_EQ(want[3], 255);
  const int wx = static_cast<int>(564.0f - view.x) + 16;
  const int wy = static_cast<int>(300.0f - view.y) + 16;
  EXPECT_EQ(pixel(wx, wy), (std::array<Uint8, 3>{want[0], want[1], want[2]}));
  EXPECT_NE(pixel(wx - 64, wy), (std::array<Uint8, 3>{want[0], want[1], want[2]}))
      << "nothing left where the probe stood before the pass";
}

TEST_F(GameTest, MessagesStandStillWhilePausedAndGoOnAfter) {
  makeGame();
  goTo(GameState::PLAYING);
  game->levelComplete();
  ASSERT_EQ(Messages::messages.size(), 1u);
  const Mess& m = *Messages::messages[0];
  for (int i = 0; i < 40; ++i) {
    services.fakeClock.now += 50;
    game->pass();
  }
  passWith({SDLK_p});
  ASSERT_EQ(game->state, GameState::PAUSED);
  const float age = m.age;
  const Sint16 y = m.rect.y;
  ASSERT_GT(age, 1.9f);  // rising by now
  for (int i = 0; i < 40; ++i) {
    services.fakeClock.now += 50;
    game->pass();
  }
  EXPECT_EQ(m.age, age);
  EXPECT_EQ(m.rect.y, y);
  passWith({SDLK_p});  // the releasing pass is a frame of play
  ASSERT_EQ(game->state, GameState::PLAYING);
  // Two seconds of pause count as one frame of at most 1/15 s.
  EXPECT_NEAR(m.age, age + 1.0f / 15, 1e-4);
  EXPECT_LE(m.rect.y, y);
}

TEST_F(GameTest, MessagesSurviveAChangeOfLevel) {
  makeGame();
  goTo(GameState::PLAYING);
  game->levelComplete();
  passWith({SDLK_ESCAPE});
  passWith({SDLK_ESCAPE});  // back to the list
  ASSERT_EQ(game->state, GameState::LEVEL_SELECT);
  passWith({SDLK_DOWN});
  passWith({SDLK_RETURN});
  ASSERT_EQ(game->level->name, "map2.txt");
  ASSERT_EQ(Messages::messages.size(), 1u);
  EXPECT_GT(Messages::messages[0]->age, 0.0f);
}

TEST_F(GameTest, LevelCompleteAddsWellDone) {
  makeGame();
  std::string out = captureStdout([&] { game->levelComplete(); });
  EXPECT_EQ(out, "add message text=Well done!\n");
  EXPECT_EQ(Messages::messages.size(), 1u);
  EXPECT_EQ(game->state, GameState::MAIN_MENU);
}

TEST_F(GameTest, PausedScreenIsNotClearedBetweenPasses) {
  makeGame();
  SDL_Surface* s = SDL_GetVideoSurface();
  const auto mark = [&] { SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 255, 0)); };
  mark();
  game->pass();  // the main menu redraws its background
  EXPECT_NE(pixel(5, 470), (std::array<Uint8, 3>{0, 255, 0}));
  goTo(GameState::PAUSED);
  mark();
  game->pass();
  game->pass();
  EXPECT_EQ(pixel(5, 470), (std::array<Uint8, 3>{0, 255, 0}));
}

}  // namespace

// Game: the game controller. Owns the main loop, the state, the menu on show,
// the level list and the current level. Its constructor runs the whole game
// and returns when the player leaves it.
#pragma once

#include "map.h"
#include "maplist.h"
#include "menu.h"

#include <SDL/SDL.h>

#include <memory>
#include <string>
#include <vector>

enum class GameState { MAIN_MENU, LEVEL_SELECT, PAUSED, PLAYING, QUIT };

// Action ids; the names are the sections under `input` in data/config.txt.
enum Action : int {
  ACTION_UP = 0,
  ACTION_DOWN = 1,
  ACTION_LEFT = 2,
  ACTION_RIGHT = 3,
  ACTION_CROUCH = 4,
  ACTION_FIRE = 5,
  ACTION_ESCAPE = 6,
  ACTION_ENTER = 7,
  ACTION_PAUSE = 8,
  ACTION_VOLUME_UP = 9,
  ACTION_VOLUME_DOWN = 10,
};

// One frame of play, in two halves. The game controller runs them; so do the
// scenario tests, the level fuzzer and the benchmarks, so that everything that
// plays frames plays them in the game's order.
namespace frame {

// The input has been read already. In this order: the frame clock ticks, the
// registry's pass (update, collide, remove the killed), the view glides after
// its target (so it follows where the hero went this frame), the messages rise.
void simulate();

// Back to front: `background` whole at (0, 0) when there is one, the visible
// objects layer by layer, the hero's energy bar, the messages.
void draw(SDL_Surface* background);

// The hero's energy bar onto the video surface; nothing without a hero.
void drawEnergyBar();

}  // namespace frame

class Game {
 public:
  static Game* instance;

  // Sets up, runs the main loop, returns when the game is left. Every file
  // is read from dataDir (the levels, the background through the texture
  // manager made over the same directory).
  explicit Game(std::string dataDir);
  // Sets up (background, main menu, actions, bindings) without running the
  // loop, so tests can drive single passes.
  struct NoLoop {};
  explicit Game(NoLoop, std::string dataDir);
  virtual ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  void run();   // passes while running
  void pass();  // one pass of the main loop

  virtual void drawEnergyBar();
  virtual void handleInput();
  virtual void playFrame();  // frame::simulate, then frame::draw
  virtual void setState(GameState newState);
  virtual void levelComplete();

  // Loads "<dataDir>/<name>" as the new current map; the new map is made
  // (and current) before the previous level is released.
  void startLevel(const std::string& name);

  bool running = true;
  GameState state = GameState::MAIN_MENU;
  SDL_Surface* background = nullptr;
  std::unique_ptr<Menu> menu;  // null exactly while PLAYING
  std::unique_ptr<MapList> mapList;
  std::unique_ptr<Map> level;
  std::string dataDir;

 private:
  void setUp();
  void retireMenu();  // moves the menu on show to retiredMenus_
  // Replaced menus, kept alive until nothing on the stack can be inside one
  // of them (setState is called from within the menu's own activate).
  // Released at the start of a pass and after handleInput's enter step.
  std::vector<std::unique_ptr<Menu>> retiredMenus_;
};

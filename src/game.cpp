#include "game.h"

#include "gameobjectmanager.h"
#include "gameobjects/hero.h"
#include "inputmanager.h"
#include "messages.h"
#include "platform.h"
#include "screen.h"
#include "soundmanager.h"
#include "texturemanager.h"
#include "time.h"
#include "view.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

Game* Game::instance = nullptr;

namespace {

// Registration order; "escape" comes before "fire" but has the higher id.
constexpr std::pair<int, const char*> kActions[] = {
    {ACTION_UP, "up"},         {ACTION_DOWN, "down"},       {ACTION_LEFT, "left"},
    {ACTION_RIGHT, "right"},   {ACTION_CROUCH, "crouch"},   {ACTION_ESCAPE, "escape"},
    {ACTION_FIRE, "fire"},     {ACTION_ENTER, "enter"},     {ACTION_PAUSE, "pause"},
    {ACTION_VOLUME_UP, "volume_up"}, {ACTION_VOLUME_DOWN, "volume_down"},
};

}  // namespace

Game::Game(std::string dir) : dataDir(std::move(dir)) {
  setUp();
  try {
    run();
  } catch (...) {
    if (instance == this) instance = nullptr;
    throw;
  }
}

Game::Game(NoLoop, std::string dir) : dataDir(std::move(dir)) { setUp(); }

Game::~Game() {
  if (instance == this) instance = nullptr;
}

void Game::setUp() {
  instance = this;
  try {
    background = TextureManager::instance->getTexture("background.png");
    menu = std::make_unique<Menu>(MenuType::MAIN);  // fades the still black screen
    state = GameState::MAIN_MENU;
    for (const auto& [id, name] : kActions) InputManager::instance->registerAction(id, name);
    InputManager::instance->loadBindings();
  } catch (...) {
    // A constructor that throws runs no destructor: let go of instance here.
    if (instance == this) instance = nullptr;
    throw;
  }
}

void Game::run() {
  while (running) pass();
}

void Game::pass() {
  retiredMenus_.clear();
  // 1. Read the keys and the joysticks, drain the events ("quitting" on close).
  InputManager::instance->update();
  // 2. React to what was released.
  handleInput();
  // 3. A menu over the background (over the last picture of play while
  //    paused), or one frame of play.
  if (menu) {
    if (state != GameState::PAUSED && background) {
      SDL_BlitSurface(background, nullptr, Screen::instance->surface, nullptr);
    }
    menu->draw();
  } else {
    playFrame();
  }
  // 4. Present; at most one frame per 16 ms.
  Screen::instance->flip();
}

void Game::handleInput() {
  InputManager& input = *InputManager::instance;
  // Each check sees the state the previous ones left.
  if (input.isReleased(ACTION_ESCAPE)) {
    switch (state) {
      case GameState::MAIN_MENU: running = false; break;
      case GameState::LEVEL_SELECT: setState(GameState::MAIN_MENU); break;
      case GameState::PAUSED: setState(GameState::LEVEL_SELECT); break;
      case GameState::PLAYING: setState(GameState::PAUSED); break;
      case GameState::QUIT: break;
    }
  }
  if (input.isReleased(ACTION_PAUSE)) {
    if (state == GameState::PLAYING) {
      setState(GameState::PAUSED);
    } else if (state == GameState::PAUSED) {
      setState(GameState::PLAYING);
    }
  }
  if (input.isReleased(ACTION_VOLUME_UP)) SoundManager::instance->volumeUp();
  if (input.isReleased(ACTION_VOLUME_DOWN)) SoundManager::instance->volumeDown();
  if (input.isReleased(ACTION_UP) && menu) menu->moveSelection(-1);
  if (input.isReleased(ACTION_DOWN) && menu) menu->moveSelection(+1);
  if (input.isReleased(ACTION_ENTER) && menu) {
    menu->activate();
    retiredMenus_.clear();  // activate has returned: the menu it replaced can go
  }
}

void Game::retireMenu() {
  if (menu) retiredMenus_.push_back(std::move(menu));
}

void Game::setState(GameState newState) {
  // The new menu (and its fade) comes first; the one it replaces may be the
  // caller, so it is retired rather than dropped.
  const auto show = [this](MenuType type) {
    auto next = std::make_unique<Menu>(type);
    retireMenu();
    menu = std::move(next);
  };
  switch (newState) {
    case GameState::MAIN_MENU:
      show(MenuType::MAIN);
      break;
    case GameState::LEVEL_SELECT:
      mapList = std::make_unique<MapList>(dataDir);  // the files as they are now
      show(MenuType::LEVELS);
      break;
    case GameState::PAUSED:
      show(MenuType::PAUSE);
      break;
    case GameState::PLAYING:
      retireMenu();
      break;
    case GameState::QUIT:
      running = false;
      break;
  }
  state = newState;
}

void Game::startLevel(const std::string& name) {
  // make_unique finishes (the new map current, its hero the view's target)
  // before the assignment releases the old level.
  try {
    level = std::make_unique<Map>(name, dataDir);
  } catch (...) {
    level.reset();  // no longer current: nothing may play on with its hero
    throw;
  }
}

void Game::playFrame() {
  frame::simulate();
  frame::draw(background);
}

void Game::drawEnergyBar() { frame::drawEnergyBar(); }

namespace frame {

void simulate() {
  // 1. Measure the frame.
  Time::instance->tick();
  // 2. Update, collide and remove the objects around the view.
  GameObjectManager::instance->updateObjects();
  // 3. The camera glides after the hero, where the pass has left it.
  View::instance->update();
  // 4. The messages rise.
  Messages::update();
}

void draw(SDL_Surface* background) {
  if (background) SDL_BlitSurface(background, nullptr, Screen::instance->surface, nullptr);
  View::instance->draw();
  drawEnergyBar();
  Messages::draw();
}

void drawEnergyBar() {
  SDL_Surface* surface = SDL_GetVideoSurface();
  // A level without a hero has no bar (the last hero went with its level).
  const Hero* hero = Hero::instance;
  if (!surface || !hero) return;

  SDL_Rect outline;
  outline.x = static_cast<Sint16>(std::trunc((static_cast<float>(surface->w) - hero->maxEnergy) / 2));
  outline.y = 8;
  outline.w = static_cast<Uint16>(static_cast<int>(hero->maxEnergy) + 4);
  outline.h = 12;
  SDL_Rect fill;
  fill.x = static_cast<Sint16>(outline.x + 2);
  fill.y = 10;
  // Energy never leaves 0..maxEnergy; a negative width would wrap to a huge one.
  fill.w = static_cast<Uint16>(std::max(0, static_cast<int>(hero->energy)));
  fill.h = 8;

  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const Uint32 red = SDL_MapRGB(surface->format, 255, 0, 0);
  platform::lockSurface(surface);
  SDL_FillRect(surface, &outline, black);
  SDL_FillRect(surface, &fill, red);
  platform::unlockSurface(surface);
}

}  // namespace frame

void Game::levelComplete() { Messages::add("Well done!"); }

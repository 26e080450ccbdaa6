#include "menu.h"

#include "game.h"
#include "gameobjects/enemy1.h"
#include "geometry.h"
#include "map.h"
#include "maplist.h"
#include "screen.h"
#include "texturemanager.h"

#include <SDL/SDL.h>

namespace {

constexpr int kFirstLineY = 132;  // y of line 0; each further line 32 px lower
constexpr int kLineHeight = 32;
constexpr int kLabelX = 170;
constexpr int kHintX = 320;       // second column, after a "|"
constexpr int kSelectedShift = 32;
constexpr int kFadeSteps = 12;
constexpr Uint8 kFadeAlpha = 16;

}  // namespace

Menu::Menu(MenuType menuType) : type(menuType) {
  switch (type) {
    case MenuType::MAIN:
      lines = {"Play", "Exit"};
      break;
    case MenuType::PAUSE:
      lines = {"        ***  Paused ***", "",     "Continue |: p", "Volume Up |: page up",
               "Volume Down |: page down", "Quit |: Escape"};
      break;
    case MenuType::LEVELS:
      // The list the game controller made just before this menu.
      if (MapList::instance) lines = MapList::instance->getMaps();
      break;
  }
  darkenScreen();
}

void Menu::darkenScreen() {
  SDL_Surface* screen = Screen::instance->surface;
  TextureManager::SurfacePtr black(SDL_CreateRGBSurface(SDL_HWSURFACE, kWindowWidth, kWindowHeight, 32, 0, 0, 0, 0));
  for (int step = 0; step < kFadeSteps; ++step) {
    if (black) {
      SDL_SetAlpha(black.get(), SDL_SRCALPHA, kFadeAlpha);
      SDL_BlitSurface(black.get(), nullptr, screen, nullptr);
    }
    Screen::instance->flip();
  }
}

void Menu::draw() {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int y = kFirstLineY + kLineHeight * static_cast<int>(i);
    // Lines below the window are not seen (the list does not scroll), so
    // they are neither rendered nor drawn: a long level list costs no more.
    if (y >= kWindowHeight) break;
    const bool isSelected = static_cast<int>(i) == selected;
    if (line.empty()) continue;  // keeps its row, draws nothing
    const auto bar = line.find('|');
    if (bar == std::string::npos) {
      drawLine(line, kLabelX, y, isSelected);
    } else {
      drawLine(line.substr(0, bar), kLabelX, y, isSelected);
      drawLine(line.substr(bar + 1), kHintX, y, isSelected);
    }
  }
}

void Menu::drawLine(const std::string& text, int x, int y, bool isSelected) {
  if (isSelected) x += kSelectedShift;
  SDL_Surface* screen = Screen::instance->surface;
  // Held for the blit: an evicted text image stays valid until we let go.
  TextureManager::SharedSurface image = TextureManager::instance->getTextTexture(text);
  if (!image) return;
  // Saturated, like the messages and the view: the rows of a very long level
  // list stay below the window instead of wrapping round into it.
  SDL_Rect at{toScreenCoordinate(x), toScreenCoordinate(y), 0, 0};
  SDL_BlitSurface(image.get(), nullptr, screen, &at);
}

void Menu::activate() {
  // The call into the game controller comes last: it replaces this menu.
  switch (type) {
    case MenuType::MAIN:
      if (selected == 0) {
        Game::instance->setState(GameState::LEVEL_SELECT);
      } else if (selected == 1) {
        Game::instance->setState(GameState::QUIT);
      }
      break;
    case MenuType::LEVELS:
      // No level files: nothing to choose, the list stays on show.
      if (lines.empty() || !MapList::instance) return;
      enemyCount = 0;
      {
        const std::string name = MapList::instance->getMap(selected);
        Game::instance->startLevel(name);
      }
      Game::instance->setState(GameState::PLAYING);
      break;
    case MenuType::PAUSE:
      break;  // its lines are captions only
  }
}

void Menu::moveSelection(int delta) {
  const int count = static_cast<int>(lines.size());
  if (count == 0) return;  // an empty level list has nothing to select
  selected = ((selected + delta) % count + count) % count;
}

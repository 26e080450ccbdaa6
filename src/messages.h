// Messages: short texts ("Well done!", "Game Over!") that show a little above
// the centre of the screen during play, hang, then rise faster and faster and
// are dropped once they have left the top of the window. Class-level only;
// messages survive menus and level changes and stand still while a menu shows.
#pragma once

#include "texturemanager.h"

#include <SDL/SDL.h>

#include <memory>
#include <string>
#include <vector>

struct Mess {
  std::string text;  // as added
  TextureManager::SharedSurface surface;  // may be null (no font, failed render)
  float age = 0;
  SDL_Rect rect{};  // blit destination; SDL clips it in place
  float startY = 0;
};

class Messages {
 public:
  static void add(const std::string& text);  // prints "add message text=<text>"
  static void update();                      // age, rise, drop those gone
  static void draw();                        // blit each with its own rect

  static std::vector<std::unique_ptr<Mess>> messages;  // oldest first
};

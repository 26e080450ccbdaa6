// Menu: a vertical list of text lines, one selected, drawn over the screen.
// Three kinds: the main menu, the pause menu and the list of levels. Creating
// a menu darkens the screen in a 12-step fade.
#pragma once

#include <string>
#include <vector>

enum class MenuType { MAIN, PAUSE, LEVELS };

class Menu {
 public:
  explicit Menu(MenuType type);  // fills lines, then darkenScreen
  virtual ~Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  virtual void darkenScreen();
  virtual void draw();
  virtual void drawLine(const std::string& text, int x, int y, bool selected);
  virtual void activate();
  virtual void moveSelection(int delta);

  std::vector<std::string> lines;
  int selected = 0;
  MenuType type;
};

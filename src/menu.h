// Menu: a vertical list of text lines, one selected, drawn over the screen.
// Three kinds: the main menu, the pause menu and the list of levels. Creating
// a menu darkens the screen in a 12-step fade.
//
// `activate` may replace the running menu: its last step calls the game
// controller's setState, which makes the next menu (or none) in this one's
// place while this one's activate is still on the stack. So activate touches
// nothing of its own after that call, and the controller keeps the replaced
// menu alive until activate has returned.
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
  virtual void activate();  // carries out the selected line; may replace this menu (see above)
  virtual void moveSelection(int delta);

  std::vector<std::string> lines;
  int selected = 0;
  MenuType type;
};

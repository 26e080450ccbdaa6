/*
 * Checks which lines a menu holds, how its selection moves and what it draws, for the main, pause
 * and level menus. Two views are combined: RecordingMenu notes the calls that draw makes to
 * drawLine, while litPixels and redAt read what reached the screen surface. The fixture's services
 * own that surface and the fake clock, so they have to exist before a menu is built. Recorded
 * positions carry no selection shift, because drawLine adds it itself.
 */
#include "menu.h"

#include "fixtures.h"
#include "map.h"
#include "maplist.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One drawLine call with the arguments as passed. Equality lets whole vectors of calls be compared
// in order, and the stream operator below makes a mismatch readable in the test output.
struct Call {
  std::string text;
  int x, y;
  bool selected;
  bool operator==(const Call& o) const {
    return std::tie(text, x, y, selected) == std::tie(o.text, o.x, o.y, o.selected);
  }
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "(\"" << c.text << "\", " << c.x << ", " << c.y << ", " << c.selected << ")";
}

// Records what draw asks drawLine to draw, and draws it as usual.
class RecordingMenu : public Menu {
 public:
  using Menu::Menu;
  // Reached through virtual dispatch from draw. While the Menu base is still being constructed
  // this override is not active, so nothing drawn there would be recorded.
  void drawLine(const std::string& text, int x, int y, bool selected) override {
    calls.push_back({text, x, y, selected});
    Menu::drawLine(text, x, y, selected);
  }
  // Clearing first makes the result cover exactly one draw, however often the menu was drawn
  // before.
  std::vector<Call> drawn() {
    calls.clear();
    draw();
    return calls;
  }
  std::vector<Call> calls;
};

// The bounding box of the pixels that are not black.
struct Box {
  // The start values describe an empty box: with no lit pixel right stays -1 and left 10000, so
  // right >= left tells whether anything was drawn.
  int left = 10000, top = 10000, right = -1, bottom = -1;
};
Box litPixels(SDL_Surface* s) {
  Box b;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // Rows are stepped by pitch, in bytes, since a surface row may be longer than its pixels. The
    // pixels are read as 32-bit values.
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      // The mask ignores the top byte, so a black pixel counts as unlit whatever that byte holds.
      if ((row[x] & 0x00ffffffu) == 0) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  }
  SDL_UnlockSurface(s);
  return b;
}

Uint8 redAt(SDL_Surface* s, int x, int y) {
  SDL_LockSurface(s);
  Uint32 p = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
  SDL_UnlockSurface(s);
  Uint8 r, g, b;
  SDL_GetRGB(p, s->format, &r, &g, &b);
  return r;
}

class MenuTest : public testing::Test {
 protected:
  void clear() { SDL_FillRect(services.screen->surface, nullptr, 0); }
  Services services;
};

TEST_F(MenuTest, MainMenuLinesAndPositions) {
  RecordingMenu menu(MenuType::MAIN);
  EXPECT_EQ(menu.lines, (std::vector<std::string>{"Play", "Exit"}));
  EXPECT_EQ(menu.selected, 0);
  EXPECT_EQ(menu.drawn(), (std::vector<Call>{{"Play", 170, 132, true}, {"Exit", 170, 164, false}}));
  menu.moveSelection(+1);
  EXPECT_EQ(menu.drawn(), (std::vector<Call>{{"Play", 170, 132, false}, {"Exit", 170, 164, true}}));
}

// The bar marks the split and is not drawn itself: the left part goes to x 170, the right part to
// x 320 in the same row, and both carry the selected flag.
TEST_F(MenuTest, PauseMenuLinesAreSplitIntoTwoColumns) {
  RecordingMenu menu(MenuType::PAUSE);
  EXPECT_EQ(menu.lines,
            (std::vector<std::string>{"        ***  Paused ***", "", "Continue |: p",
                                      "Volume Up |: page up", "Volume Down |: page down",
                                      "Quit |: Escape"}));
  menu.moveSelection(+2);
  ASSERT_EQ(menu.selected, 2);
  // The empty line keeps its row (y 164) and draws nothing.
  EXPECT_EQ(menu.drawn(), (std::vector<Call>{{"        ***  Paused ***", 170, 132, false},
                                             {"Continue ", 170, 196, true},
                                             {": p", 320, 196, true},
                                             {"Volume Up ", 170, 228, false},
                                             {": page up", 320, 228, false},
                                             {"Volume Down ", 170, 260, false},
                                             {": page down", 320, 260, false},
                                             {"Quit ", 170, 292, false},
                                             {": Escape", 320, 292, false}}));
}

// The selection does not skip the empty line. As that line makes no drawLine call, no recorded
// call is selected.
TEST_F(MenuTest, SelectionOnTheEmptyPauseLineShowsNothingShifted) {
  RecordingMenu menu(MenuType::PAUSE);
  menu.moveSelection(+1);
  ASSERT_EQ(menu.selected, 1);
  for (const Call& c : menu.drawn()) EXPECT_FALSE(c.selected) << c;
}

// The main menu has two lines and the pause menu six, so one step up from 0 lands on 1 or on 5.
TEST_F(MenuTest, SelectionWrapsAtBothEnds) {
  struct Row {
    MenuType type;
    int start, delta, expected;
  } rows[] = {
      {MenuType::MAIN, 0, -1, 1}, {MenuType::MAIN, 1, +1, 0},  {MenuType::MAIN, 0, +1, 1},
      {MenuType::PAUSE, 0, -1, 5}, {MenuType::PAUSE, 5, +1, 0}, {MenuType::PAUSE, 3, -1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.type) * 100 + row.start * 10 + row.delta);
    Menu menu(row.type);
    menu.selected = row.start;
    menu.moveSelection(row.delta);
    EXPECT_EQ(menu.selected, row.expected);
  }
}

// Both calls pass the same x, so the 32 pixels between the boxes come from the selected flag
// alone; the height must not change.
TEST_F(MenuTest, SelectedLineIsDrawnShiftedRight) {
  Menu menu(MenuType::MAIN);
  clear();
  menu.drawLine("Exit", 170, 164, false);
  Box plain = litPixels(services.screen->surface);
  clear();
  menu.drawLine("Exit", 170, 164, true);
  Box shifted = litPixels(services.screen->surface);
  ASSERT_GE(plain.right, plain.left) << "no text drawn";
  EXPECT_GE(plain.left, 170);
  EXPECT_LT(plain.left, 180);
  EXPECT_GE(plain.top, 164);
  EXPECT_EQ(shifted.left, plain.left + 32);
  EXPECT_EQ(shifted.right, plain.right + 32);
  EXPECT_EQ(shifted.top, plain.top);
  EXPECT_EQ(shifted.bottom, plain.bottom);
}

TEST_F(MenuTest, OpeningFadeDarkensInTwelveFlips) {
  SDL_Surface* screen = services.screen->surface;
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 255, 255));
  // Counted before the menu is built, because the fade runs inside its constructor.
  const size_t flipsBefore = services.fakeClock.delays.size();
  Menu menu(MenuType::PAUSE);
  // Each flip with nothing else going on waits out its 16 ms.
  EXPECT_EQ(services.fakeClock.delays.size() - flipsBefore, 12u);
  // Twelve layers of black at 16/255: 255 * (239/255)^12 is about 117.
  const Uint8 r = redAt(screen, 5, 5);
  EXPECT_GE(r, 105);
  EXPECT_LE(r, 125);
}

TEST_F(MenuTest, LevelMenuListsTheMapListAsItStands) {
  TempDir data;
  data.write("map2.txt", "@");
  data.write("map1.txt", "@");
  data.write("notes.txt", "");
  // The list has to exist before the level menu, which is not handed it and takes the names from
  // the current one.
  MapList list(data.str());
  RecordingMenu menu(MenuType::LEVELS);
  EXPECT_EQ(menu.lines, (std::vector<std::string>{"map1.txt", "map2.txt"}));
  data.write("map3.txt", "@");  // later files wait for the next list
  EXPECT_EQ(menu.drawn(), (std::vector<Call>{{"map1.txt", 170, 132, true}, {"map2.txt", 170, 164, false}}));
}

TEST_F(MenuTest, EmptyLevelListShowsNothingAndSurvivesEveryAction) {
  TempDir data;
  MapList list(data.str());
  RecordingMenu menu(MenuType::LEVELS);
  EXPECT_TRUE(menu.lines.empty());
  // With no lines there is nothing to wrap around, and the selection has to stay at 0 in both
  // directions.
  menu.moveSelection(-1);
  menu.moveSelection(+1);
  EXPECT_EQ(menu.selected, 0);
  menu.activate();  // nothing to choose: no level, no state change
  EXPECT_EQ(Map::instance, nullptr);
  EXPECT_TRUE(menu.drawn().empty());
}

// Line i is at y = 132 + 32 i, far below the window for a long level list.
// Past the 16-bit range it stays there instead of wrapping round: without the
// saturation the 2,045th name (y = 65,540) would be drawn at y = 4.
TEST_F(MenuTest, RowsOfAVeryLongListStayBelowTheWindow) {
  struct Case {
    size_t index;
    bool seen;
  };
  // Row 10 is at y 452, inside the 480-pixel window, and row 11 at 484, below it. Rows 1019 and
  // 1020, at 32,740 and 32,772, lie on either side of the signed 16-bit maximum of 32,767. Rows
  // 2044 and 2045 would wrap to 4 and 36.
  const Case cases[] = {{10, true}, {11, false}, {1019, false}, {1020, false},
                        {2044, false}, {2045, false}, {4000, false}};
  Menu menu(MenuType::MAIN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    menu.lines.assign(c.index + 1, "");  // empty lines keep their rows, draw nothing
    menu.lines.back() = "Play";
    // No line matches -1, so the one visible text is drawn unshifted.
    menu.selected = -1;
    clear();
    menu.draw();
    const Box lit = litPixels(services.screen->surface);
    EXPECT_EQ(lit.right >= lit.left, c.seen);
  }
}

// The eleven rows that fit in the window are the only ones rendered and
// drawn; the picture is the same as with only those eleven, whichever line
// is selected, on screen or below it.
TEST_F(MenuTest, ALongListRendersAndDrawsOnlyTheRowsInTheWindow) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("level " + std::to_string(i));
  const std::vector<std::string> seen(names.begin(), names.begin() + 11);
  // 10 is the last visible row and 11 the first hidden one. For 11 and 39 the short list has no
  // such line, so neither picture shows a shifted row.
  for (int selected : {0, 10, 11, 39}) {
    SCOPED_TRACE(selected);
    RecordingMenu shortList(MenuType::MAIN), longList(MenuType::MAIN);
    shortList.lines = seen;
    longList.lines = names;
    shortList.selected = longList.selected = selected;
    // Cleared after both menus are built, so nothing their construction left on the screen enters
    // the comparison.
    clear();
    shortList.draw();
    SDL_Surface* screen = services.screen->surface;
    // A copy, since the surface is cleared and drawn again below. It takes the pixels as one block
    // of w * h values, which holds only for rows without padding.
    const std::vector<Uint32> expected(static_cast<Uint32*>(screen->pixels),
                                       static_cast<Uint32*>(screen->pixels) + screen->w * screen->h);
    clear();
    const std::vector<Call> calls = longList.drawn();
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls.back().text, "level 10");
    const std::vector<Uint32> got(static_cast<Uint32*>(screen->pixels),
                                  static_cast<Uint32*>(screen->pixels) + screen->w * screen->h);
    EXPECT_TRUE(got == expected);
    for (size_t i = 11; i < names.size(); ++i) {
      // The cache is keyed by text and the short list never holds these names, so an entry here
      // would mean the long list rendered a hidden row.
      EXPECT_EQ(services.textures->textTextures.count(names[i]), 0u) << names[i];
    }
  }
}

}  // namespace

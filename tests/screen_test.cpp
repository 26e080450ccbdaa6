#include "screen.h"

#include "fixtures.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

TEST(Screen, OpensTheWindowHeadless) {
  FakeClock fake;
  Screen screen(fake.clock());
  EXPECT_EQ(Screen::instance, &screen);
  ASSERT_NE(screen.surface, nullptr);
  EXPECT_EQ(screen.surface->w, 640);
  EXPECT_EQ(screen.surface->h, 480);
  EXPECT_EQ(screen.surface, SDL_GetVideoSurface());
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  EXPECT_STREQ(title, "Quibbleton for Vornfest by drubo");
  EXPECT_STREQ(icon, "data/Res1.ico");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(screen.lastFlipTicks, fake.now);
}

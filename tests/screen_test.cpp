#include "screen.h"

#include "fixtures.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sets or unsets environment variables for one scope and puts them back.
class EnvScope {
 public:
  void set(const char* name, const char* value) {
    saved_.push_back({name, std::getenv(name) ? std::optional<std::string>(std::getenv(name))
                                              : std::nullopt});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->value) setenv(it->name.c_str(), it->value->c_str(), 1);
      else unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved_;
};

}  // namespace

TEST(Screen, OpensTheWindowHeadless) {
  FakeClock fake;
  Screen screen(fake.clock());
  EXPECT_EQ(Screen::instance, &screen);
  ASSERT_NE(screen.surface, nullptr);
  EXPECT_EQ(screen.surface->w, 640);
  EXPECT_EQ(screen.surface->h, 480);
  EXPECT_EQ(screen.surface, SDL_GetVideoSurface());
  EXPECT_FALSE(screen.surface->flags & SDL_FULLSCREEN);
  EXPECT_FALSE(screen.surface->flags & SDL_RESIZABLE);
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  EXPECT_STREQ(title, "Quibbleton for Vornfest by drubo");
  EXPECT_STREQ(icon, "data/Res1.ico");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(screen.lastFlipTicks, fake.now);
}

// With no display SDL quietly picks a driver that shows nothing; only a
// driver the user named may be an invisible one.
TEST(Screen, NoUsableVideoDeviceIsAnError) {
  struct Case {
    const char* videoDriver;  // null: unset
    bool opens;
  };
  const Case cases[] = {
      {nullptr, false},             // falls back to "offscreen" by itself
      {"x11", false},               // no display to talk to
      {"nosuch", false},            // no such driver
      {"offscreen", true},          // asked for by name
      {"OffScreen", true},          // driver names are not case-sensitive
      {"x11,offscreen", true},      // named in a list
      {"dummy", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoDriver ? c.videoDriver : "(unset)");
    EnvScope env;
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", c.videoDriver);
    FakeClock fake;
    if (c.opens) {
      Screen screen(fake.clock());
      EXPECT_NE(screen.surface, nullptr);
    } else {
      try {
        Screen screen(fake.clock());
        ADD_FAILURE() << "the screen opened";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Couldn't initialize SDL");
      }
      EXPECT_EQ(Screen::instance, nullptr);
      EXPECT_EQ(SDL_GetVideoSurface(), nullptr);  // no window
    }
  }
}

TEST(Screen, FlipKeepsFramesSixteenMillisecondsApart) {
  struct Frame {
    uint32_t workMs;       // time since the end of the previous flip
    int32_t frameDelay;    // what flip works out
  };
  const Frame frames[] = {
      {5, 11},
      {20, -4},  // late: no wait, and nothing is owed to the next frame
      {5, 11},
      {0, 16},
      {15, 1},
      {16, 0},   // exactly on budget: no wait
  };
  FakeClock fake;
  Screen screen(fake.clock());
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.workMs);
    fake.delays.clear();
    fake.now += f.workMs;
    screen.flip();
    EXPECT_EQ(screen.frameDelay, f.frameDelay);
    if (f.frameDelay > 0) {
      EXPECT_EQ(fake.delays, std::vector<uint32_t>{static_cast<uint32_t>(f.frameDelay)});
    } else {
      EXPECT_TRUE(fake.delays.empty());
    }
    EXPECT_EQ(screen.lastFlipTicks, fake.now);
  }
}

TEST(Screen, FlipPacesAcrossTheTickCounterWrapping) {
  FakeClock fake;
  fake.now = 0xfffffffcu;
  Screen screen(fake.clock());
  fake.now += 10;  // wraps to 6
  screen.flip();
  EXPECT_EQ(screen.frameDelay, 6);
  EXPECT_EQ(fake.delays, std::vector<uint32_t>{6});
}

// The software presentation path is the game's default; a player's own
// choice of either setting is left as it is.
TEST(Screen, PrefersSoftwarePresentationUnlessThePlayerChose) {
  struct Row {
    const char* renderDriver;  // as the player set it (null: unset)
    const char* acceleration;
    const char* wantDriver;
    const char* wantAcceleration;
  };
  const Row rows[] = {
      {nullptr, nullptr, "software", "0"},
      {"opengl", nullptr, "opengl", "0"},
      {nullptr, "1", "software", "1"},
      {"opengles2", "1", "opengles2", "1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wantDriver);
    EnvScope env;
    env.set("SDL_RENDER_DRIVER", row.renderDriver);
    env.set("SDL_FRAMEBUFFER_ACCELERATION", row.acceleration);
    FakeClock fake;
    Screen screen(fake.clock());
    ASSERT_NE(std::getenv("SDL_RENDER_DRIVER"), nullptr);
    ASSERT_NE(std::getenv("SDL_FRAMEBUFFER_ACCELERATION"), nullptr);
    EXPECT_STREQ(std::getenv("SDL_RENDER_DRIVER"), row.wantDriver);
    EXPECT_STREQ(std::getenv("SDL_FRAMEBUFFER_ACCELERATION"), row.wantAcceleration);
  }
}

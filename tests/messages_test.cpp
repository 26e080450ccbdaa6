#include "messages.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MessagesTest : public testing::Test {
 protected:
  void SetUp() override { Messages::messages.clear(); }
  void TearDown() override { Messages::messages.clear(); }

  // n frames of `seconds` each through the fake clock, updating the messages.
  void play(int n, float seconds) {
    for (int i = 0; i < n; ++i) {
      services.frame(seconds);
      Messages::update();
    }
  }

  Services services;
};

TEST_F(MessagesTest, AddCentresTheTextAboveTheMiddleAndPrintsIt) {
  std::string out = captureStdout([] { Messages::add("Well done!"); });
  EXPECT_EQ(out, "add message text=Well done!\n");

  ASSERT_EQ(Messages::messages.size(), 1u);
  const Mess& m = *Messages::messages[0];
  ASSERT_TRUE(m.surface);
  const int w = m.surface->w, h = m.surface->h;
  EXPECT_EQ(m.rect.x, (640 - w) / 2);
  EXPECT_EQ(m.rect.y, (480 - h) / 2 - 32);
  EXPECT_EQ(m.rect.w, w);
  EXPECT_EQ(m.rect.h, h);
  EXPECT_EQ(m.startY, static_cast<float>(m.rect.y));
  EXPECT_EQ(m.age, 0.0f);
}

TEST_F(MessagesTest, RiseIsSlowThenFast) {
  Messages::add("Game Over!");
  Mess& m = *Messages::messages[0];
  const int start = m.rect.y;
  // (0.75 age)^5: 0.237 px after 1 s, 7.59 after 2 s, 57.67 after 3 s;
  // the result is truncated toward zero.
  struct Row {
    int frames;  // further frames of 1/20 s
    float age;
    int drop;
  } rows[] = {{1, 0.05f, 0}, {19, 1.0f, 1}, {20, 2.0f, 8}, {20, 3.0f, 58}};
  for (const Row& row : rows) {
    play(row.frames, 0.05f);
    SCOPED_TRACE(row.age);
    ASSERT_EQ(Messages::messages.size(), 1u);
    EXPECT_NEAR(m.age, row.age, 1e-4);
    EXPECT_EQ(m.rect.y, start - row.drop);
  }
}

TEST_F(MessagesTest, PositionIsTruncatedTowardZero) {
  Messages::add("x");
  Mess& m = *Messages::messages[0];
  services.frame(0);
  m.startY = -10.7f;
  Messages::update();
  EXPECT_EQ(m.rect.y, -10);
  m.startY = 12.9f;
  Messages::update();
  EXPECT_EQ(m.rect.y, 12);
}

TEST_F(MessagesTest, DroppedOnlyWhenAboveItsOwnHeight) {
  Messages::add("x");
  Mess& m = *Messages::messages[0];
  const int h = m.rect.h;
  ASSERT_GT(h, 0);
  services.frame(0);
  m.startY = static_cast<float>(-h);  // exactly its height above the edge: still there
  Messages::update();
  ASSERT_EQ(Messages::messages.size(), 1u);
  m.startY = static_cast<float>(-h - 1);
  Messages::update();
  EXPECT_TRUE(Messages::messages.empty());
}

TEST_F(MessagesTest, ClippedHeightDecidesTheNextRemoval) {
  Messages::add("Well done!");
  Mess& m = *Messages::messages[0];
  const int h = m.rect.h;
  ASSERT_GT(h, 20);
  services.frame(0);
  m.startY = -10.0f;
  Messages::update();
  Messages::draw();  // sticks out above the top: SDL clips rect in place
  EXPECT_EQ(m.rect.y, 0);
  EXPECT_EQ(m.rect.h, h - 10);
  m.startY = -20.0f;  // not above the full height, but above the visible part
  Messages::update();
  EXPECT_TRUE(Messages::messages.empty());
}

TEST_F(MessagesTest, UnclippedMessageStaysAtTheSameHeight) {
  Messages::add("Well done!");
  Mess& m = *Messages::messages[0];
  const int h = m.rect.h;
  ASSERT_GT(h, 20);
  services.frame(0);
  m.startY = -20.0f;  // no draw in between: the full height counts
  Messages::update();
  ASSERT_EQ(Messages::messages.size(), 1u);
  EXPECT_EQ(m.rect.y, -20);
  EXPECT_EQ(m.rect.h, h) << "only a draw clips the height";
}

TEST_F(MessagesTest, MessagesAddedTogetherLeaveTogetherALaterOneStays) {
  Messages::add("Well done!");
  Messages::add("Well done!");
  play(20, 0.05f);
  Messages::add("Later");
  Mess* later = Messages::messages[2].get();
  int frames = 0;
  while (Messages::messages.size() == 3 && frames < 200) {
    play(1, 0.05f);
    Messages::draw();
    ++frames;
  }
  // Gone about 3.9 s in: the rise is (0.75 age)^5 from a little above the middle.
  EXPECT_GT(frames, 50);
  EXPECT_LT(frames, 70);
  ASSERT_EQ(Messages::messages.size(), 1u);
  EXPECT_EQ(Messages::messages[0].get(), later);
  EXPECT_NEAR(later->age, frames * 0.05f, 1e-3);
  EXPECT_GT(later->rect.y, 0);  // still on its way up, in full view
}

TEST_F(MessagesTest, DrawBlitsTheTextAtItsRect) {
  SDL_Surface* screen = services.screen->surface;
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
  Messages::add("Well done!");
  const SDL_Rect r = Messages::messages[0]->rect;
  Messages::draw();
  // Some white text pixels inside the rect, none outside it.
  int inside = 0, outside = 0;
  SDL_LockSurface(screen);
  for (int y = 0; y < screen->h; ++y) {
    for (int x = 0; x < screen->w; ++x) {
      Uint32 p = static_cast<Uint32*>(screen->pixels)[y * screen->pitch / 4 + x];
      Uint8 red, green, blue;
      SDL_GetRGB(p, screen->format, &red, &green, &blue);
      if (red == 0 && green == 0 && blue == 0) continue;
      bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      (in ? inside : outside)++;
    }
  }
  SDL_UnlockSurface(screen);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

TEST(MessagesWithoutFont, MessageWithoutTextImageComesAndGoes) {
  Messages::messages.clear();
  TempDir empty;  // no font here
  Services services(empty.str());
  std::string out = captureStdout([] { Messages::add("Game Over!"); });
  EXPECT_NE(out.find("add message text=Game Over!\n"), std::string::npos);
  ASSERT_EQ(Messages::messages.size(), 1u);
  Mess& m = *Messages::messages[0];
  const int w = m.surface ? m.surface->w : 0;
  const int h = m.surface ? m.surface->h : 0;
  EXPECT_EQ(m.rect.x, (640 - w) / 2);
  EXPECT_EQ(m.rect.y, (480 - h) / 2 - 32);
  int frames = 0;
  while (!Messages::messages.empty() && frames < 400) {
    services.frame(0.05f);
    Messages::update();
    Messages::draw();
    ++frames;
  }
  EXPECT_TRUE(Messages::messages.empty());
  EXPECT_GT(frames, 60);  // it rose like any other before it went
}

TEST_F(MessagesTest, MessageWithNullTextImageIsPlacedAsEmptyAndLeavesAtTheTop) {
  // A text the font could not render is cached as null.
  services.textures->textTextures["unrenderable"] = {services.time->getTotalTime(), nullptr};
  std::string out = captureStdout([] { Messages::add("unrenderable"); });
  EXPECT_EQ(out, "add message text=unrenderable\n");
  ASSERT_EQ(Messages::messages.size(), 1u);
  const Mess& m = *Messages::messages[0];
  EXPECT_EQ(m.surface, nullptr);
  EXPECT_EQ(m.rect.x, 320);
  EXPECT_EQ(m.rect.y, 208);
  EXPECT_EQ(m.rect.w, 0);
  EXPECT_EQ(m.rect.h, 0);
  int frames = 0;
  while (!Messages::messages.empty() && frames < 200) {
    play(1, 0.05f);
    Messages::draw();
    ++frames;
  }
  // Gone once above y = 0: 208 - (0.75 age)^5 < 0 first at 3.90 s.
  EXPECT_EQ(frames, 78);
}

TEST_F(MessagesTest, EvictedTextStaysValidWhileTheMessageHoldsIt) {
  Messages::add("Well done!");
  std::weak_ptr<SDL_Surface> held = Messages::messages[0]->surface;
  // Other texts, rendered more than 2 s later, push the old entry out of the cache.
  for (int k = 0; k < 40; ++k) services.frame(1.0f / 15);
  services.textures->getTextTexture("filler");
  ASSERT_EQ(services.textures->textTextures.count("Well done!"), 0u);
  EXPECT_FALSE(held.expired());
  Messages::draw();  // the sanitizer build catches a blit of a freed surface
  Messages::messages.clear();
  EXPECT_TRUE(held.expired());
}

}  // namespace

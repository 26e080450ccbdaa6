#include "texturemanager.h"

#include "fixtures.h"
#include "time.h"

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kFont = "Comfortaa Bold.ttf";

// A texture manager over a data directory of its own, with a frame clock
// whose game time the test sets by hand.
class TextureManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(sourceDataDir()) / kFont, dir.path() / kFont);
    time = std::make_unique<::Time>(fake.clock());
  }
  void copyImage(const std::string& shipped, const std::string& as) {
    fs::create_directories((dir.path() / as).parent_path());
    fs::copy_file(fs::path(sourceDataDir()) / shipped, dir.path() / as);
  }
  void atGameTime(float seconds) { time->totalTime = seconds; }

  TempDir dir;
  FakeClock fake;
  std::unique_ptr<::Time> time;
};

uint32_t pixelAt(SDL_Surface* s, int x, int y) {
  SDL_LockSurface(s);
  const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
  uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
  SDL_UnlockSurface(s);
  return p;
}

}  // namespace

TEST_F(TextureManagerTest, AnImageIsReadOnceAndServedFromTheCache) {
  copyImage("wall.png", "tile.png");
  TextureManager textures(dir.str());
  EXPECT_EQ(TextureManager::instance, &textures);
  SDL_Surface* first = textures.getTexture("tile.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->w, 32);
  fs::remove(dir.path() / "tile.png");  // a second read would now fail
  EXPECT_EQ(textures.getTexture("tile.png"), first);
  EXPECT_EQ(textures.textures.size(), 1u);
}

TEST_F(TextureManagerTest, AMissingImageIsNullSilentlyAndNeverRetried) {
  TextureManager textures(dir.str());
  std::string out = captureStdout([&] {
    EXPECT_EQ(textures.getTexture("nothing.png"), nullptr);
    EXPECT_EQ(textures.getTexture("nothing.png"), nullptr);
  });
  EXPECT_EQ(out, "");
  copyImage("wall.png", "nothing.png");  // appears later: the null stays
  EXPECT_EQ(textures.getTexture("nothing.png"), nullptr);
  EXPECT_EQ(textures.textures.size(), 1u);
}

TEST_F(TextureManagerTest, ANameStartingWithDataIsItsOwnKeyAndGetsThePrefixAgain) {
  copyImage("redball.png", "data/ball.png");  // <dir>/data/ball.png only
  TextureManager textures(dir.str());
  SDL_Surface* prefixed = textures.getTexture("data/ball.png");
  EXPECT_NE(prefixed, nullptr);
  EXPECT_EQ(textures.getTexture("ball.png"), nullptr);
  EXPECT_EQ(textures.textures.size(), 2u);
  EXPECT_EQ(textures.getTexture("data/ball.png"), prefixed);
}

TEST_F(TextureManagerTest, ATableEntryIsItsNamesImageLoadedOnItsFirstRequestOnly) {
  copyImage("wall.png", "a.png");
  copyImage("redball.png", "b.png");
  static const char* const kNames[] = {"a.png", "missing.png", "b.png"};
  const TextureManager::ImageTable table{kNames, 3};
  TextureManager textures(dir.str());
  SDL_Surface* a = textures.tableTexture(table, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(textures.textures.size(), 1u);  // the others wait for their own request
  EXPECT_EQ(textures.getTexture("a.png"), a);
  fs::remove(dir.path() / "a.png");  // a second read would now fail
  EXPECT_EQ(textures.tableTexture(table, 0), a);

  std::string out = captureStdout([&] { EXPECT_EQ(textures.tableTexture(table, 1), nullptr); });
  EXPECT_EQ(out, "");
  copyImage("wall.png", "missing.png");  // appears later: the null stays
  EXPECT_EQ(textures.tableTexture(table, 1), nullptr);
  EXPECT_EQ(textures.getTexture("missing.png"), nullptr);

  SDL_Surface* b = textures.getTexture("b.png");  // by name first, then by place
  EXPECT_EQ(textures.tableTexture(table, 2), b);
  EXPECT_EQ(textures.textures.size(), 3u);
}

TEST_F(TextureManagerTest, TablesAskedInTurnEachKeepTheirOwnAnswers) {
  copyImage("wall.png", "a.png");
  copyImage("redball.png", "b.png");
  static const char* const kForward[] = {"a.png", "b.png"};
  static const char* const kBackward[] = {"b.png", "a.png"};
  static const char* const kShort[] = {"b.png"};  // the same names, fewer of them: another table
  const TextureManager::ImageTable forward{kForward, 2}, backward{kBackward, 2}, shorter{kForward, 1};
  const TextureManager::ImageTable alone{kShort, 1};
  TextureManager textures(dir.str());
  SDL_Surface* a = textures.getTexture("a.png");
  SDL_Surface* b = textures.getTexture("b.png");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  struct Ask {
    const TextureManager::ImageTable* table;
    size_t i;
    SDL_Surface* want;
  };
  // Each twice, switching tables at nearly every step; four tables, so the
  // list of tables grows (and moves its entries) between asks of one.
  const Ask asks[] = {{&forward, 0, a}, {&backward, 0, b}, {&forward, 0, a},  {&forward, 1, b},
                      {&backward, 1, a}, {&shorter, 0, a},  {&backward, 0, b}, {&alone, 0, b},
                      {&forward, 1, b},  {&shorter, 0, a},  {&forward, 0, a}};
  for (size_t n = 0; n < std::size(asks); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(textures.tableTexture(*asks[n].table, asks[n].i), asks[n].want);
    EXPECT_EQ(textures.tableTexture(*asks[n].table, asks[n].i), asks[n].want);
  }
}

// Tests make and drop managers: a table's answers belong to the manager that
// gave them. A stale one would be the first manager's freed image (the
// sanitizer trips on its size) and 32 pixels wide.
TEST_F(TextureManagerTest, ATableAnswersFromTheManagerAskedNeverFromOneThatIsGone) {
  copyImage("wall.png", "spark.png");
  TempDir other;
  fs::copy_file(fs::path(sourceDataDir()) / kFont, other.path() / kFont);
  fs::copy_file(fs::path(sourceDataDir()) / "particle_red_16.png", other.path() / "spark.png");
  static const char* const kNames[] = {"spark.png"};
  const TextureManager::ImageTable table{kNames, 1};
  {
    TextureManager first(dir.str());
    SDL_Surface* s = first.tableTexture(table, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 32);
  }
  TextureManager second(other.str());
  SDL_Surface* s = second.tableTexture(table, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 16);
  EXPECT_EQ(s, second.getTexture("spark.png"));
}

TEST_F(TextureManagerTest, TextIsWhiteWithPerPixelAlpha) {
  TextureManager textures(dir.str());
  ASSERT_NE(textures.font, nullptr);
  TextureManager::SharedSurface text = textures.getTextTexture("Play");
  ASSERT_TRUE(text);
  EXPECT_GT(text->w, 0);
  EXPECT_GT(text->h, 0);
  ASSERT_EQ(text->format->BitsPerPixel, 32);
  ASSERT_NE(text->format->Amask, 0u);
  int opaque = 0;
  for (int y = 0; y < text->h; ++y) {
    for (int x = 0; x < text->w; ++x) {
      Uint8 r, g, b, a;
      SDL_GetRGBA(pixelAt(text.get(), x, y), text->format, &r, &g, &b, &a);
      if (a == 0) continue;
      ++opaque;
      EXPECT_EQ(r, 255);
      EXPECT_EQ(g, 255);
      EXPECT_EQ(b, 255);
    }
  }
  EXPECT_GT(opaque, 0);
}

TEST_F(TextureManagerTest, TextAskedEveryFrameIsRenderedOnceUntilAnotherMissEvictsIt) {
  TextureManager textures(dir.str());
  atGameTime(1.0f);
  TextureManager::SharedSurface first = textures.getTextTexture("Paused");
  ASSERT_TRUE(first);
  for (float t = 1.0f; t < 30.0f; t += 1.0f / 60.0f) {  // long past its 2 s
    atGameTime(t);
    ASSERT_EQ(textures.getTextTexture("Paused"), first);
  }
  EXPECT_EQ(textures.textTextures.at("Paused").creationTime, 1.0f);  // hits do not refresh
  textures.getTextTexture("Resume");  // a miss: "Paused" is the one stale entry
  EXPECT_EQ(textures.textTextures.count("Paused"), 0u);
  EXPECT_EQ(first.use_count(), 1);  // the cache let go; this holder still has it
  TextureManager::SharedSurface again = textures.getTextTexture("Paused");
  ASSERT_TRUE(again);
  EXPECT_NE(again.get(), first.get());  // rendered anew
  // The holder's surface is still whole (a freed one would trip the sanitizer).
  EXPECT_EQ(first->w, again->w);
  EXPECT_EQ(pixelAt(first.get(), first->w / 2, first->h / 2),
            pixelAt(again.get(), again->w / 2, again->h / 2));
}

TEST_F(TextureManagerTest, EachMissEvictsOneEntryStrictlyOlderThanTwoSeconds) {
  TextureManager textures(dir.str());
  atGameTime(1.0f);
  for (const char* t : {"a", "b", "c"}) textures.getTextTexture(t);
  atGameTime(3.0f);  // "a" is exactly 2.0 s old: nothing is evicted yet
  textures.getTextTexture("two seconds old");  // and this one will be at 5.0
  ASSERT_EQ(textures.textTextures.size(), 4u);

  atGameTime(5.0f);
  std::set<std::string> stale = {"a", "b", "c"};
  for (const char* miss : {"x", "y", "z"}) {
    SCOPED_TRACE(miss);
    const size_t before = textures.textTextures.size();
    textures.getTextTexture(miss);
    EXPECT_EQ(textures.textTextures.size(), before);  // one out, one in
    size_t staleLeft = 0;
    for (const auto& s : stale) staleLeft += textures.textTextures.count(s);
    EXPECT_EQ(staleLeft, 2u - static_cast<size_t>(miss[0] - 'x'));
  }
  textures.getTextTexture("w");  // nothing strictly older than 2 s is left
  EXPECT_EQ(textures.textTextures.size(), 5u);
  EXPECT_EQ(textures.textTextures.count("two seconds old"), 1u);
}

// With many stale entries each miss takes the oldest, so a long run of new
// texts (a long level list) never walks the cache.
TEST_F(TextureManagerTest, MissesEvictTheStaleEntriesOldestFirst) {
  TextureManager textures(dir.str());
  const std::vector<std::string> old = {"first", "second", "third", "fourth"};
  for (size_t i = 0; i < old.size(); ++i) {
    atGameTime(1.0f + 0.5f * static_cast<float>(i));  // none stale yet
    textures.getTextTexture(old[i]);
  }
  atGameTime(10.0f);
  for (size_t i = 0; i < old.size(); ++i) {
    SCOPED_TRACE(old[i]);
    textures.getTextTexture("new " + std::to_string(i));
    for (size_t k = 0; k < old.size(); ++k) EXPECT_EQ(textures.textTextures.count(old[k]), k > i ? 1u : 0u);
  }
  EXPECT_EQ(textures.textTextures.size(), old.size());
}

// Texts that change every frame (a counter, say) must not pile up, and the
// ones a holder kept after their eviction must stay usable.
TEST_F(TextureManagerTest, ChangingTextOverALongSessionStaysBoundedAndHeldTextStaysValid) {
  TextureManager textures(dir.str());
  std::vector<TextureManager::SharedSurface> held;
  size_t largest = 0;
  const int frames = 3000;  // 51 s of play at 17 ms a frame
  for (int i = 0; i < frames; ++i) {
    fake.now += 17;
    time->tick();
    auto s = textures.getTextTexture("score " + std::to_string(i));
    ASSERT_TRUE(s);
    if (i % 100 == 0) held.push_back(s);
    largest = std::max(largest, textures.textTextures.size());
  }
  // About 2 s worth of frames, plus the one that is past due.
  EXPECT_LE(largest, static_cast<size_t>(2.0 / 0.017) + 3);
  for (size_t k = 0; k + 2 < held.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(held[k].use_count(), 1);  // evicted: only the holder is left
    EXPECT_GT(held[k]->w, 0);
    pixelAt(held[k].get(), held[k]->w - 1, held[k]->h - 1);
  }
}

TEST_F(TextureManagerTest, EmptyTextGoesToTheFontAndItsNullIsCached) {
  TextureManager textures(dir.str());
  EXPECT_FALSE(textures.getTextTexture(""));
  ASSERT_EQ(textures.textTextures.count(""), 1u);
  EXPECT_FALSE(textures.getTextTexture(""));
  EXPECT_EQ(textures.textTextures.size(), 1u);
}

TEST_F(TextureManagerTest, WithoutAFontTextIsOneTransparentPixel) {
  fs::remove(dir.path() / kFont);
  std::unique_ptr<TextureManager> textures;
  std::string out = captureStdout([&] { textures = std::make_unique<TextureManager>(dir.str()); });
  EXPECT_EQ(textures->font, nullptr);
  const std::string prefix = "openfont error: ";
  EXPECT_EQ(out.substr(0, prefix.size()), prefix);
  EXPECT_GT(out.size(), prefix.size() + 1);  // SDL's reason follows
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  EXPECT_EQ(TextureManager::instance, textures.get());

  for (const char* text : {"Game Over!", ""}) {
    SCOPED_TRACE(text);
    auto s = textures->getTextTexture(text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, 1);
    EXPECT_EQ(s->h, 1);
    ASSERT_EQ(s->format->BitsPerPixel, 32);
    Uint8 r, g, b, a;
    SDL_GetRGBA(pixelAt(s.get(), 0, 0), s->format, &r, &g, &b, &a);
    EXPECT_NE(s->format->Amask, 0u);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(textures->getTextTexture(text), s);  // cached like any text
  }
}

TEST_F(TextureManagerTest, FailingFontLibraryPrintsOnceAndThrows) {
  std::string out = captureStdout([&] {
    try {
      TextureManager textures(dir.str(), [] { return -1; });
      ADD_FAILURE() << "made a texture manager without SDL_ttf";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Can't init SDL_ttf.");
    }
  });
  EXPECT_EQ(out, "Can't init SDL_ttf.\n");
  EXPECT_EQ(TextureManager::instance, nullptr);
}

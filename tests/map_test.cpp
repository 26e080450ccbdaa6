/*
 * Builds maps from level text and from files, then checks the tile grid, where objects are filed
 * in it, and what is left after a failed load or a dropped level. The WorldTest fixture supplies
 * load, tile, registrations, the services and a temporary data directory. Map::instance,
 * Hero::instance and the view's target are shared between levels, so the tests check them after
 * loads, failures and replacements. Objects reach the grid through the level text or Map::spawn,
 * and moves refile them by position, with tiles 32 units wide and high.
 */
#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "gameobjects/wall.h"
#include "view.h"
#include "worldtest.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using MapTest = WorldTest;
using Type = GameObject::Type;

// The defaulted comparison is exact, floats included; this works because the expected positions
// are whole multiples of 32.
struct Placed {
  Type type;
  float x, y;
  bool operator==(const Placed&) const = default;
};

// Lists the objects by row, then column, then their order within the tile, so expected lists must
// be written in that order. An object filed in two tiles would appear twice.
std::vector<Placed> placedIn(const Map& map) {
  std::vector<Placed> out;
  for (const auto& row : map.tiles) {
    for (const ObjectList& list : row) {
      list.forEach([&](GameObject* o) {
        out.push_back({o->type, o->x, o->y});
        return 0;
      });
    }
  }
  return out;
}

TEST_F(MapTest, LevelTextBuildsTheGridAndItsObjects) {
  // '=' is a wall, '@' the hero and 'x' an enemy. The x in "=@ x" is at column 3, which gives 3 *
  // 32 = 96; the blank at column 2 makes no object.
  const std::vector<Placed> twoLines = {{Type::WALL, 0, 0},   {Type::HERO, 32, 0},   {Type::ENEMY, 96, 0},
                                        {Type::WALL, 0, 32},  {Type::WALL, 64, 32}};
  struct Case {
    const char* what;
    std::string text;
    int width, height;
    std::vector<Placed> objects;
  };
  // The first line sets the width, and shorter lines are filled up with empty tiles. CRLF counts
  // as one line end, a lone CR or LF also as one. In "=\n\r=" the LF ends row 0 and the CR ends an
  // empty row 1, so the second wall is in row 2 at y = 64.
  const Case cases[] = {
      {"two-line example", "=@ x\r\n= =\n", 4, 2, twoLines},
      {"missing last line end", "=@ x\r\n= =", 4, 2, twoLines},
      {"lone carriage returns", "=@ x\r= =\r", 4, 2, twoLines},
      {"two CRLF pairs make one empty row", "== \r\n\r\n  =\r\n", 3, 3,
       {{Type::WALL, 0, 0}, {Type::WALL, 32, 0}, {Type::WALL, 64, 64}}},
      {"LF CR is two line ends", "=\n\r=", 1, 3, {{Type::WALL, 0, 0}, {Type::WALL, 0, 64}}},
      {"short lines leave the row empty", "=====\n=\n\n  =\n", 5, 4,
       {{Type::WALL, 0, 0}, {Type::WALL, 32, 0}, {Type::WALL, 64, 0}, {Type::WALL, 96, 0}, {Type::WALL, 128, 0},
        {Type::WALL, 0, 32}, {Type::WALL, 64, 96}}},
      {"a single line", "x", 1, 1, {{Type::ENEMY, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map& map = load(c.text);
    EXPECT_EQ(Map::instance, &map);
    EXPECT_EQ(map.width, c.width);
    EXPECT_EQ(map.height, c.height);
    ASSERT_EQ(map.tiles.size(), static_cast<size_t>(c.height));
    for (const auto& row : map.tiles) EXPECT_EQ(row.size(), static_cast<size_t>(c.width));
    EXPECT_EQ(placedIn(map), c.objects);
  }
}

TEST_F(MapTest, LoaderMakesTheRealObjects) {
  Map& map = load("=@ x\r\n= =\n");
  // These sizes are asserted, not just expected, because the lines below index element 0 of the
  // same tiles.
  ASSERT_EQ(tile(0, 0).size(), 1u);
  ASSERT_EQ(tile(1, 0).size(), 1u);
  ASSERT_EQ(tile(3, 0).size(), 1u);
  EXPECT_STREQ(tile(0, 0)[0]->className(), "gameobjects.wall.Wall");
  EXPECT_STREQ(tile(1, 0)[0]->className(), "gameobjects.hero.Hero");
  EXPECT_STREQ(tile(3, 0)[0]->className(), "gameobjects.enemy1.Enemy1");
  EXPECT_EQ(Hero::instance, tile(1, 0)[0]);
  // Loading a level also points the view at its hero, without a call from the test.
  EXPECT_EQ(services->view->target, tile(1, 0)[0]);
  EXPECT_NE(tile(0, 0)[0]->texture, nullptr);  // "wall.png"
  EXPECT_TRUE(tile(3, 1).empty());
  EXPECT_TRUE(tile(2, 0).empty());
  EXPECT_EQ(map.name, "test.txt");
}

TEST_F(MapTest, UnplayableLevelsPrintTheirLineAndThrow) {
  struct Case {
    const char* what;
    std::string text;
    std::string line;
  };
  // Positions in the messages count from 0: the '#' in "== ==#" is byte 5 of row 2. The limit is
  // on width times height: 4096 x 1024 is exactly 4194304 tiles and 4096 x 1025 is the first
  // height above it. A first line without bytes sets the width to 0, so a later line with content
  // is too long, while a text of line ends alone is an empty map.
  const Case cases[] = {
      {"unknown char with its position", "======\n=    =\n== ==#\n", "Unknown char in map: '#' (x=5, y=2).\n"},
      {"unknown char in a short line", "=======\n=   =\n== #\n", "Unknown char in map: '#' (x=3, y=2).\n"},
      {"upper case X", "X", "Unknown char in map: 'X' (x=0, y=0).\n"},
      {"tab", "= \t=", "Unknown char in map: '\t' (x=2, y=0).\n"},
      {"NUL byte", std::string("==\0", 3), std::string("Unknown char in map: '") + '\0' + "' (x=2, y=0).\n"},
      {"line longer than the first", "===\n=  =\n", "Line too long in map: \"test.txt\" (y=1) has 4 bytes, the first line has 3.\n"},
      {"empty file", "", "Empty map: \"test.txt\".\n"},
      {"one line feed", "\n", "Empty map: \"test.txt\".\n"},
      {"only line ends", "\r\n\n\r\r\n", "Empty map: \"test.txt\".\n"},
      {"an empty first line before a full one", "\n\n =", "Line too long in map: \"test.txt\" (y=2) has 2 bytes, the first line has 0.\n"},
      {"a grid too large to be a level", std::string(4096, ' ') + std::string(1025, '\n'),
       "Map too large: \"test.txt\" reaches 4096 x 1025 tiles, more than 4194304.\n"},
      // Refused at the first row past the limit, not after reading the rest.
      {"rows past the limit are not read", [] {
         // With one tile per row, row 4194305 is the first past the limit, and the expected
         // message names that row count rather than the 5000000 in the text.
         std::string t;
         for (int i = 0; i < 5000000; ++i) t += "=\n";
         return t;
       }(),
       "Map too large: \"test.txt\" reaches 1 x 4194305 tiles, more than 4194304.\n"},
      {"a first line past the limit", std::string(4194305, '='),
       "Map too large: \"test.txt\" reaches 4194305 x 1 tiles, more than 4194304.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops a level that may still be current, so that the null check on Map::instance below is
    // about the failed load.
    level.reset();
    std::string what;
    const std::string out = captureStdout([&] {
      try {
        // The FromText tag selects the constructor that takes the level's text itself; the name
        // serves for messages.
        Map bad(Map::FromText{}, "test.txt", c.text);
        ADD_FAILURE() << "loaded";
      } catch (const LevelError& e) {
        what = e.what();
      }
    });
    // The console line ends in a line feed that the exception's text lacks, which is why the next
    // check drops the last character.
    EXPECT_EQ(out, c.line);
    // The error carries the same text (what() stops at a NUL byte).
    EXPECT_EQ(what, std::string(c.line.substr(0, c.line.size() - 1).c_str()));
    EXPECT_EQ(Map::instance, nullptr);
  }
}

TEST_F(MapTest, FailedLoadReleasesWhatItHadMade) {
  // A hero, enemies and walls are made before the bad byte is reached.
  captureStdout([] {
    // The '?' is at x=2, y=2, after two full rows have been built. A constructor that throws
    // leaves the test no Map to drop, so the load itself has to undo what it made.
    EXPECT_THROW(Map(Map::FromText{}, "bad.txt", "=@x=\n= x=\n==?="), LevelError);
  });
  EXPECT_EQ(Map::instance, nullptr);
  EXPECT_EQ(Hero::instance, nullptr);
  // The hero had become the view's target during the load; a target left behind would point at a
  // released object.
  EXPECT_EQ(services->view->target, nullptr);
  // The next level loads as usual (and the sanitizer build sees no leak).
  Map& map = load("=@=\n");
  EXPECT_EQ(Map::instance, &map);
  EXPECT_EQ(Hero::instance, tile(1, 0)[0]);
}

TEST_F(MapTest, LoadsFromADataDirectory) {
  data.write("levels/map1.txt", "= x\n@ =\n");
  // The name is looked up below the given directory, but the map keeps it as passed, without that
  // directory.
  Map map("levels/map1.txt", data.str());
  EXPECT_EQ(map.name, "levels/map1.txt");
  EXPECT_EQ(map.width, 3);
  EXPECT_EQ(map.height, 2);
  EXPECT_EQ(placedIn(map), (std::vector<Placed>{{Type::WALL, 0, 0}, {Type::ENEMY, 64, 0}, {Type::HERO, 0, 32},
                                                {Type::WALL, 64, 32}}));

  // The LevelError handler stands first, so a LevelError is told apart even where it would also
  // match std::runtime_error.
  try {
    Map missing("nothere.txt", data.str());
    ADD_FAILURE() << "loaded";
  } catch (const LevelError&) {
    ADD_FAILURE() << "a read failure is not a bad level";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Couldn't read map file \"" + data.str() + "/nothere.txt\": No such file or directory");
  }
  // The first map is still alive here, yet no level is current: the failed load does not hand the
  // place back to it.
  EXPECT_EQ(Map::instance, nullptr);
}

// What is not a level file is refused before it is read: the open does not
// wait for a FIFO's writer, a device is never read, and a file past the cap
// is refused by its size. Each prints its line and throws LevelError.
TEST_F(MapTest, FilesThatAreNoLevelAreRefusedWithTheirLine) {
  namespace fs = std::filesystem;
  // Asserted, because without the FIFO its case would meet a missing file and test something else.
  ASSERT_EQ(::mkfifo((data.path() / "mapF.txt").c_str(), 0644), 0);
  // The expected messages name a character device, so the type is judged by what the link leads
  // to, not by the link.
  fs::create_symlink("/dev/zero", data.path() / "mapZ.txt");
  fs::create_symlink("/dev/urandom", data.path() / "mapU.txt");
  fs::create_directory(data.path() / "mapD.txt");
  {
    // Sparse: the size alone refuses it, nothing of it is read.
    std::ofstream big(data.path() / "mapB.txt");
    // One byte above the cap. The stream has created the file by now, and resize_file extends it
    // to the length.
    fs::resize_file(data.path() / "mapB.txt", Map::kMaxFileBytes + 1);
  }
  data.write("mapL.txt", std::string(Map::kMaxFileBytes, '\n'));  // at the cap: read, and empty
  data.write("mapE.txt", "\n\n\n");
  struct Case {
    const char* file;
    std::string line;
  };
  const Case cases[] = {
      {"mapF.txt", "Map file refused: \"mapF.txt\": Not a regular file (a FIFO)."},
      {"mapZ.txt", "Map file refused: \"mapZ.txt\": Not a regular file (a character device)."},
      {"mapU.txt", "Map file refused: \"mapU.txt\": Not a regular file (a character device)."},
      {"mapD.txt", "Map file refused: \"mapD.txt\": Is a directory."},
      {"mapB.txt", "Map file refused: \"mapB.txt\": File too large (more than 12582912 bytes)."},
      {"mapL.txt", "Empty map: \"mapL.txt\"."},
      {"mapE.txt", "Empty map: \"mapE.txt\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string what;
    const std::string out = captureStdout([&] {
      try {
        Map bad(c.file, data.str());
        ADD_FAILURE() << "loaded";
      } catch (const LevelError& e) {
        what = e.what();
      }
    });
    EXPECT_EQ(out, c.line + "\n");
    EXPECT_EQ(what, c.line);
    EXPECT_EQ(Map::instance, nullptr);
  }
}

// The arguments are first column, first row, last column, last row, both ends included, and a flag
// mask. An object is returned when it shares a bit with the mask, so -1 matches whatever has a
// flag set, and an object with flags 0 never matches.
TEST_F(MapTest, GetObjectsWalksRowsThenColumnsAndFiltersByMask) {
  load(blankLevel(6, 6));
  auto& a = Map::spawn<Probe>("a", 96.0f, 32.0f, Type::ENEMY, 0);   // col 3, row 1
  auto& w = Map::spawn<Block>("w", 64.0f, 64.0f, GameObject::SOLID);  // col 2, row 2
  auto& b = Map::spawn<Probe>("b", 64.0f, 64.0f, Type::ENEMY, 0);   // col 2, row 2, after w
  auto& c = Map::spawn<Probe>("c", 32.0f, 96.0f, Type::ENEMY, 0);   // col 1, row 3
  auto& none = Map::spawn<Block>("none", 40.0f, 40.0f, 0);           // no flags: never returned
  (void)none;
  using V = std::vector<GameObject*>;
  // Rows come before columns, so a in row 1 leads although its column is the highest. Within a
  // tile the order of filing counts: w was spawned before b.
  EXPECT_EQ(level->getObjects(0, 0, 5, 5, -1), (V{&a, &w, &b, &c}));
  EXPECT_EQ(level->getObjects(0, 0, 5, 5, GameObject::UPDATED), (V{&a, &b, &c}));
  EXPECT_EQ(level->getObjects(0, 0, 5, 5, GameObject::SOLID), (V{&w}));
  EXPECT_EQ(level->getObjects(2, 2, 3, 3, -1), (V{&w, &b}));
  EXPECT_TRUE(level->getObjects(2, 0, 1, 5, -1).empty());  // columns 2 to 1
  EXPECT_TRUE(level->getObjects(0, 3, 5, 2, -1).empty());
  EXPECT_EQ(level->getObjects(-5, -5, 50, 50, -1), (V{&a, &w, &b, &c}));  // outside adds nothing
}

// A tile index is the position divided by 32 and cut toward zero: 60 gives 1 and 70 gives 2. A
// move within a tile leaves the list order alone, while a change of tile appends the object at the
// end of the new list.
TEST_F(MapTest, MovesChangeTheRegistrationOnlyWhenTheTileChanges) {
  load(blankLevel(4, 4));
  auto& first = Map::spawn<Probe>("first", 40.0f, 40.0f, Type::ENEMY, 0);
  auto& second = Map::spawn<Probe>("second", 50.0f, 50.0f, Type::ENEMY, 0);
  auto& there = Map::spawn<Block>("there", 64.0f, 32.0f, GameObject::SOLID);
  using V = std::vector<GameObject*>;
  ASSERT_EQ(tile(1, 1), (V{&first, &second}));

  first.moveTo(60.0f, 50.0f);  // same tile: keeps its place
  EXPECT_EQ(tile(1, 1), (V{&first, &second}));
  first.moveTo(40.0f, 40.0f);
  first.moveTo(70.0f, 40.0f);  // column 1 -> 2: appended to that tile
  EXPECT_EQ(tile(1, 1), (V{&second}));
  EXPECT_EQ(tile(2, 1), (V{&there, &first}));
  first.moveTo(40.0f, 40.0f);  // back: after the one that stayed
  EXPECT_EQ(tile(1, 1), (V{&second, &first}));
  // -31.9 still truncates to column 0.
  first.moveTo(-31.9f, 0.0f);
  EXPECT_EQ(tile(0, 0), (V{&first}));
  // objectMoved records a pause when it reports a bug, so an empty list means that the old tile
  // was found correctly in these moves.
  EXPECT_TRUE(pauses.empty());
}

TEST_F(MapTest, ObjectsOffTheGridAreKeptInTheNearestEdgeTile) {
  // A level without border walls: the hero can roll off it.
  load("   \n   \n");
  auto& roller = Map::spawn<Probe>("roller", 32.0f, 32.0f, Type::HERO, 0);
  using V = std::vector<GameObject*>;
  struct Step {
    float x, y;
    int col, row;
  };
  // The grid has columns 0 to 2 and rows 0 to 1. For 200, -500 the plain indices would be 6 and
  // -15, which are limited to 2 and 0. 1.0e30 does not fit an int, so this step also covers
  // limiting the value before it is converted.
  const Step steps[] = {{200.0f, 32.0f, 2, 1},   {200.0f, -500.0f, 2, 0}, {-1.0e9f, -1.0e9f, 0, 0},
                        {1.0e30f, 40.0f, 2, 1}, {-64.0f, 90.0f, 0, 1},    {64.0f, 32.0f, 2, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    roller.moveTo(s.x, s.y);
    EXPECT_EQ(tile(s.col, s.row), (V{&roller}));
    // Exactly one registration shows that the object left its former tile as well as entering the
    // new one.
    EXPECT_EQ(registrations(&roller), 1);
  }
  // Made off the grid, and removed from where it was filed.
  auto& outside = Map::spawn<Probe>("outside", -100.0f, 500.0f, Type::PARTICLE, 0);
  EXPECT_EQ(tile(0, 1), (V{&outside}));
  // Removal has to search the edge tile too: -100, 500 would give column -3 and row 15, but the
  // object is filed in column 0, row 1.
  outside.onUpdate = [](Probe& p) { p.kill(); };
  services->objects->updateObjects();
  EXPECT_EQ(registrations(&outside), 0);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(MapTest, HeroRollingOffALevelWithoutWallsStaysFiled) {
  load("@  \n   \n");
  Hero& hero = *Hero::instance;
  hero.vx = -400.0f;  // no keys held: it brakes to a stop some 130 px further
  hero.vy = -300.0f;
  // Sixty steps of 1/60 make one second, enough for the hero to stop. The view is updated and
  // drawn in each step, so following and drawing a target off the grid is exercised too.
  for (int i = 0; i < 60; ++i) {
    services->frame(1.0f / 60.0f);
    services->objects->updateObjects();
    services->view->update();
    services->view->draw();
  }
  EXPECT_LT(hero.x, -100.0f);
  EXPECT_LT(hero.y, -50.0f);
  EXPECT_EQ(hero.vx, 0.0f);
  // Both coordinates are negative by now, so the nearest edge tile is the top left one.
  EXPECT_EQ(tile(0, 0), std::vector<GameObject*>{&hero});
  EXPECT_EQ(registrations(&hero), 1);
  EXPECT_TRUE(pauses.empty());
  // Rolling back in, it is filed by its position again.
  hero.moveTo(70.0f, 40.0f);
  EXPECT_EQ(tile(2, 1), std::vector<GameObject*>{&hero});
  EXPECT_EQ(registrations(&hero), 1);
}

// objectMoved takes the old position as arguments and reads the new one from the object. The false
// old position 100, 70 gives tile 3, 2, while the object is really filed in tile 1, 1; the report
// prints both as xo, yo and xn, yn.
TEST_F(MapTest, MoveFromAnEmptyTileIsReportedAsABug) {
  load(blankLevel(4, 4));
  auto& lost = Map::spawn<Probe>("lost", 40.0f, 40.0f, Type::ENEMY, 0);
  // An old position whose tile holds nothing: the object was not there.
  const std::string out = captureStdout([&] { level->objectMoved(lost, 100.0f, 70.0f); });
  EXPECT_EQ(out, "bug obj=tests.probe.Probe x=40.000000 y=40.000000, xo=3 yo=2, xn=1 yn=1\n");
  // The report also asks for one pause of 2000.
  EXPECT_EQ(pauses, (std::vector<uint32_t>{2000}));
  // The move is then registered as usual: it is where it was, once.
  EXPECT_EQ(registrations(&lost), 1);
  // The object was already in its new tile, so filing it again must not leave a second entry
  // beside the first.
  EXPECT_EQ(tile(1, 1).size(), 1u);

  // A hero reports its qualified class name.
  Map::spawn<Hero>(96.0f, 96.0f);
  const std::string hero = captureStdout([&] { level->objectMoved(*Hero::instance, 10.0f, 10.0f); });
  EXPECT_EQ(hero, "bug obj=gameobjects.hero.Hero x=96.000000 y=96.000000, xo=0 yo=0, xn=3 yn=3\n");
  EXPECT_EQ(registrations(Hero::instance), 1);  // never filed twice
}

TEST_F(MapTest, DroppingAMapReleasesItsLevel) {
  load(blankLevel(4, 4));
  auto& mover = Map::spawn<Probe>("mover", 10.0f, 10.0f, Type::ENEMY, 0, &log);
  Map::spawn<Block>("still", 40.0f, 10.0f, GameObject::SOLID, "", &log);
  // Gives the old level the view's target, so the checks below can show that loading the next
  // level takes it over.
  services->view->setTarget(&mover);
  Map* old = level.get();
  // The next level is made (and current) before the previous one goes.
  auto next = std::make_unique<Map>(Map::FromText{}, "next.txt", "@ \n");
  EXPECT_EQ(Map::instance, next.get());
  EXPECT_EQ(services->view->target, Hero::instance);
  // The old map goes while a newer one is current, so its clean-up must leave Map::instance and
  // Hero::instance alone: they belong to the next level.
  level.reset();
  EXPECT_EQ(Map::instance, next.get());
  EXPECT_NE(Hero::instance, nullptr);
  // The comparison covers the whole log, so an object released twice or not at all would fail it.
  EXPECT_EQ(log, (CallLog{"release mover", "release still"}));
  (void)old;
  next.reset();
  EXPECT_EQ(Map::instance, nullptr);
  EXPECT_EQ(Hero::instance, nullptr);
  EXPECT_EQ(services->view->target, nullptr);
}

TEST_F(MapTest, ManyLevelReplacementsWithMovingObjectsAndKills) {
  // Run under the sanitizer build this catches leaks and stale pointers
  // across level changes.
  std::string text = "==========\n";
  // Six equal rows with two enemies and a hero each, so every level holds several heroes although
  // Hero::instance can point to just one.
  for (int r = 0; r < 6; ++r) text += "= x  x  @=\n";
  text += "==========\n";
  for (int round = 0; round < 40; ++round) {
    load(text);
    // Something that spawns, moves and dies in every frame.
    auto& spawner = Map::spawn<Probe>("spawner", 100.0f, 100.0f, Type::ENEMY, 0);
    // Spawning from inside an update adds an object while the update pass is running. round is
    // captured by value, since the function runs after this statement.
    spawner.onUpdate = [round](Probe& self) {
      auto& spark = Map::spawn<Probe>("spark", self.x, self.y, Type::PARTICLE, GameObject::COLLIDES);
      // Varies the sideways speed by round within -100 to 99: round 0 gives -100, round 1 gives
      // -63, and round 6 gives 222 % 200 - 100 = -78.
      spark.vx = static_cast<float>((round * 37) % 200 - 100);
      spark.vy = 60.0f;
      spark.onUpdate = [](Probe& p) {
        bool hx, hy;
        // hx and hy report a hit on each axis separately, so a spark turns back on the blocked
        // axis and keeps its speed on the other.
        p.moveAndCollide(hx, hy, GameObject::SOLID);
        if (hx) p.vx = -p.vx;
        if (hy) p.vy = -p.vy;
        if (p.updates > 5) p.kill();
      };
    };
    // Twelve frames outlast the life of the first sparks, so kills happen within a round, while
    // the latest sparks are still alive when the next load replaces the level.
    for (int f = 0; f < 12; ++f) {
      services->frame(1.0f / 60.0f);
      services->objects->updateObjects();
      services->view->update();
      services->view->draw();
    }
    ASSERT_EQ(Map::instance, level.get());
  }
  level.reset();
  EXPECT_EQ(Map::instance, nullptr);
  EXPECT_EQ(Hero::instance, nullptr);
  EXPECT_EQ(services->view->target, nullptr);
}

}  // namespace

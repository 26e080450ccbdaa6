#include "fixtures.h"
#include "map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names listed(const TempDir& dir) { return MapList((dir.path() / "data").string()).getMaps(); }

TEST(MapListTest, KeepsLevelFilesInSignedByteOrder) {
  struct Case {
    const char* what;
    Names files;
    Names want;
  };
  const Case cases[] = {
      {"plain names", {"map2.txt", "map1.txt", "mapB.txt", "map10.txt", "notes.txt"},
       {"map1.txt", "map2.txt", "mapB.txt"}},
      {"a subdirectory sorts by its full path",
       {"map2.txt", "map1.txt", "mapB.txt", "map10.txt", "notes.txt", "extra/map3.txt"},
       {"extra/map3.txt", "map1.txt", "map2.txt", "mapB.txt"}},
      {"what the pattern finds anywhere at the end",
       {"map.txt", "xmap2.txt", "ma1.txt", "mappp7.txt", "map1.txt.bak", "map1.TXT", "mapA.txt", "mapa.txt",
        "mp1.txt", "deep/er/map9.txt"},
       {"deep/er/map9.txt", "ma1.txt", "map.txt", "mapA.txt", "mapa.txt", "mappp7.txt", "xmap2.txt"}},
      {"bytes above 0x7f come first (signed)", {"map\xc3.txt", "map1.txt", "mapz.txt"},
       {"map\xc3.txt", "map1.txt", "mapz.txt"}},
      {"the separator sorts by its byte", {"amap1.txt", "a/map1.txt", "ab/map1.txt"},
       {"a/map1.txt", "ab/map1.txt", "amap1.txt"}},
      {"no level files", {"readme.md"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "data");
    for (const std::string& f : c.files) dir.write("data/" + f, "=\n");
    MapList list((dir.path() / "data").string());
    EXPECT_EQ(MapList::instance, &list);
    EXPECT_EQ(list.getMaps(), c.want);
    EXPECT_EQ(list.files, c.want);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(list.getMap(static_cast<int>(i)), c.want[i]);
  }
  EXPECT_EQ(MapList::instance, nullptr);
}

TEST(MapListTest, DirectoriesAreEnteredNotListed) {
  TempDir dir;
  dir.write("data/map1.txt", "=\n");
  std::filesystem::create_directories(dir.path() / "data" / "mapX.txt");  // a directory with a level's name
  dir.write("data/mapX.txt/map2.txt", "=\n");
  EXPECT_EQ(listed(dir), (Names{"map1.txt", "mapX.txt/map2.txt"}));
}

TEST(MapListTest, DirectorySymlinksAreNotFollowed) {
  TempDir dir;
  dir.write("data/map1.txt", "=\n");
  dir.write("outside/map7.txt", "=\n");
  namespace fs = std::filesystem;
  fs::create_directory_symlink("..", dir.path() / "data" / "loop");          // back up the tree
  fs::create_directory_symlink("../outside", dir.path() / "data" / "mapL.txt");  // out of it
  fs::create_symlink("map1.txt", dir.path() / "data" / "map2.txt");          // a file: listed
  fs::create_symlink("gone.txt", dir.path() / "data" / "map3.txt");          // dangling: not a level
  EXPECT_EQ(listed(dir), (Names{"map1.txt", "map2.txt"}));
}

TEST(MapListTest, UnreadableDataDirectoryThrows) {
  TempDir dir;
  EXPECT_THROW(MapList((dir.path() / "nothing").string()), std::filesystem::filesystem_error);
  EXPECT_EQ(MapList::instance, nullptr);
}

TEST(MapListTest, ListedNamesLoad) {
  TempDir dir;
  dir.write("data/extra/map3.txt", "= =\n");
  MapList list((dir.path() / "data").string());
  ASSERT_EQ(list.getMaps(), (Names{"extra/map3.txt"}));
  Services services((dir.path() / "data").string());  // the walls ask for their image
  Map map(list.getMap(0), (dir.path() / "data").string());
  EXPECT_EQ(map.width, 3);
  EXPECT_EQ(map.name, "extra/map3.txt");
}

}  // namespace

#include "fixtures.h"
#include "map.h"
#include "maplist.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

TEST(MapListTest, LinkedDirectoriesAreListedAndLoopsEnd) {
  TempDir dir;
  namespace fs = std::filesystem;
  dir.write("data/map1.txt", "=\n");
  dir.write("data/a/b/map4.txt", "=\n");
  dir.write("levels/map7.txt", "=\n");
  dir.write("levels/more/map8.txt", "=\n");
  fs::create_directory_symlink("../levels", dir.path() / "data" / "linked");  // a level folder kept elsewhere
  fs::create_directory_symlink("..", dir.path() / "data" / "a" / "b" / "up");  // back to a/
  fs::create_directory_symlink("../..", dir.path() / "data" / "a" / "root");  // back to the top
  fs::create_directory_symlink(".", dir.path() / "levels" / "more" / "self");
  fs::create_directory_symlink("../../levels", dir.path() / "levels" / "more" / "again");
  fs::create_symlink("map1.txt", dir.path() / "data" / "map2.txt");          // a file: listed
  fs::create_symlink("gone.txt", dir.path() / "data" / "map3.txt");          // dangling: not a level
  fs::create_directory_symlink("nowhere", dir.path() / "data" / "mapX");     // dangling: nothing
  fs::create_symlink("loopy", dir.path() / "data" / "loopy");                // itself: nothing
  // Each directory once: levels/ under "linked", a/ and the top not again.
  EXPECT_EQ(listed(dir), (Names{"a/b/map4.txt", "linked/map7.txt", "linked/more/map8.txt", "map1.txt",
                                "map2.txt"}));
}

TEST(MapListTest, TwoLinksToOneFolderListItOnceUnderTheFirstName) {
  TempDir dir;
  namespace fs = std::filesystem;
  dir.write("levels/map5.txt", "=\n");
  fs::create_directories(dir.path() / "data");
  fs::create_directory_symlink("../levels", dir.path() / "data" / "zz");
  fs::create_directory_symlink("../levels", dir.path() / "data" / "bb");
  EXPECT_EQ(listed(dir), (Names{"bb/map5.txt"}));
}

// Any byte can stand for the pattern's ".", line ends too.
TEST(MapListTest, TheAnyByteOfThePatternIsAnyByte) {
  TempDir dir;
  for (const char* f : {"map\n.txt", "map\r.txt", "ma\r.txt", "map\x7f.txt", "map\xff.txt", "map .txt", "map\n\n.txt"})
    dir.write(std::string("data/") + f, "=\n");
  EXPECT_EQ(listed(dir), (Names{"ma\r.txt", "map\xff.txt", "map\n.txt", "map\r.txt", "map .txt", "map\x7f.txt"}));
}

// As root nothing is unreadable, so the walk runs in a child that has given
// up root, over a tree it may read except for one directory.
TEST(MapListTest, AnUnreadableSubdirectoryIsSkippedWithAWarning) {
  TempDir dir;
  namespace fs = std::filesystem;
  dir.write("data/map1.txt", "=\n");
  dir.write("data/open/map2.txt", "=\n");
  dir.write("data/locked/map3.txt", "=\n");
  dir.write("data/open/deep/shut/map4.txt", "=\n");
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir.path() / "data" / "locked", fs::perms::none);
  fs::permissions(dir.path() / "data" / "open" / "deep" / "shut", fs::perms::none);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    int code = 0;
    try {
      MapList list((dir.path() / "data").string());
      code = list.getMaps() == Names{"map1.txt", "open/map2.txt"} ? 0 : 1;
    } catch (...) {
      code = 2;
    }
    std::fflush(stdout);
    _exit(code);
  }
  close(out[1]);
  std::string printed;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  fs::permissions(dir.path() / "data" / "locked", fs::perms::owner_all);
  fs::permissions(dir.path() / "data" / "open" / "deep" / "shut", fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another list, 2: it threw, 3: could not give up root";
  const std::string data = (dir.path() / "data").string();
  EXPECT_EQ(printed, "warning loading \"" + data + "/locked\" : Permission denied\n"
                     "warning loading \"" + data + "/open/deep/shut\" : Permission denied\n");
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

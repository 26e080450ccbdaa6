#include "fixtures.h"
#include "map.h"
#include "maplist.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Returns the names by value, because the list is a temporary that is gone after this statement.
Names listed(const TempDir& dir) { return MapList((dir.path() / "data").string()).getMaps(); }

TEST(MapListTest, KeepsLevelFilesInSignedByteOrder) {
  struct Case {
    const char* what;
    Names files;
    Names want;
  };
  // The listed names end in "ma", any number of p, one byte of any value and ".txt". In map.txt
  // the p itself is that one byte, while map10.txt has one byte too many. Order compares bytes as
  // signed: 0xc3 counts as -61 and comes before every ASCII character, and "/" (0x2f) comes before
  // letters, so a/map1.txt precedes ab/map1.txt.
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
    // The method, the field and the access by index must all give the same order.
    EXPECT_EQ(list.getMaps(), c.want);
    EXPECT_EQ(list.files, c.want);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(list.getMap(static_cast<int>(i)), c.want[i]);
  }
  // Each list cleared the pointer when it went out of scope.
  EXPECT_EQ(MapList::instance, nullptr);
}

TEST(MapListTest, DirectoriesAreEnteredNotListed) {
  TempDir dir;
  dir.write("data/map1.txt", "=\n");
  std::filesystem::create_directories(dir.path() / "data" / "mapX.txt");  // a directory with a level's name
  dir.write("data/mapX.txt/map2.txt", "=\n");
  // The directory's matching name does not make it a level; it shows only as the prefix of the
  // file inside.
  EXPECT_EQ(listed(dir), (Names{"map1.txt", "mapX.txt/map2.txt"}));
}

TEST(MapListTest, LinkedDirectoriesAreListedAndLoopsEnd) {
  TempDir dir;
  namespace fs = std::filesystem;
  dir.write("data/map1.txt", "=\n");
  dir.write("data/a/b/map4.txt", "=\n");
  dir.write("levels/map7.txt", "=\n");
  dir.write("levels/more/map8.txt", "=\n");
  // A relative target starts from the directory that holds the link, so this one leads from data/
  // to its sibling levels/.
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
  // Made second but used for the listing: the name decides, not the order of creation.
  fs::create_directory_symlink("../levels", dir.path() / "data" / "bb");
  EXPECT_EQ(listed(dir), (Names{"bb/map5.txt"}));
}

// Any byte can stand for the pattern's ".", line ends too.
TEST(MapListTest, TheAnyByteOfThePatternIsAnyByte) {
  TempDir dir;
  for (const char* f : {"map\n.txt", "map\r.txt", "ma\r.txt", "map\x7f.txt", "map\xff.txt", "map .txt", "map\n\n.txt"})
    dir.write(std::string("data/") + f, "=\n");
  // As a signed byte 0xff is -1 and sorts before 0x0a, 0x0d, 0x20 and 0x7f. The name without a p
  // leads because 0x0d is less than "p". The name with two line feeds is left out, since just one
  // byte may stand there.
  EXPECT_EQ(listed(dir), (Names{"ma\r.txt", "map\xff.txt", "map\n.txt", "map\r.txt", "map .txt", "map\x7f.txt"}));
}

// Runs f in a child process with its standard output captured; returns
// what it printed, and f's result as the exit status (-1: it did not exit).
std::pair<int, std::string> inChild(const std::function<int()>& f) {
  int out[2];
  if (pipe(out) != 0) return {-1, ""};
  const pid_t child = fork();
  if (child < 0) return {-1, ""};
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    int code = 0;
    try {
      code = f();
    } catch (...) {
      code = 99;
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
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed};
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

  const auto [code, printed] = inChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
    try {
      MapList list((dir.path() / "data").string());
      return list.getMaps() == Names{"map1.txt", "open/map2.txt"} ? 0 : 1;
    } catch (...) {
      return 2;
    }
  });
  fs::permissions(dir.path() / "data" / "locked", fs::perms::owner_all);
  fs::permissions(dir.path() / "data" / "open" / "deep" / "shut", fs::perms::owner_all);
  EXPECT_EQ(code, 0) << "1: another list, 2: it threw, 3: could not give up root, -1: it did not exit";
  const std::string data = (dir.path() / "data").string();
  EXPECT_EQ(printed, "warning loading \"" + data + "/locked\" : Permission denied\n"
                     "warning loading \"" + data + "/open/deep/shut\" : Permission denied\n");
}

// What the walk printed while listing.
std::pair<Names, std::string> listedAndPrinted(const std::string& data, MapList::Limits limits) {
  Names names;
  const std::string printed = captureStdout([&] { names = MapList(data, limits).getMaps(); });
  return {names, printed};
}

TEST(MapListTest, TheWalkStopsAtItsLimitsWithOneWarning) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  dir.write("data/map1.txt", "=\n");
  for (const char* sub : {"a", "b", "c"}) dir.write(std::string("data/") + sub + "/map2.txt", "=\n");
  const std::string warning = "warning loading \"" + data + "\" : more than ";

  // Directories: the data directory and a/ are walked, b/ would be the third.
  auto [names, printed] = listedAndPrinted(data, {.directories = 2, .entries = 100});
  EXPECT_EQ(names, (Names{"a/map2.txt", "map1.txt"}));
  EXPECT_EQ(printed, warning + "2 directories or 100 entries, the rest is not listed\n");

  // Entries, of every kind: the data directory's four, then one of a/.
  std::tie(names, printed) = listedAndPrinted(data, {.directories = 100, .entries = 5});
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(printed, warning + "100 directories or 5 entries, the rest is not listed\n");

  // At the limits exactly, nothing is left out and nothing is said.
  std::tie(names, printed) = listedAndPrinted(data, {.directories = 4, .entries = 7});
  EXPECT_EQ(names, (Names{"a/map2.txt", "b/map2.txt", "c/map2.txt", "map1.txt"}));
  EXPECT_EQ(printed, "");
}

TEST(MapListTest, AHugeTreeIsCutAtTheDefaultLimits) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  dir.write("data/map1.txt", "=\n");
  const MapList::Limits limits;
  for (size_t i = 0; i < limits.directories; ++i)
    std::filesystem::create_directory(dir.path() / "data" / ("d" + std::to_string(i)));
  Names names;
  const std::string printed = captureStdout([&] { names = MapList(data).getMaps(); });
  EXPECT_EQ(names, (Names{"map1.txt"}));
  EXPECT_EQ(printed, "warning loading \"" + data + "\" : more than " + std::to_string(limits.directories) +
                         " directories or " + std::to_string(limits.entries) + " entries, the rest is not listed\n");
}

// Another file system mounted inside the data directory is not entered; one
// reached through a link is. The mounts are made in a mount namespace of
// the child's own, so nothing outside sees them.
TEST(MapListTest, TheWalkStaysOnItsFileSystemUnlessALinkLeadsAway) {
  TempDir dir;
  namespace fs = std::filesystem;
  dir.write("data/map1.txt", "=\n");
  fs::create_directories(dir.path() / "data" / "mounted");
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directory_symlink("../elsewhere", dir.path() / "data" / "linked");
  const auto [code, printed] = inChild([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    for (const char* at : {"data/mounted", "elsewhere"}) {
      if (mount("none", (dir.path() / at).c_str(), "tmpfs", 0, nullptr) != 0) return 77;
      std::ofstream(dir.path() / at / "map2.txt") << "=\n";
      fs::create_directories(dir.path() / at / "inner");
      std::ofstream(dir.path() / at / "inner" / "map3.txt") << "=\n";
    }
    const Names names = MapList((dir.path() / "data").string()).getMaps();
    std::printf("%zu\n", names.size());
    return names == Names{"linked/inner/map3.txt", "linked/map2.txt", "map1.txt"} ? 0 : 1;
  });
  if (code == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(code, 0) << "1: another list; " << printed;
}

// A path past PATH_MAX cannot be looked at: the level is not listed, and
// the console says so instead of dropping it unseen.
TEST(MapListTest, AnEntryWhosePathIsTooLongIsAWarning) {
  TempDir dir;
  dir.write("data/map1.txt", "=\n");
  // Directories made one below the other through descriptors, until the
  // path of a level inside the last one is just past PATH_MAX.
  std::string path = (dir.path() / "data").string();
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string level = "map2.txt";
  while (path.size() + 1 + level.size() < PATH_MAX) {
    const size_t room = PATH_MAX - (path.size() + 1 + level.size());
    const std::string name(std::min<size_t>(200, room > 1 ? room - 1 : 1), 'd');
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(sub, 0);
    fd = sub;
    path += "/" + name;
  }
  const int file = openat(fd, level.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);
  ASSERT_LE(path.size(), static_cast<size_t>(PATH_MAX - 1));  // the directory itself can be read
  Names names;
  const std::string printed = captureStdout([&] { names = MapList((dir.path() / "data").string()).getMaps(); });
  EXPECT_EQ(names, (Names{"map1.txt"}));
  EXPECT_EQ(printed, "warning loading \"" + path + "/" + level + "\" : File name too long\n");
}

TEST(MapListTest, UnreadableDataDirectoryThrows) {
  TempDir dir;
  EXPECT_THROW(MapList((dir.path() / "nothing").string()), std::filesystem::filesystem_error);
  // An object whose constructor throws gets no destructor call, so the constructor itself must not
  // leave the pointer set.
  EXPECT_EQ(MapList::instance, nullptr);
}

TEST(MapListTest, ListedNamesLoad) {
  TempDir dir;
  dir.write("data/extra/map3.txt", "= =\n");
  MapList list((dir.path() / "data").string());
  // ASSERT rather than EXPECT, because getMap(0) below needs an entry.
  ASSERT_EQ(list.getMaps(), (Names{"extra/map3.txt"}));
  Services services((dir.path() / "data").string());  // the walls ask for their image
  Map map(list.getMap(0), (dir.path() / "data").string());
  EXPECT_EQ(map.width, 3);
  EXPECT_EQ(map.name, "extra/map3.txt");
}

}  // namespace

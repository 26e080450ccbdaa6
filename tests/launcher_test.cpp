// The launcher's pieces on real directories: what it refuses, what it makes
// and what it removes (the end-to-end cases run it whole, installed).
#include "launch.h"

#include "fixtures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace launcher;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so comparing with non-empty
// text also proves that the file is there. Links are followed.
std::string contents(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A normal exit keeps its code in the second byte and leaves the signal bits below it zero:
// exited(1) is 256. A bare SIGKILL used as a status therefore means death by that signal.
int exited(int code) { return code << 8; }  // a wait status

// A descriptor that closes itself.
struct Fd {
  // Negative means there is nothing to close, so the result of a failed open can be stored here as
  // it is. Keep one Fd for each descriptor, since a copy would close the same number again.
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// An absolute value wins. Otherwise the suffix is joined to home, with one slash even when home
// already ends in one, and a home that is unset, empty or relative gives an empty string.
TEST(Launcher, XdgBaseTakesAbsolutePathsOnly) {
  struct Row {
    const char* value;
    const char* home;
    std::string expected;
  } rows[] = {
      {"/x/state", "/home/p", "/x/state"},
      {nullptr, "/home/p", "/home/p/.local/state"},
      {"", "/home/p/", "/home/p/.local/state"},
      {"relative", "/home/p", "/home/p/.local/state"},
      {nullptr, "home", ""},
      {nullptr, "", ""},
      {nullptr, nullptr, ""},
      {"relative", nullptr, ""},
  };
  for (const Row& row : rows) {
    // Null pointers are replaced before the strings are built, because std::string must not be
    // constructed from null.
    SCOPED_TRACE(std::string(row.value ? row.value : "(unset)") + " / " + (row.home ? row.home : "(unset)"));
    EXPECT_EQ(xdgBase(row.value, row.home, ".local/state"), row.expected);
  }
}

// Two things must hold together: the program exited by itself with code 1, and one complete line
// of its output equals a known sound error. More text before or after the error on the same line
// makes it a different line.
TEST(Launcher, OnlyTheSoundManagersLinesWithStatusOneAreASoundFailure) {
  struct Row {
    std::vector<std::string> pieces;  // fed one after another
    int waitStatus;
    bool expected;
  } rows[] = {
      {{"Error: SoundManager ERROR: Mix_OpenAudio\n"}, exited(1), true},
      {{"ALSA lib: no card\n", "Error: SDL_Init ERROR\n"}, exited(1), true},
      {{"Error: SoundMan", "ager ERROR: Mix_Open", "Audio\n"}, exited(1), true},  // split across reads
      {{"Error: SoundManager ERROR: Mix_OpenAudio\n"}, exited(0), false},
      {{"Error: SoundManager ERROR: Mix_OpenAudio\n"}, exited(2), false},
      {{"Error: SoundManager ERROR: Mix_OpenAudio\n"}, SIGKILL, false},  // killed, not exited
      {{"Error: Couldn't initialize SDL\n"}, exited(1), false},
      {{"Error: replay \"x\" line 1: not a replay file\n"}, exited(1), false},
      {{"Error: SoundManager ERROR: Mix_OpenAudio"}, exited(1), false},  // no end of line yet
      {{"Error: SoundManager ERROR: Mix_OpenAudio and more\n"}, exited(1), false},
      {{"x Error: SDL_Init ERROR\n"}, exited(1), false},
      {{std::string(100000, 'e') + "Error: SDL_Init ERROR\n"}, exited(1), false},
      {{}, exited(1), false},
  };
  for (const Row& row : rows) {
    std::string all;
    for (const std::string& piece : row.pieces) all += piece;
    // The label is cut to 60 characters because one row holds more than 100000.
    SCOPED_TRACE(all.substr(0, 60) + " status " + std::to_string(row.waitStatus));
    // A new scanner for each row, so that no half-read line or earlier match carries over. The
    // pieces go in one by one rather than joined, which makes the scanner itself put a line
    // together across calls.
    SoundLineScanner scanner;
    for (const std::string& piece : row.pieces) scanner.feed(piece);
    EXPECT_EQ(soundFailure(row.waitStatus, scanner), row.expected);
  }
}

TEST(Launcher, LogIsEmptiedOnlyWhenItIsARegularFileOfOneName) {
  TempDir dir;
  // openLog looks the name up relative to this open directory, so the descriptor has to outlive
  // each call below.
  Fd dirFd{::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY)};
  // The links planted below lead to this file. Its text is compared after every refusal, which
  // shows that nothing was emptied through a link before the refusal came.
  const fs::path victim = dir.write("victim.txt", "the player's own file\n");

  // None yet: made for the player alone.
  std::string error;
  {
    Fd log{openLog(dirFd.fd, "quibbleton.log", error)};
    ASSERT_GE(log.fd, 0) << error;
  }
  // The whole mode is compared, so it has to be exactly 0600, with no bit for group or others.
  EXPECT_EQ(fs::status(dir.path() / "quibbleton.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // A regular file: emptied, appended to.
  dir.write("quibbleton.log", "an earlier run\n");
  {
    Fd log{openLog(dirFd.fd, "quibbleton.log", error)};
    ASSERT_GE(log.fd, 0) << error;
    ASSERT_EQ(::write(log.fd, "new\n", 4), 4);
  }
  // Only the new text is left: the earlier run's line went when the log was opened, not when it
  // was written.
  EXPECT_EQ(contents(dir.path() / "quibbleton.log"), "new\n");

  struct Row {
    const char* what;
    // Puts the obstacle at the path that openLog is then asked to open.
    std::function<void(const fs::path&)> plant;
    std::string error;
  } rows[] = {
      {"a link", [&](const fs::path& p) { fs::create_symlink(victim, p); }, "log is a link"},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(dir.path() / "none", p); }, "log is a link"},
      {"a hard link", [&](const fs::path& p) { fs::create_hard_link(victim, p); }, "log has another name (a hard link)"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "log is not a regular file"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "log: Is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path at = dir.path() / "log";
    row.plant(at);
    // The error string is shared by all rows and compared whole, so each refusal must replace the
    // previous text rather than add to it.
    Fd log{openLog(dirFd.fd, "log", error)};
    EXPECT_LT(log.fd, 0);
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(contents(victim), "the player's own file\n");
    // Removes the planted name itself and not what a link leads to, so the victim is still there
    // for the next row and the name is free again.
    fs::remove(at);
  }
}

TEST(Launcher, OwnDirectoryIsMadeAndALinkOrAnotherKindIsRefused) {
  TempDir dir;
  std::string error;
  {
    // Neither a nor a/b exists yet; the true argument allows the missing parents to be made on the
    // way to the last directory.
    Fd made{openOwnDirectory(dir.str() + "/a/b", "quibbleton", true, error)};
    ASSERT_GE(made.fd, 0) << error;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/quibbleton"));
  EXPECT_EQ(fs::status(dir.path() / "a/b/quibbleton").permissions(), fs::perms::owner_all);

  // The link leads to a real directory of the same user, so being a link is the only reason left
  // to refuse it.
  fs::create_directory(dir.path() / "target");
  fs::create_symlink(dir.path() / "target", dir.path() / "linked");
  Fd linked{openOwnDirectory(dir.str(), "linked", false, error)};
  EXPECT_LT(linked.fd, 0);
  EXPECT_EQ(error, dir.str() + "/linked is a link");

  dir.write("file", "x");
  Fd file{openOwnDirectory(dir.str(), "file", false, error)};
  EXPECT_LT(file.fd, 0);
  EXPECT_EQ(error, dir.str() + "/file: Not a directory");

  fs::create_directory(dir.path() / "shared");
  // The mode is set in a separate step because the umask would take bits away from a mode given at
  // creation. The directory still belongs to the user running the test, so here it is the access
  // for others that gets it refused.
  fs::permissions(dir.path() / "shared", fs::perms::all);
  Fd shared{openOwnDirectory(dir.str(), "shared", false, error)};
  EXPECT_LT(shared.fd, 0);
  EXPECT_EQ(error, dir.str() + "/shared is not a directory of your own");

  // Without makeParent a missing parent stays missing.
  Fd missing{openOwnDirectory(dir.str() + "/none", "quibbleton", false, error)};
  EXPECT_LT(missing.fd, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "none"));
}

TEST(Launcher, RemoveTreeNeverFollowsALink) {
  TempDir dir;
  // This lies outside the tree but is reachable through both links planted in it, one to its
  // folder and one to the file itself.
  const fs::path kept = dir.write("outside/keep", "keep");
  dir.write("tree/a/b/file", "x");
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "tree/a/link");
  fs::create_symlink(kept, dir.path() / "tree/filelink");
  Fd dirFd{::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY)};
  EXPECT_TRUE(removeTree(dirFd.fd, "tree"));
  // symlink_status looks at the name without following it, so even a dangling link left at this
  // path would count as still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "tree")));
  EXPECT_EQ(contents(kept), "keep");
  EXPECT_TRUE(removeTree(dirFd.fd, "tree"));  // already gone
}

TEST(Launcher, RunDirectoriesAreOnePerStartAndEachLinksTheWholeFolders) {
  TempDir dir;
  const fs::path installed = dir.path() / "installed";
  dir.write("installed/config.txt", "installed bindings");
  dir.write("installed/map1.txt", "=@x=");
  dir.write("installed/sub/map2.txt", "=@x=");
  const fs::path bindings = dir.write("player/config.txt", "player's bindings");
  dir.write("player/levels/map1.txt", "=@x=");
  fs::create_directory(dir.path() / "base");
  Fd base{::open((dir.path() / "base").c_str(), O_RDONLY | O_DIRECTORY)};
  // Each pair is a name inside data and the path its link leads to. config.txt also exists among
  // the installed files, while yours is a name only the player's side has.
  const std::vector<std::pair<std::string, std::string>> own{{"config.txt", bindings.string()},
                                                             {"yours", (dir.path() / "player/levels").string()}};
  std::string error;
  // Both objects live at the same time, as two games started together would, so the second start
  // must find a name of its own and leave the first directory alone.
  RunDirectory first, second;
  // make() creates the directory and has to succeed before fill() can put the links into it. The
  // base is given both as a descriptor and as the path that path() is built on.
  ASSERT_TRUE(first.make(base.fd, dir.str() + "/base", error)) << error;
  ASSERT_TRUE(first.fill(installed.string(), own, error)) << error;
  ASSERT_TRUE(second.make(base.fd, dir.str() + "/base", error)) << error;
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(fs::path(first.path()).parent_path(), dir.path() / "base");
  EXPECT_EQ(fs::path(first.path()).filename().string().rfind("run.", 0), 0u);

  const fs::path data = fs::path(first.path()) / "data";
  // The player's own entry takes the place of the installed file of the same name.
  EXPECT_EQ(fs::read_symlink(data / "config.txt"), bindings);
  EXPECT_EQ(fs::read_symlink(data / "yours"), dir.path() / "player/levels");
  EXPECT_EQ(fs::read_symlink(data / "sub"), installed / "sub");  // a folder: one link
  EXPECT_EQ(fs::read_symlink(data / "map1.txt"), installed / "map1.txt");
  // The entries are config.txt, map1.txt, sub and yours. The installed config.txt adds no fifth
  // entry because its name is already taken.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 4);

  // A third start sweeps nothing that is locked; removal leaves the targets.
  RunDirectory third;
  ASSERT_TRUE(third.make(base.fd, dir.str() + "/base", error)) << error;
  EXPECT_TRUE(fs::exists(first.path()));
  EXPECT_TRUE(fs::exists(second.path()));
  // Copied before the removal, so the check below does not depend on what path() returns
  // afterwards.
  const std::string firstPath = first.path();
  EXPECT_TRUE(first.remove());
  EXPECT_FALSE(fs::exists(firstPath));
  EXPECT_EQ(contents(bindings), "player's bindings");
  EXPECT_TRUE(fs::exists(dir.path() / "player/levels/map1.txt"));
  EXPECT_TRUE(fs::exists(installed / "sub/map2.txt"));
}

// make() also clears the base of leftovers. The lock decides for names that start with "run.", and
// the age decides for those that start with "new.".
TEST(Launcher, ARunDirectoryNobodyHoldsIsSweptAndOneTheGameHoldsIsNot) {
  TempDir dir;
  fs::create_directories(dir.path() / "base/run.stale/data");
  // The stale directory is not empty and holds a link, so sweeping it has to remove a whole tree
  // and still leave the link's target, which is read at the end.
  fs::create_symlink(dir.write("target", "kept"), dir.path() / "base/run.stale/data/link");
  fs::create_directories(dir.path() / "base/run.held");
  fs::create_directories(dir.path() / "base/run");  // an older launcher's: not ours to sweep
  // Being made (not locked yet) by another start, and left half made by one
  // that was killed two minutes ago.
  fs::create_directories(dir.path() / "base/new.making");
  fs::create_directories(dir.path() / "base/new.abandoned");
  // The two "new." directories differ only in age, so moving this one's time back is what marks it
  // as abandoned.
  fs::last_write_time(dir.path() / "base/new.abandoned", fs::file_time_type::clock::now() - std::chrono::minutes(2));
  Fd held{::open((dir.path() / "base/run.held").c_str(), O_RDONLY | O_DIRECTORY)};
  // A flock lock belongs to the open file description, which the child shares after fork. It stays
  // held until the last descriptor for it is closed.
  ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);
  // The lock is held by another process, as a game holds it.
  const pid_t holder = ::fork();
  // The child only keeps its copy of the descriptor open. It must not return into the test
  // framework, so it waits for the signal sent at the end.
  if (holder == 0) {
    ::pause();
    ::_exit(0);
  }
  ::close(held.fd);
  // The parent's number is closed and may be handed out again by the very next open. Without this
  // the destructor would close whatever descriptor has that number by then.
  held.fd = -1;

  Fd base{::open((dir.path() / "base").c_str(), O_RDONLY | O_DIRECTORY)};
  std::string error;
  RunDirectory run;
  ASSERT_TRUE(run.make(base.fd, dir.str() + "/base", error)) << error;
  EXPECT_FALSE(fs::exists(dir.path() / "base/run.stale"));
  EXPECT_TRUE(fs::exists(dir.path() / "base/run.held"));
  EXPECT_TRUE(fs::exists(dir.path() / "base/run"));
  EXPECT_TRUE(fs::exists(dir.path() / "base/new.making"));
  EXPECT_FALSE(fs::exists(dir.path() / "base/new.abandoned"));
  EXPECT_EQ(contents(dir.path() / "target"), "kept");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

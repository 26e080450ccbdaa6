// The quibbleton-check program: its output format, the summary and the exit
// statuses, run as a level author runs it.
#include "runprogram.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// Runs the checker in dir with the given arguments (shell words).
Outcome check(const TempDir& dir, const std::string& args) {
  // The checker runs inside dir, so its messages show the names just as they were given.
  // QB_CHECKER is a string literal joined in at compile time. The arguments go to the shell
  // unquoted, so a name with a space or a control byte needs its own single quotes.
  const std::string command = "cd '" + dir.str() + "' && '" QB_CHECKER "' " + args + " >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  Outcome run;
  // system() returns a wait status, not an exit code. Without a normal exit the status keeps the
  // value that Outcome starts with.
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = slurp(dir.path() / "stdout.txt");
  run.err = slurp(dir.path() / "stderr.txt");
  return run;
}

// Five by three tiles, closed all round, with the hero at 2:2 and the enemy at 2:4.
const char* const kGood = "=====\n=@ x=\n=====\n";

}  // namespace

TEST(LevelCheckProgram, CleanFilesExitZeroAndPrintNothing) {
  TempDir dir;
  dir.write("map1.txt", kGood);
  // Both rows are six tiles wide. A carriage return counted as a tile would show up here as an
  // unknown character.
  dir.write("map2.txt", "======\r\n=@ xx=\r\n======\r\n");
  const Outcome run = check(dir, "map1.txt map2.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(LevelCheckProgram, ProblemsAsFileLineColumnMessageAndStatusOne) {
  TempDir dir;
  dir.write("map1.txt", kGood);
  dir.write("bad map.txt", "=====\n=@#x=\n=====\n");
  const Outcome run = check(dir, "map1.txt 'bad map.txt'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "bad map.txt:2:3: unknown character '#' (0x23); a level holds only '=' (wall), 'x' (enemy), '@' (hero) "
            "and spaces\n");
  EXPECT_EQ(run.err, "");
}

TEST(LevelCheckProgram, FileNamesReachTheTerminalEscaped) {
  TempDir dir;
  // A name that would retitle the window and clear the screen if printed raw.
  const std::string name = "\x1B]0;owned\x07\x1B[2Jmap1.txt";
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2Jmap1.txt";
  dir.write(name, "=====\n=@#x=\n=====\n");
  // The first file has a problem and the second does not exist. The status is 2, so the read error
  // outranks the problem, yet both are reported.
  const Outcome run = check(dir, "--verbose '" + name + "' 'gone\x1B[2J.txt'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, shown + ":2:3: unknown character '#' (0x23); a level holds only '=' (wall), 'x' (enemy), '@' "
                             "(hero) and spaces\n" +
                         shown + ": 5 x 3 tiles, 1 enemy, 1 problem\n");
  EXPECT_EQ(run.err, "quibbleton-check: gone\\x1b[2J.txt: No such file or directory\n");
  // An unknown option is echoed too and gets the same escaping. Finding the text at position 0
  // with rfind(text, 0) means that the output begins with it.
  EXPECT_EQ(check(dir, "'--\x1B[2J'").err.rfind("quibbleton-check: unknown option '--\\x1b[2J'\n", 0), 0u);
}

TEST(LevelCheckProgram, VerboseAddsASummaryLinePerFile) {
  TempDir dir;
  dir.write("map1.txt", kGood);
  // The middle row has only five bytes in a grid six wide, and the missing tile counts as open.
  // The hero walks from 2:2 to the edge at 2:6. The enemy shares that open area and gets no second
  // message.
  dir.write("map2.txt", "======\n=@ x \n======\n");
  // An empty file still gets its summary line, with zero for both sizes.
  dir.write("map3.txt", "");
  const Outcome run = check(dir, "--verbose map1.txt map2.txt map3.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "map1.txt: 5 x 3 tiles, 1 enemy, ok\n"
            "map2.txt:2:2: the hero can reach the edge of the grid at 2:6 through open tiles: the level is not "
            "closed by walls\n"
            "map2.txt: 6 x 3 tiles, 1 enemy, 1 problem\n"
            "map3.txt:1:1: empty file: a level needs at least one line\n"
            "map3.txt: 0 x 0 tiles, 0 enemies, 1 problem\n");
  EXPECT_EQ(check(dir, "-v map1.txt").out, "map1.txt: 5 x 3 tiles, 1 enemy, ok\n");
}

TEST(LevelCheckProgram, UsageAndReadErrorsExitTwo) {
  TempDir dir;
  dir.write("map1.txt", "=====\n=@#x=\n=====\n");
  struct Case {
    const char* args;
    const char* errStart;  // standard error begins with this
  };
  const Case cases[] = {
      {"", "usage: quibbleton-check [--verbose] FILE..."},
      {"--verbose", "usage: quibbleton-check"},
      {"--frobnicate map1.txt", "quibbleton-check: unknown option '--frobnicate'\nusage:"},
      {"missing.txt", "quibbleton-check: missing.txt: No such file or directory\n"},
      {"map1.txt .", "quibbleton-check: .: is a directory\n"},  // a read error wins over a problem
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome run = check(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
  }
  // The other files are still checked.
  EXPECT_NE(check(dir, "map1.txt .").out.find("map1.txt:2:3: unknown character '#'"), std::string::npos);
  // "--" ends the options.
  dir.write("-v", kGood);
  EXPECT_EQ(check(dir, "-- -v").status, 0);
  // Help that was asked for goes to standard output with status 0, whereas the usage text after a
  // mistake goes to standard error with status 2.
  const Outcome help = check(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: quibbleton-check", 0), 0u);
}

TEST(LevelCheckProgram, AFileFullOfFaultsShowsTheFirstHundred) {
  TempDir dir;
  std::string level = "=====\n=@ x=\n";
  for (int i = 0; i < 150; ++i) level += "=###=\n";  // 3 unknown bytes a line
  level += "=====\n";
  dir.write("map1.txt", level);
  const Outcome run = check(dir, "map1.txt");
  EXPECT_EQ(run.status, 1);
  size_t lines = 0;
  for (char c : run.out) lines += c == '\n';
  // One hundred problems and the closing line that counts the rest.
  EXPECT_EQ(lines, 101u) << run.out;
  EXPECT_NE(run.out.find("map1.txt:35:3: unknown character '#'"), std::string::npos);
  EXPECT_NE(run.out.find("\nmap1.txt: 350 more problems not shown\n"), std::string::npos) << run.out;
}

TEST(LevelCheckProgram, AFileLargerThanAnyLevelIsAProblemNotARead) {
  TempDir dir;
  const auto big = dir.write("map1.txt", "=");
  // Growing the file fills it with zero bytes up to 67108864. Had they been read, each would be an
  // unknown character, but the one reported problem is the size.
  std::filesystem::resize_file(big, 64u << 20);
  const Outcome run = check(dir, "map1.txt");
  // Status 1 and not 2: too large is a problem of the level, not a failure to read it.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("map1.txt:1:1: level too large: the file has 67108864 bytes", 0), 0u) << run.out;
}

// The level checker: each problem it knows, from a small level in memory, and
// every shipped level clean.
#include "levelcheck.h"
#include "levelformat.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Puts a report into the checker's own line format without the file name, both for comparing whole
// reports and for explaining a failed check.
std::string render(const levelcheck::Report& r) {
  std::string out;
  for (const auto& p : r.problems) {
    out += std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + p.message + "\n";
  }
  return out;
}

struct Expected {
  // Both count from 1. Columns are bytes, so a two-byte character moves what follows it by two,
  // but a byte-order mark at the start of the file is left out of the count.
  size_t line, column;
  // Only the beginning is compared, so the explanation after it can be reworded without touching
  // the rows.
  const char* start;  // the message begins with this
};

struct Case {
  const char* name;
  // A std::string rather than a pointer, because one level contains a NUL. That row gives its
  // length, 18, since the text would otherwise end at the NUL.
  std::string level;
  // An empty list means that the level must be clean.
  std::vector<Expected> problems;  // all of them, in order
};

const char* const kClosedRoom = "=====\n=@ x=\n=====\n";

}  // namespace

TEST(LevelCheck, ReportsEachProblemWhereItIs) {
  // Problems of the whole file, such as a missing hero, are placed at 1:1. Reach is tested by
  // moving up, down and sideways only: in the last row the hero at 2:2 touches the open tile 3:3
  // just at a corner, so only the enemy gets out. An open tile on the edge that nobody reaches,
  // such as 3:6 in the third row, is no problem.
  const Case cases[] = {
      {"a closed room", kClosedRoom, {}},
      {"crlf and cr line ends, short lines", "=====\r\n=@ x=\r=====\r\n", {}},
      {"the open rest of a short row, out of reach", "======\n=@ x =\n=====\n======\n", {}},
      {"the open rest of a short row, in reach", "======\n=@ x\n======\n",
       {{2, 2, "the hero can reach the edge of the grid at 2:6 through open tiles"}}},
      {"an unknown printable byte", "=====\n=@#x=\n=====\n", {{2, 3, "unknown character '#' (0x23)"}}},
      {"an upper-case X", "=====\n=@Xx=\n=====\n",
       {{2, 3, "unknown character 'X' (0x58): letters are case-sensitive"}}},
      {"a tab", "=====\n=@\tx=\n=====\n", {{2, 3, "unknown character: a tab (0x09)"}}},
      {"a byte-order mark", "\xEF\xBB\xBF=====\n=@ x=\n=====\n",
       {{1, 1, "unknown characters: a UTF-8 byte-order mark"}}},
      {"a byte-order mark is not part of the width", "\xEF\xBB\xBF=====\n=@ x==\n=====\n",
       {{1, 1, "unknown characters: a UTF-8 byte-order mark"},
        {2, 6, "line too long: 6 bytes, longer than the first line (5 bytes"}}},
      {"first-line columns count from after a byte-order mark", "\xEF\xBB\xBF==#==\n=@ x=\n=====\n",
       {{1, 1, "unknown characters: a UTF-8 byte-order mark"}, {1, 3, "unknown character '#' (0x23)"}}},
      {"a byte-order mark alone", "\xEF\xBB\xBF",
       {{1, 1, "unknown characters: a UTF-8 byte-order mark"}, {1, 1, "empty file"}}},
      {"UTF-8 text, one message per character", "======\n=@\xC3\xA9x=\n======\n",
       {{2, 3, "unknown character: the non-ASCII character U+00E9 (2 bytes"}}},
      {"a lone non-ASCII byte", "=====\n=@\xA9x=\n=====\n", {{2, 3, "unknown character: the non-ASCII byte 0xA9"}}},
      {"a control byte", std::string("=====\n=@\0x=\n=====\n", 18),
       {{2, 3, "unknown character: the control byte 0x00"}}},
      {"a line longer than the first", "=====\n=@ x==\n=====\n",
       {{2, 6, "line too long: 6 bytes, longer than the first line (5 bytes"}}},
      {"an empty file", "", {{1, 1, "empty file"}}},
      {"an empty first line", "\n=====\n=@ x=\n=====\n", {{1, 1, "the first line is empty"}}},
      {"only line ends", "\n\n\n", {{1, 1, "the first line is empty"}}},
      {"no hero", "=====\n=  x=\n=====\n", {{1, 1, "no hero"}}},
      {"two heroes", "======\n=@ x@=\n======\n", {{2, 5, "more than one hero: a level has exactly one '@', the first is at 2:2"}}},
      {"three heroes: each extra one names the first", "=======\n=@x@ @=\n=======\n",
       {{2, 4, "more than one hero: a level has exactly one '@', the first is at 2:2"},
        {2, 6, "more than one hero: a level has exactly one '@', the first is at 2:2"}}},
      {"no enemies", "=====\n=@  =\n=====\n", {{1, 1, "no enemies"}}},
      {"a gap in the wall", "=====\n=@ x \n=====\n",
       {{2, 2, "the hero can reach the edge of the grid at 2:5 through open tiles"}}},
      {"no walls at all", "@x", {{1, 1, "the hero can reach the edge of the grid at 1:1"}}},
      {"an enemy outside the room", "=======\n=@x= x \n=======\n",
       {{2, 6, "an enemy can reach the edge of the grid at 2:7"}}},
      {"a diagonal gap lets nothing through", "=====\n=@===\n== x \n=====\n",
       {{3, 4, "an enemy can reach the edge of the grid at 3:5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const levelcheck::Report r = levelcheck::check(c.level);
    const std::string all = render(r);
    // The count is checked on its own, so one extra or one lost problem fails the row even when
    // the others match.
    EXPECT_EQ(r.problems.size(), c.problems.size()) << all;
    // Different counts would let the loop below index past the end of the shorter list.
    if (r.problems.size() != c.problems.size()) continue;  // the other cases still run
    for (size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(r.problems[i].line, c.problems[i].line) << all;
      EXPECT_EQ(r.problems[i].column, c.problems[i].column) << all;
      EXPECT_EQ(r.problems[i].message.rfind(c.problems[i].start, 0), 0u) << all;
    }
  }
}

TEST(LevelCheck, PrintableNamesEscapeWhatCouldActOnATerminal) {
  // A literal is split after a hex escape where the next character is itself a hex digit, as in
  // "\x9B" "2J"; otherwise the escape would swallow that digit. Whole printable UTF-8 characters
  // pass unchanged. Control characters, broken sequences and direction overrides are escaped byte
  // by byte. The backslash is escaped as well, so a name that contains the text \x1b cannot be
  // confused with one that contains the byte.
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "extra/map1.txt", "extra/map1.txt"},
      {"UTF-8 text", "caf\xC3\xA9/map\xE2\x82\xAC.txt", "caf\xC3\xA9/map\xE2\x82\xAC.txt"},
      {"an escape sequence", "\x1B]0;owned\x07map1.txt", "\\x1b]0;owned\\x07map1.txt"},
      {"a line end", "map\n1.txt", "map\\x0a1.txt"},
      {"DEL", "map\x7F.txt", "map\\x7f.txt"},
      {"a C1 control in UTF-8 (CSI)", "\xC2\x9B" "2J", "\\xc2\\x9b" "2J"},
      {"a lone byte above 0x7F", "map\x9B.txt", "map\\x9b.txt"},
      {"cut UTF-8", "map\xC3", "map\\xc3"},
      {"a direction override", "map\xE2\x80\xAE.txt", "map\\xe2\\x80\\xae.txt"},
      {"the backslash itself", "a\\x1b", "a\\x5cx1b"},
      {"a NUL", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(levelcheck::printableName(c.in), c.out);
  }
}

TEST(LevelCheck, ReportsEveryProblemOfAFileInLineOrder) {
  // The second hero's pocket is open to the right; the first one's is closed
  // (the unknown byte counts as closed); the gap in the top row holds nobody.
  const levelcheck::Report r = levelcheck::check("== ==\n=@#@ \n=====\n");
  // Sorted by line and then by column. The problem that belongs to the whole file comes first
  // through its position 1:1, and two different problems at 2:4 are both kept.
  EXPECT_EQ(render(r),
            "1:1: no enemies: a level needs at least one 'x', or it can never be won\n"
            "2:3: unknown character '#' (0x23); a level holds only '=' (wall), 'x' (enemy), '@' (hero) and spaces\n"
            "2:4: more than one hero: a level has exactly one '@', the first is at 2:2\n"
            "2:4: the hero can reach the edge of the grid at 2:5 through open tiles: the level is not closed by walls\n");
  // Every hero is counted, including the one reported as too many.
  EXPECT_EQ(r.heroes, 2u);
  EXPECT_EQ(r.enemies, 0u);
}

TEST(LevelCheck, SizeAndCounts) {
  // The last row has no line end and still counts, which makes the height 4. The enemies are two
  // in the second row and one in the third.
  const levelcheck::Report r = levelcheck::check("======\n=@xx =\n= x  =\n======");
  EXPECT_TRUE(r.ok()) << render(r);
  EXPECT_EQ(r.width, 6u);
  EXPECT_EQ(r.height, 4u);
  EXPECT_EQ(r.heroes, 1u);
  EXPECT_EQ(r.enemies, 3u);
}

TEST(LevelCheck, RefusesALevelLargerThanTheLoaderTakes) {
  // One line one tile wider than the cap, and a tall level of one column.
  const std::string wide(static_cast<size_t>(levelformat::kMaxTiles) + 1, '=');
  std::string tall;
  // The loop includes the cap itself, so it appends one line more than the cap allows.
  for (int64_t i = 0; i <= levelformat::kMaxTiles; ++i) tall += "=\n";
  // Pointers, so that these very long strings are not copied into the list.
  for (const std::string* level : std::vector<const std::string*>{&wide, &tall}) {
    const levelcheck::Report r = levelcheck::check(*level);
    // Exactly one problem: a level refused for its size gets no further messages, although these
    // also have no hero and no enemies. The check must stop the test here because the next line
    // reads the first element.
    ASSERT_EQ(r.problems.size(), 1u) << render(r);
    EXPECT_EQ(r.problems[0].message.rfind("level too large: ", 0), 0u) << render(r);
  }
  // At the cap it is a level (an open one: nothing but walls, no actors).
  const levelcheck::Report atCap = levelcheck::check(std::string(static_cast<size_t>(levelformat::kMaxTiles), '='));
  for (const auto& p : atCap.problems) EXPECT_EQ(p.message.find("too large"), std::string::npos) << p.message;
}

TEST(LevelCheck, ReadsFilesAndRefusesWhatIsNotALevelFile) {
  TempDir dir;
  std::string content, error;
  // Starts as true, so finding it false after a successful read proves that readFile sets it in
  // that case too.
  bool tooLarge = true;
  EXPECT_TRUE(levelcheck::readFile(dir.write("map1.txt", kClosedRoom).string(), content, error, tooLarge));
  EXPECT_EQ(content, kClosedRoom);
  EXPECT_FALSE(tooLarge);

  // readFile returns false for every refusal. The flag then tells a file that is too large from
  // one that could not be read, and the error text gives the reason.
  EXPECT_FALSE(levelcheck::readFile((dir.path() / "missing.txt").string(), content, error, tooLarge));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(tooLarge);

  EXPECT_FALSE(levelcheck::readFile(dir.str(), content, error, tooLarge));
  EXPECT_EQ(error, "is a directory");

  // A FIFO with no writer: refused at once instead of waiting.
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(levelcheck::readFile(fifo, content, error, tooLarge));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(tooLarge);

  // Reading this device never comes to an end, so the refusal has to come from its kind and not
  // from the amount read.
  EXPECT_FALSE(levelcheck::readFile("/dev/zero", content, error, tooLarge));
  EXPECT_EQ(error, "not a regular file");

  // Larger than any level: refused from its size, unread.
  const fs::path big = dir.path() / "big.txt";
  { std::ofstream(big) << "="; }
  // One byte over the limit, the smallest size that has to be refused.
  fs::resize_file(big, static_cast<uintmax_t>(levelformat::kMaxFileBytes) + 1);
  EXPECT_FALSE(levelcheck::readFile(big.string(), content, error, tooLarge));
  EXPECT_TRUE(tooLarge);
  EXPECT_EQ(error.rfind("level too large: the file has " + std::to_string(levelformat::kMaxFileBytes + 1) + " bytes", 0),
            0u)
      << error;
}

TEST(LevelCheck, EveryShippedLevelIsClean) {
  int levels = 0;
  for (const auto& entry : fs::recursive_directory_iterator(sourceDataDir())) {
    const std::string name = entry.path().filename().string();
    // Picks names that begin with "map" and end in ".txt", so other text files in the data folder
    // are not judged as levels. This is not the rule of levelformat::listed: map10.txt is checked
    // here although it would not be listed.
    if (!entry.is_regular_file() || name.rfind("map", 0) != 0 || entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().string());
    std::string content, error;
    bool tooLarge = false;
    // A file that cannot be read ends the test, since there would be no content to check.
    ASSERT_TRUE(levelcheck::readFile(entry.path().string(), content, error, tooLarge)) << error;
    const levelcheck::Report r = levelcheck::check(content);
    EXPECT_TRUE(r.ok()) << render(r);
    ++levels;
  }
  // With no level found the loop would pass without checking anything, for example when the folder
  // is empty.
  EXPECT_GE(levels, 1);
}

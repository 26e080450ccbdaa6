// Record and replay through the real program: a recording made by the game
// replays to the same hashes, a replay that goes another way names the first
// frame that differs, and a bad file or a bad setting ends the game at once
// with its message.
#include "replay.h"
#include "runprogram.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the game from the source tree (it reads data/ there), with an argument
// it ignores, and these variables set in place of any recording or replay the
// test itself was given; a run that does not end within `seconds` gets
// SIGTERM, which closes the window.
Outcome runGame(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& env,
                int seconds = 120, int stopSignal = SIGTERM, std::vector<int> closedFds = {}) {
  Launch launch{.binary = QB_BINARY,
                .args = {"--ignored"},
                .env = {{"QUIBBLETON_RECORD", nullptr}, {"QUIBBLETON_REPLAY", nullptr}},
                .workDir = QB_SOURCE_DIR,
                .closedFds = std::move(closedFds),
                .seconds = seconds,
                .stopSignal = stopSignal};
  for (const auto& [name, value] : env) launch.env.emplace_back(name, value.c_str());
  return runProgram(dir, launch);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string joined(const std::vector<std::string>& ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\n";
  return s;
}

const std::string kMenus = std::string(QB_SOURCE_DIR) + "/tests/replays/menus.replay";

TEST(ReplayGame, ARecordingOfTheGameReplaysToTheSameHashes) {
  TempDir dir;
  const std::string file = (dir.path() / "session.replay").string();
  // Nobody presses a key: the main menu until SIGTERM closes the window.
  const Outcome rec = runGame(dir, {{"QUIBBLETON_RECORD", file}}, 1);
  EXPECT_EQ(rec.status, 0);
  const std::vector<std::string> ls = lines(slurp(file));
  ASSERT_GE(ls.size(), 5u);
  EXPECT_EQ(ls[0], "quibbleton-replay 1");
  EXPECT_EQ(ls.back().substr(0, 4), "end ");
  EXPECT_EQ(ls.back().substr(ls.back().size() - 5), " stop");

  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", file}});
  EXPECT_EQ(play.status, 0) << play.out;
  EXPECT_NE(play.out.find("every recorded hash matches"), std::string::npos) << play.out;
}

// A hang-up (the terminal or the session gone) ends the game as closing the
// window does, so the recording is whole and replays.
TEST(ReplayGame, AHangUpEndsARecordingWholeAndItReplays) {
  TempDir dir;
  const std::string file = (dir.path() / "session.replay").string();
  const Outcome rec = runGame(dir, {{"QUIBBLETON_RECORD", file}}, 1, SIGHUP);
  EXPECT_EQ(rec.status, 0) << "killed by a signal when -1";
  const std::vector<std::string> ls = lines(slurp(file));
  ASSERT_GE(ls.size(), 5u) << slurp(file);
  EXPECT_EQ(ls.back().substr(ls.back().size() - 5), " stop");
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", file}});
  EXPECT_EQ(play.status, 0) << play.out;
  EXPECT_NE(play.out.find("every recorded hash matches"), std::string::npos) << play.out;
}

// Killed outright (SIGKILL), or by SIGQUIT, which is left to dump core as it
// conventionally does: the recording still holds every pass played, in whole
// lines, and is refused only for its missing end line.
TEST(ReplayGame, AKilledRecordingHoldsEveryPassUpToTheLast) {
  for (const int signal : {SIGKILL, SIGQUIT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const std::string file = (dir.path() / "session.replay").string();
    const Outcome rec = runGame(dir, {{"QUIBBLETON_RECORD", file}}, 1, signal);
    EXPECT_EQ(rec.status, -1);
    const std::string text = slurp(file);
    const std::vector<std::string> ls = lines(text);
    ASSERT_GE(ls.size(), 4u) << text;  // the header and a pass at least
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(ls[3].substr(0, 2), "f ");
    try {
      parseReplay(text);
      ADD_FAILURE() << "parsed";
    } catch (const ReplayError& e) {
      EXPECT_EQ(std::string(e.what()),
                "line " + std::to_string(ls.size() + 1) + ": the file ends without its end line (truncated)");
    }
  }
}

// Started with standard output closed, the game must not hand that
// descriptor to the recording: console lines would land inside it.
TEST(ReplayGame, AClosedStandardOutputNeverBecomesTheRecording) {
  for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(closed.size());
    TempDir dir;
    const std::string file = (dir.path() / "session.replay").string();
    const Outcome rec = runGame(dir, {{"QUIBBLETON_RECORD", file}}, 1, SIGTERM, closed);
    EXPECT_EQ(rec.status, 0);
    const std::string text = slurp(file);
    EXPECT_EQ(text.find("Unhandled exception"), std::string::npos) << text;
    EXPECT_NO_THROW(parseReplay(text)) << text;
  }
}

TEST(ReplayGame, PrintsAHashAFrameWhenTheFileAsks) {
  TempDir dir;
  std::vector<std::string> ls = lines(slurp(kMenus));
  ASSERT_EQ(ls.at(2), "print end");
  ls[2] = "print frames";
  const auto file = dir.write("frames.replay", joined(ls));
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", file.string()}});
  EXPECT_EQ(play.status, 0) << play.out;
  // Frame 1 is on line 4; its hash is the line's last field.
  const std::string first = ls.at(3).substr(ls[3].rfind(' ') + 1);
  EXPECT_NE(play.out.find("frame 1 hash " + first + "\n"), std::string::npos) << play.out;
  const size_t frames = ls.size() - 4;
  EXPECT_NE(play.out.find("frame " + std::to_string(frames) + " hash "), std::string::npos);
}

// A changed file replays until the change shows and names that frame.
struct Tamper {
  const char* what;
  size_t line;                                    // 1-based line of the file to change
  std::string (*change)(const std::string& line);  // the new line
  std::string expected;                           // part of the message
};

void PrintTo(const Tamper& t, std::ostream* os) { *os << t.what; }

class ReplayDiffers : public testing::TestWithParam<Tamper> {};

TEST_P(ReplayDiffers, NamingTheFirstFrameThatDiffers) {
  const Tamper& t = GetParam();
  TempDir dir;
  std::vector<std::string> ls = lines(slurp(kMenus));
  ASSERT_GT(ls.size(), t.line);
  ls[t.line - 1] = t.change(ls[t.line - 1]);
  const auto file = dir.write("tampered.replay", joined(ls));
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", file.string()}});
  EXPECT_EQ(play.status, 2) << play.out;
  EXPECT_NE(play.out.find("Replay \"" + file.string() + "\": " + t.expected), std::string::npos) << play.out;
  EXPECT_EQ(play.out.find("every recorded hash matches"), std::string::npos);
}

std::string flipLastHexDigit(const std::string& l) {
  std::string s = l;
  s.back() = s.back() == '0' ? '1' : '0';
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Tampered, ReplayDiffers,
    testing::Values(
        // Line 4 is frame 1; frame N is on line N + 3.
        Tamper{"hash", 103, flipLastHexDigit, "frame 100 (line 103) differs: recorded hash "},
        Tamper{"menu_time", 4, [](const std::string& l) { return "f 0.016" + l.substr(3); },
               "frame 1 (line 4): the recording played where the game showed a menu"}),
    [](const testing::TestParamInfo<Tamper>& info) { return std::string(info.param.what); });

TEST(ReplayGame, ADifferentKeyChangesTheCourseFromThatFrameOn) {
  TempDir dir;
  std::vector<std::string> ls = lines(slurp(kMenus));
  // The first pass that lets go of a key: drop that release ('r' -> '.').
  size_t at = 0;
  for (size_t i = 3; i < ls.size() && at == 0; ++i) {
    if (ls[i].rfind("f ", 0) == 0 && ls[i].find('r') != std::string::npos) at = i;
  }
  ASSERT_NE(at, 0u);
  const size_t field = ls[at].find(' ', 2) + 1;
  std::string actions = ls[at].substr(field, 11);
  for (char& c : actions) c = (c == 'r') ? '.' : c;
  ls[at].replace(field, 11, actions);
  const auto file = dir.write("other.replay", joined(ls));
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", file.string()}});
  EXPECT_EQ(play.status, 2) << play.out;
  // The main menu's selection is part of the state: the very frame differs.
  const size_t frame = at - 2;  // line at + 1 holds frame at - 2
  EXPECT_NE(play.out.find("frame " + std::to_string(frame) + " (line " + std::to_string(at + 1) + ") differs"),
            std::string::npos)
      << play.out;
}

TEST(ReplayGame, TheEndLineIsChecked) {
  TempDir dir;
  std::vector<std::string> ls = lines(slurp(kMenus));
  std::string& end = ls.back();
  ASSERT_EQ(end.substr(end.size() - 5), " exit");
  end = flipLastHexDigit(end.substr(0, end.size() - 5)) + " exit";
  const auto file = dir.write("end.replay", joined(ls));
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", file.string()}});
  EXPECT_EQ(play.status, 2) << play.out;
  EXPECT_NE(play.out.find(": final hash differs: recorded "), std::string::npos) << play.out;

  ls = lines(slurp(kMenus));
  ls.back().replace(ls.back().size() - 4, 4, "stop");
  const auto stopped = dir.write("stop.replay", joined(ls));
  const Outcome again = runGame(dir, {{"QUIBBLETON_REPLAY", stopped.string()}});
  EXPECT_EQ(again.status, 2) << again.out;
  EXPECT_NE(again.out.find(": the game left its loop, the recording did not"), std::string::npos) << again.out;
}

TEST(ReplayGame, ABadFileEndsTheGameAtOnceNamingTheLine) {
  TempDir dir;
  std::vector<std::string> ls = lines(slurp(kMenus));
  ls[9] = "f 0.5 ........... -";
  const auto file = dir.write("bad.replay", joined(ls));
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", file.string()}}, 30);
  EXPECT_EQ(play.status, 1);
  EXPECT_EQ(play.err, "Error: replay \"" + file.string() +
                          "\" line 10: frame time 0.5 is out of range (0 to 0.06666667)\n");
  EXPECT_EQ(play.out, "");
}

TEST(ReplayGame, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", fifo}}, 30);
  EXPECT_EQ(play.status, 1);
  EXPECT_EQ(play.err, "Error: cannot read replay \"" + fifo + "\": Not a regular file (a FIFO)\n");
  const Outcome rec = runGame(dir, {{"QUIBBLETON_RECORD", fifo}}, 30);
  EXPECT_EQ(rec.status, 1);
  EXPECT_EQ(rec.err, "Error: cannot record to \"" + fifo + "\": not a regular file\n");
}

TEST(ReplayGame, RecordAndReplayTogetherAreRefused) {
  TempDir dir;
  const Outcome play = runGame(dir, {{"QUIBBLETON_REPLAY", kMenus}, {"QUIBBLETON_RECORD", dir.str() + "/x"}}, 30);
  EXPECT_EQ(play.status, 1);
  EXPECT_EQ(play.err, "Error: QUIBBLETON_RECORD and QUIBBLETON_REPLAY are both set\n");
}

}  // namespace

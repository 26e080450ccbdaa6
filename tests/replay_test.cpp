// The replay file: its reader refuses every malformed file with the line
// named, what the writer writes reads back the same, and the file is opened
// without trusting what the path names.
#include "replay.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

const std::string kHead = "quibbleton-replay 1\nseed 42\nprint end\n";
// One character per action, eleven in all: the first is held, giving bit 0, and the last is
// released, giving bit 10.
const std::string kFrame = "f 0.016 h.........r 00000000000000ab\n";
// The count has to equal the number of frame records before it, so this line fits only a text with
// exactly one kFrame.
const std::string kEnd = "end 1 00000000000000ab exit\n";

TEST(ReplayFormat, WrittenTextReadsBackTheSame) {
  std::vector<ReplayFrame> frames(4);
  // An all-ones hash is a real value and has to stay distinct from no hash at all, just as the
  // zero hash in the next frame does.
  frames[0].hash = 0xffffffffffffffffull;  // menu pass: no frame time
  frames[1].frameTime = 0.016f;
  // 0x7ff sets the low eleven bits, so every action is held at once.
  frames[1].held = 0x7ff;
  frames[1].hash = 0;
  frames[2].frameTime = 1.0f / 15.0f;  // the clamp itself
  // Bits 0 and 10 released with bit 1 held make the actions field "rh........r". An action has one
  // character, so the two masks must not share a bit if the frame is to read back the same.
  frames[2].released = 0x401;
  frames[2].held = 0x002;
  frames[2].hash = 0x0123456789abcdefull;
  frames[3].frameTime = 0.0f;  // two ticks in one millisecond
  // A seed above 2147483647 shows that the full unsigned 32-bit range survives, which a signed
  // conversion would not manage.
  std::string text = formatHeader(4000000000u, true);
  for (const ReplayFrame& f : frames) text += formatFrame(f);
  text += formatEnd(frames.size(), 0x0123456789abcdefull, false);

  const ReplayLog log = parseReplay(text);
  EXPECT_EQ(log.seed, 4000000000u);
  EXPECT_TRUE(log.printFrames);
  EXPECT_EQ(log.frames, frames);
  EXPECT_EQ(log.finalHash, 0x0123456789abcdefull);
  EXPECT_FALSE(log.exited);
  EXPECT_EQ(log.frameLines, (std::vector<size_t>{4, 5, 6, 7}));
}

TEST(ReplayFormat, FrameTimesSurviveTheTextBitForBit) {
  // Frame times measured from a float tick count are rarely round decimals.
  for (float t : {0.016f, 0.017f, 0.0333333f, 1.0f / 15.0f, 1e-7f, 0.0159999f}) {
    ReplayFrame f;
    f.frameTime = t;
    const ReplayLog log = parseReplay(kHead + formatFrame(f) + formatEnd(1, 0, true));
    // Stops here if the time is missing, because the next line dereferences the optional.
    ASSERT_TRUE(log.frames.at(0).frameTime.has_value());
    // Exact equality is intended: a replay has to feed the game the same float, and a tolerance
    // would hide digits lost in the text.
    EXPECT_EQ(*log.frames[0].frameTime, t);
  }
}

TEST(ReplayFormat, AcceptsCommentsBlankLinesAndCarriageReturns) {
  // Line by line: header, comment, blank, seed, frame, indented comment, end. The first four lines
  // end in CR LF and the rest in LF, so the two endings may be mixed in one file.
  const std::string text = "quibbleton-replay 1\r\n# made by hand\r\n\r\nseed 7\r\n" + kFrame + "  # note\n" + kEnd;
  const ReplayLog log = parseReplay(text);
  EXPECT_EQ(log.seed, 7u);
  EXPECT_FALSE(log.printFrames);  // "end" unless the file asks
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_EQ(log.frames[0].held, 1u);
  EXPECT_EQ(log.frames[0].released, 1u << 10);
  // Comments and blank lines count, so the number is the frame's place in the file as an editor
  // shows it, not its place among the records.
  EXPECT_EQ(log.frameLines[0], 5u);
  EXPECT_TRUE(log.exited);
}

TEST(ReplayFormat, UncheckedHashesAndMenuPasses) {
  // A dash means absent, for the frame time as well as for the hash. Both must come back as empty
  // optionals, not as zero.
  const ReplayLog log = parseReplay(kHead + "f - ........... -\n" + "end 1 0000000000000000 stop\n");
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_FALSE(log.frames[0].frameTime);
  EXPECT_FALSE(log.frames[0].hash);
}

struct BadFile {
  const char* what;
  // A std::string and not a C string, because the "garbage" case contains zero bytes and passes
  // its length of 10 explicitly.
  std::string text;
  std::string message;  // the whole message: the line and the reason
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BadFile. Without it a failure would print the parameter as raw bytes.
void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.what; }

class ReplayRefuses : public testing::TestWithParam<BadFile> {};

TEST_P(ReplayRefuses, NamingTheLine) {
  const BadFile& bad = GetParam();
  try {
    (void)parseReplay(bad.text);
    FAIL() << "accepted";
  } catch (const ReplayError& e) {
    // Compares the whole message, so rewording an error in the parser means changing the table
    // below too.
    EXPECT_EQ(std::string(e.what()), bad.message);
  }
}

const std::string kNotReplay = "line 1: not a replay file (the first line must be \"quibbleton-replay 1\")";

INSTANTIATE_TEST_SUITE_P(
    BadFiles, ReplayRefuses,
    testing::Values(
        BadFile{"empty", "", "line 1: the file is empty"},
        BadFile{"other file", "input {\n up { method = KEY }\n}\n", kNotReplay},
        BadFile{"garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), kNotReplay},
        BadFile{"newer version", "quibbleton-replay 2\n" + kEnd,
                "line 1: version \"2\" is not supported (this game reads version 1)"},
        BadFile{"no version", "quibbleton-replay\n",
                "line 1: version \"\" is not supported (this game reads version 1)"},
        BadFile{"header only", "quibbleton-replay 1\n", "line 2: the file ends without a seed line"},
        BadFile{"truncated before the end line", kHead + kFrame + kFrame,
                "line 6: the file ends without its end line (truncated)"},
        BadFile{"truncated inside a frame", kHead + kFrame + "f 0.01",
                "line 5: a frame has 3 fields (frame time, actions, hash), this one 1"},
        BadFile{"frame time too long", kHead + "f 0.5 ........... -\n" + kEnd,
                "line 4: frame time 0.5 is out of range (0 to 0.06666667)"},
        BadFile{"frame time negative", kHead + "f -0.001 ........... -\n" + kEnd,
                "line 4: frame time -0.001 is out of range (0 to 0.06666667)"},
        BadFile{"frame time not a number", kHead + "f nan ........... -\n" + kEnd,
                "line 4: frame time nan is out of range (0 to 0.06666667)"},
        BadFile{"frame time infinite", kHead + "f inf ........... -\n" + kEnd,
                "line 4: frame time inf is out of range (0 to 0.06666667)"},
        BadFile{"frame time huge", kHead + "f 1e999 ........... -\n" + kEnd,
                "line 4: frame time \"1e999\" is not a number"},
        BadFile{"frame time with a unit", kHead + "f 16ms ........... -\n" + kEnd,
                "line 4: frame time \"16ms\" is not a number"},
        BadFile{"ten actions", kHead + "f 0.016 .......... -\n" + kEnd,
                "line 4: the actions are 11 characters, not 10"},
        BadFile{"unknown action state", kHead + "f 0.016 ....x...... -\n" + kEnd,
                "line 4: action 4 is \"x\", not '.', 'h' or 'r'"},
        BadFile{"binary in the actions", kHead + "f 0.016 ..\x01........ -\n" + kEnd,
                "line 4: action 2 is \"\\x01\", not '.', 'h' or 'r'"},
        BadFile{"short hash", kHead + "f 0.016 ........... abc\n" + kEnd,
                "line 4: hash \"abc\" is not 16 hex digits"},
        BadFile{"signed hash", kHead + "f 0.016 ........... +00000000000000a\n" + kEnd,
                "line 4: hash \"+00000000000000a\" is not 16 hex digits"},
        BadFile{"frame before the seed", "quibbleton-replay 1\n" + kFrame + kEnd,
                "line 2: a frame before the seed line"},
        BadFile{"second seed", kHead + "seed 9\n" + kFrame + kEnd, "line 4: a second seed line"},
        BadFile{"seed too large", "quibbleton-replay 1\nseed 4294967296\n",
                "line 2: the seed is one decimal number from 0 to 4294967295"},
        BadFile{"print something else", "quibbleton-replay 1\nseed 1\nprint all\n",
                "line 3: print is \"end\" or \"frames\""},
        BadFile{"end counts too many", kHead + kFrame + "end 2 00000000000000ab exit\n",
                "line 5: the end line counts 2 frames, the file has 1"},
        BadFile{"end without reason", kHead + kFrame + "end 1 00000000000000ab\n",
                "line 5: the end line is \"end <frames> <16 hex digits> exit|stop\""},
        BadFile{"frames after the end", kHead + kFrame + kEnd + kFrame, "line 6: nothing may follow the end line"},
        BadFile{"unknown record", kHead + "frame 0.016\n" + kEnd, "line 4: unknown record \"frame\""},
        BadFile{"very long garbage", kHead + std::string(100, 'z') + "\n",
                "line 4: unknown record \"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\""}),
    [](const testing::TestParamInfo<BadFile>& info) {
      std::string name;
      // GoogleTest allows only letters, digits and underscores here, so "frame time too long"
      // becomes "frame_time_too_long". Names must stay unique after this replacement. The cast is
      // needed because isalnum is undefined for negative char values.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// ---------------------------------------------------------------------------
// Opening the file

std::string readError(const std::string& path) {
  try {
    (void)readReplayFile(path);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Stands for success and matches none of the expected messages, so a path that is wrongly
  // accepted fails the comparison.
  return "(read)";
}

TEST(ReplayFile, ReadsARegularFile) {
  TempDir dir;
  const std::string text = kHead + kFrame + kEnd;
  const auto path = dir.write("a.replay", text);
  EXPECT_EQ(readReplayFile(path.string()), text);
}

TEST(ReplayFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer would block a plain open for good.
  auto pending = std::async(std::launch::async, [&] { return readError(fifo); });
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked on a FIFO";
  EXPECT_EQ(pending.get(), "cannot read replay \"" + fifo + "\": Not a regular file (a FIFO)");
  // A device that never reaches its end, so it has to be refused by its type and not by reading up
  // to the cap.
  EXPECT_EQ(readError("/dev/zero"), "cannot read replay \"/dev/zero\": Not a regular file (a character device)");
  EXPECT_EQ(readError(dir.str()), "cannot read replay \"" + dir.str() + "\": Is a directory");
  const std::string missing = (dir.path() / "missing").string();
  EXPECT_EQ(readError(missing), "cannot read replay \"" + missing + "\": No such file or directory");
}

TEST(ReplayFile, RefusesAFileAboveTheCapBeforeReadingIt) {
  TempDir dir;
  const std::string big = (dir.path() / "big.replay").string();
  { std::ofstream(big) << kHead; }
  std::filesystem::resize_file(big, kMaxReplayBytes + 1);  // sparse: costs no disk
  // The cap is 64 * 1024 * 1024 = 67108864 bytes, and this file is one byte over it.
  EXPECT_EQ(readError(big), "cannot read replay \"" + big + "\": File too large (more than 67108864 bytes)");
  std::filesystem::resize_file(big, kMaxReplayBytes);
  // The content is the header followed by zero bytes, which is no valid replay. Reading checks the
  // kind of file and its size, and leaves the format to parseReplay.
  EXPECT_EQ(readReplayFile(big).size(), kMaxReplayBytes);  // the cap itself is allowed
}

std::string recordError(const std::string& path) {
  try {
    // Constructing is the whole test: the path is opened and checked here, before any call to
    // start.
    Recorder recorder(path);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(opened)";
}

TEST(ReplayFile, RecordsOnlyIntoARegularFile) {
  TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so the attempt
  // runs on its own thread.
  auto pending = std::async(std::launch::async, [&] { return recordError(fifo); });
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked on a FIFO";
  // Unlike the reader, the recorder gives one message for a FIFO, a device and a directory,
  // without naming the kind.
  EXPECT_EQ(pending.get(), "cannot record to \"" + fifo + "\": not a regular file");
  EXPECT_EQ(recordError("/dev/null"), "cannot record to \"/dev/null\": not a regular file");
  EXPECT_EQ(recordError(dir.str()), "cannot record to \"" + dir.str() + "\": not a regular file");
  // The parent directory "no" does not exist, and the recorder reports that instead of creating
  // it.
  const std::string nowhere = (dir.path() / "no" / "such.replay").string();
  EXPECT_EQ(recordError(nowhere), "cannot record to \"" + nowhere + "\": No such file or directory");
}

TEST(ReplayFile, ARecordingNeverStartedLeavesAnEmptyFile) {
  TempDir dir;
  const std::string path = (dir.path() / "old.replay").string();
  { std::ofstream(path) << std::string(1000, 'x'); }  // what was there goes
  { Recorder recorder(path); }
  // Zero shows two things: opening discarded the 1000 old bytes, and neither the constructor nor
  // the destructor writes a header when start was not called.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

}  // namespace

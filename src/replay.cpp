/*
 * Records a session's inputs as lines of text and plays such a text back, checking that the game
 * reaches the same states. Both sides hook into Time and InputManager through taps: the recorder
 * notes what passes through, the replayer puts the logged values in its place. After each game
 * pass endPass hashes the state and writes or compares it, and finish settles the final hash and
 * how the session ended. start has to come before the first pass, since it seeds the random
 * generators and installs the taps.
 */
#include "replay.h"

#include "game.h"
#include "inputmanager.h"
#include "menu.h"
#include "platform.h"
#include "readfile.h"
#include "rng.h"
#include "soundmanager.h"
#include "statehash.h"
#include "time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

constexpr std::string_view kMagic = "quibbleton-replay";

std::string shortest(float value) { return platform::shortestFloat(value); }

std::string hex(uint64_t value) {
  // Sixteen digits and the terminating NUL. The zero padding matters because parseHash takes
  // exactly 16 digits: 255 becomes 00000000000000ff.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, value);
  return buf;
}

// A token as it may be shown in a message: printable, and not too long.
std::string shown(std::string_view token) {
  std::string out;
  for (char c : token.substr(0, 32)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      out += c;
    } else {
      // An escaped byte takes four characters and a NUL, so byte 7 appears as \x07 and cannot
      // disturb the terminal.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    }
  }
  if (token.size() > 32) out += "...";
  return out;
}

// Splits on runs of spaces and tabs, so leading, trailing and doubled blanks give no empty tokens.
// The views point into the caller's text and must not outlive it.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Succeeds only if the whole token is a number that fits T: "12x" stops early and 4294967296
// overflows a uint32_t, and both return false.
template <class T>
bool number(std::string_view s, T& value) {
  if (s.empty()) return false;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  return result.ec == std::errc{} && result.ptr == s.data() + s.size();
}

// Being a plain function, this overload wins over the template for float, which sends frame times
// through the platform's own parser.
bool number(std::string_view s, float& value) { return platform::parseFloat(s, value); }

// With the length fixed at 16 digits the value fills 64 bits exactly and cannot overflow.
bool parseHash(std::string_view s, uint64_t& value) {
  if (s.size() != 16) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  return result.ec == std::errc{} && result.ptr == s.data() + s.size();
}

[[noreturn]] void refuse(size_t line, const std::string& why) {
  throw ReplayError("line " + std::to_string(line) + ": " + why);
}

// Takes the tokens of one frame line, the leading "f" included, which is why four tokens mean
// three fields. A "-" for the time or the hash leaves that optional empty.
ReplayFrame parseFrame(size_t line, const std::vector<std::string_view>& t) {
  if (t.size() != 4) refuse(line, "a frame has 3 fields (frame time, actions, hash), this one " +
                                      std::to_string(t.size() - 1));
  ReplayFrame frame;
  if (t[1] != "-") {
    float value = 0;
    if (!number(t[1], value)) refuse(line, "frame time \"" + shown(t[1]) + "\" is not a number");
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too.
    if (!(value >= 0.0f && value <= Time::kMaxFrameTime)) {
      refuse(line, "frame time " + shown(t[1]) + " is out of range (0 to " + shortest(Time::kMaxFrameTime) + ")");
    }
    frame.frameTime = value;
  }
  if (t[2].size() != kReplayActions) {
    refuse(line, "the actions are " + std::to_string(kReplayActions) + " characters, not " +
                     std::to_string(t[2].size()));
  }
  for (int i = 0; i < kReplayActions; ++i) {
    // Character i of the field stands for action i and bit i of the masks: an 'h' in third place
    // (i = 2) sets bit 4 in held. One character per action means that a parsed frame never has an
    // action both held and released.
    const uint16_t bit = static_cast<uint16_t>(1u << i);
    switch (t[2][static_cast<size_t>(i)]) {
      case '.': break;
      case 'h': frame.held |= bit; break;
      case 'r': frame.released |= bit; break;
      default:
        refuse(line, "action " + std::to_string(i) + " is \"" + shown(t[2].substr(static_cast<size_t>(i), 1)) +
                         "\", not '.', 'h' or 'r'");
    }
  }
  if (t[3] != "-") {
    uint64_t hash = 0;
    if (!parseHash(t[3], hash)) refuse(line, "hash \"" + shown(t[3]) + "\" is not 16 hex digits");
    frame.hash = hash;
  }
  return frame;
}

}  // namespace

// Accepts the magic line, then the seed and an optional print line in either order, then the
// frames and one end line. Any breach throws ReplayError with the line number, so a log that is
// returned is complete.
ReplayLog parseReplay(std::string_view text) {
  ReplayLog log;
  size_t lineNo = 0;
  bool haveSeed = false, havePrint = false, ended = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Without a final newline, end is text.size() and pos lands one past it, which ends the loop.
    // A final newline does not produce an extra empty line.
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> t = tokens(line);

    // The first line is judged before blank lines and '#' comments are skipped, so neither may
    // stand above the magic line.
    if (lineNo == 1) {
      if (t.empty() || t[0] != kMagic) {
        refuse(1, "not a replay file (the first line must be \"" + std::string(kMagic) + " " +
                      std::to_string(kReplayVersion) + "\")");
      }
      int version = 0;
      if (t.size() != 2 || !number(t[1], version) || version != kReplayVersion) {
        refuse(1, "version \"" + shown(t.size() > 1 ? t[1] : "") + "\" is not supported (this game reads version " +
                      std::to_string(kReplayVersion) + ")");
      }
      continue;
    }
    if (t.empty() || t[0].front() == '#') continue;
    if (ended) refuse(lineNo, "nothing may follow the end line");

    const std::string_view key = t[0];
    if (key == "f") {
      if (!haveSeed) refuse(lineNo, "a frame before the seed line");
      log.frames.push_back(parseFrame(lineNo, t));
      // Kept in step with frames, index for index, so that Replayer::where can name the file line
      // of a frame even when comments lie between the frames.
      log.frameLines.push_back(lineNo);
    } else if (key == "seed") {
      if (haveSeed) refuse(lineNo, "a second seed line");
      if (!log.frames.empty()) refuse(lineNo, "the seed line comes before the frames");
      if (t.size() != 2 || !number(t[1], log.seed)) {
        refuse(lineNo, "the seed is one decimal number from 0 to 4294967295");
      }
      haveSeed = true;
    } else if (key == "print") {
      if (havePrint) refuse(lineNo, "a second print line");
      if (!log.frames.empty()) refuse(lineNo, "the print line comes before the frames");
      if (t.size() != 2 || (t[1] != "end" && t[1] != "frames")) refuse(lineNo, "print is \"end\" or \"frames\"");
      log.printFrames = t[1] == "frames";
      havePrint = true;
    } else if (key == "end") {
      if (!haveSeed) refuse(lineNo, "the end line before the seed line");
      size_t count = 0;
      if (t.size() != 4 || !number(t[1], count) || !parseHash(t[2], log.finalHash) ||
          (t[3] != "exit" && t[3] != "stop")) {
        refuse(lineNo, "the end line is \"end <frames> <16 hex digits> exit|stop\"");
      }
      // The count catches frame lines lost or added in the middle of the file, which a check for
      // the end line alone would let pass.
      if (count != log.frames.size()) {
        refuse(lineNo, "the end line counts " + std::to_string(count) + " frames, the file has " +
                           std::to_string(log.frames.size()));
      }
      log.exited = t[3] == "exit";
      ended = true;
    } else {
      refuse(lineNo, "unknown record \"" + shown(key) + "\"");
    }
  }
  if (lineNo == 0) refuse(1, "the file is empty");
  // These two checks point one line past the last one read, where the absent line would have
  // stood.
  if (!haveSeed) refuse(lineNo + 1, "the file ends without a seed line");
  if (!ended) refuse(lineNo + 1, "the file ends without its end line (truncated)");
  return log;
}

std::string formatHeader(uint32_t seed, bool printFrames) {
  return std::string(kMagic) + " " + std::to_string(kReplayVersion) + "\nseed " + std::to_string(seed) +
         "\nprint " + (printFrames ? "frames" : "end") + "\n";
}

// The inverse of parseFrame. The frame time is written as the shortest text that reads back as the
// same float, so a replay steps by exactly the recorded amount.
std::string formatFrame(const ReplayFrame& frame) {
  std::string line = "f ";
  line += frame.frameTime ? shortest(*frame.frameTime) : "-";
  line += ' ';
  for (int i = 0; i < kReplayActions; ++i) {
    const uint16_t bit = static_cast<uint16_t>(1u << i);
    // Held comes before released, the same precedence as in the taps of Recorder and Replayer.
    line += (frame.held & bit) ? 'h' : (frame.released & bit) ? 'r' : '.';
  }
  line += ' ';
  line += frame.hash ? hex(*frame.hash) : "-";
  line += '\n';
  return line;
}

std::string formatEnd(size_t frames, uint64_t finalHash, bool exited) {
  return "end " + std::to_string(frames) + " " + hex(finalHash) + (exited ? " exit\n" : " stop\n");
}

// Turns a FileError, whose text is the cause alone, into an error that also names the path.
std::string readReplayFile(const std::string& path) {
  try {
    return readRegularFile(path, kMaxReplayBytes);
  } catch (const FileError& e) {
    throw std::runtime_error("cannot read replay \"" + path + "\": " + e.what());
  }
}

// ---------------------------------------------------------------------------
// Recorder

Recorder::Recorder(const std::string& path) : path_(path) {
  auto fail = [&](const std::string& why) -> std::runtime_error {
    return std::runtime_error("cannot record to \"" + path + "\": " + why);
  };
  // Only a regular file (or a new one) is written: a FIFO, a device or a
  // directory is refused before anything is truncated.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw fail("not a regular file");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) throw fail(std::strerror(errno));
  // The path may name something else by the time it is opened, so the descriptor itself is checked
  // again. Truncation waits for that check, which is why open is not given O_TRUNC.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    throw fail("not a regular file");
  }
  // From here the stream owns the descriptor, and fclose in close releases both.
  file_ = ::fdopen(fd, "w");
  if (!file_) {
    ::close(fd);
    throw fail(std::strerror(errno));
  }
}

Recorder::~Recorder() {
  // Started but not finished (the window closed, an error): the file is
  // still complete, as a session that stopped.
  if (file_ && time_ && !finished_) writeLine(formatEnd(frames_, lastHash_, false));
  close();
}

// Can be called repeatedly: file_ is null after the first call, which also turns later writeLine
// calls into no-ops. The stream's error flag stays set after a failed write, so ignoring fwrite's
// result in writeLine still leads to the warning here.
void Recorder::close() {
  if (!file_) return;
  const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  std::fclose(file_);
  file_ = nullptr;
  if (!ok) std::printf("warning: the recording \"%s\" could not be written completely\n", path_.c_str());
}

void Recorder::writeLine(const std::string& line) {
  if (file_) std::fwrite(line.data(), 1, line.size(), file_);
}

void Recorder::start(uint32_t seed, Time& time, InputManager& input, bool printFrames) {
  time_ = &time;
  input_ = &input;
  Rng::seed(seed);
  CRand::seed(1);  // what an unseeded rand() starts from, whatever ran before
  writeLine(formatHeader(seed, printFrames));
  // Passes the measured time on unchanged, so recording does not alter play. In a pass where this
  // tap is not called, frameTime stays empty and is written as "-", which marks a menu pass.
  time.setFrameTimeTap([this](float measured) {
    pending_.frameTime = measured;
    return measured;
  });
  input.setActionTap([this](std::vector<std::unique_ptr<InputAction>>& actions) {
    // A new pass begins with the actions. This tap has to run before the frame-time tap within a
    // pass, or the reset would discard the time already measured.
    pending_ = {};
    for (int i = 0; i < kReplayActions && static_cast<size_t>(i) < actions.size(); ++i) {
      const auto& action = actions[static_cast<size_t>(i)];
      if (!action) continue;
      const uint16_t bit = static_cast<uint16_t>(1u << i);
      if (action->isDown()) {
        pending_.held |= bit;
      } else if (action->isReleased()) {
        pending_.released |= bit;
      }
    }
  });
}

// Must run once after each pass. The hash goes into this frame's line and is also kept for the end
// line, which repeats the hash of the last pass.
void Recorder::endPass(const Game& game) {
  lastHash_ = replayStateHash(game);
  pending_.hash = lastHash_;
  writeLine(formatFrame(pending_));
  // On disk at the end of every pass: a game killed or dumping core leaves
  // every pass it played, in whole lines.
  if (file_) std::fflush(file_);
  pending_ = {};
  ++frames_;
}

void Recorder::finish(const Game& game) {
  // finished_ stops a second end line, both from another call and from the destructor.
  if (finished_) return;
  writeLine(formatEnd(frames_, lastHash_, !game.running));
  finished_ = true;
  close();
}

// ---------------------------------------------------------------------------
// Replayer

Replayer::Replayer(ReplayLog log) : log_(std::move(log)) {}

Replayer::~Replayer() = default;

// Mirrors Recorder::start: the generators must begin from the same values, here with the seed
// taken from the log, or the random draws would part from the recording.
void Replayer::start(Time& time, InputManager& input) {
  time_ = &time;
  input_ = &input;
  Rng::seed(log_.seed);
  CRand::seed(1);
  // Discards the measured time and returns the recorded one. ticked_ notes that the game asked for
  // a time in this pass, which lets endPass detect the opposite disagreement, a recorded time that
  // was never asked for.
  time.setFrameTimeTap([this](float) {
    ticked_ = true;
    const ReplayFrame& f = log_.frames.at(next_);
    if (!f.frameTime) {
      throw ReplayMismatch(where() + ": the game played where the recording showed a menu");
    }
    return *f.frameTime;
  });
  input.setActionTap([this](std::vector<std::unique_ptr<InputAction>>& actions) {
    ticked_ = false;
    const ReplayFrame& f = log_.frames.at(next_);
    for (int i = 0; i < kReplayActions; ++i) {
      const uint16_t bit = static_cast<uint16_t>(1u << i);
      InputAction* action = static_cast<size_t>(i) < actions.size() ? actions[static_cast<size_t>(i)].get() : nullptr;
      // An unbound action matters only if the recording used it. With '.' in its place there is
      // nothing to reproduce and it is skipped.
      if (!action) {
        if ((f.held | f.released) & bit) throw ReplayMismatch(where() + ": action " + std::to_string(i) + " is not bound");
        continue;
      }
      action->down = (f.held & bit) != 0;
      action->released = !action->down && (f.released & bit) != 0;
    }
  });
}

std::string Replayer::where() const {
  std::string s = "frame " + std::to_string(next_ + 1);
  if (next_ < log_.frameLines.size()) s += " (line " + std::to_string(log_.frameLines[next_]) + ")";
  return s;
}

// Checks the pass just played against frame next_, then moves on. The menu check comes before the
// hash comparison so that this kind of divergence gets the clearer message.
void Replayer::endPass(const Game& game) {
  const ReplayFrame& f = log_.frames.at(next_);
  if (f.frameTime && !ticked_) throw ReplayMismatch(where() + ": the recording played where the game showed a menu");
  lastHash_ = replayStateHash(game);
  if (log_.printFrames) std::printf("frame %zu hash %s\n", next_ + 1, hex(lastHash_).c_str());
  // A frame recorded with "-" for its hash is played but not compared; a later hash can still
  // reveal a difference.
  if (f.hash && *f.hash != lastHash_) {
    throw ReplayMismatch(where() + " differs: recorded hash " + hex(*f.hash) + ", replayed " + hex(lastHash_));
  }
  ++next_;
  // next_ has already advanced, so it is now the number of frames played. If the game stops at
  // frame 5 of 8, the message says frame 5 and 3 more frames.
  if (!game.running && more()) {
    throw ReplayMismatch("frame " + std::to_string(next_) + ": the game left its loop, the recording goes on for " +
                         std::to_string(log_.frames.size() - next_) + " more frames");
  }
}

// Called once the frames are used up. How the session ended is compared first, then the hash of
// the last pass against the end line, which covers a log whose frames carry no hashes.
void Replayer::finish(const Game& game) {
  const std::string last = "frame " + std::to_string(next_);
  if (log_.exited && game.running) throw ReplayMismatch(last + ": the recording left the game here, the replay goes on");
  if (!log_.exited && !game.running) throw ReplayMismatch(last + ": the game left its loop, the recording did not");
  if (lastHash_ != log_.finalHash) {
    throw ReplayMismatch(last + ": final hash differs: recorded " + hex(log_.finalHash) + ", replayed " + hex(lastHash_));
  }
}

// ---------------------------------------------------------------------------
// Session

std::unique_ptr<ReplaySession> ReplaySession::fromEnvironment() {
  const char* record = std::getenv("QUIBBLETON_RECORD");
  const char* replay = std::getenv("QUIBBLETON_REPLAY");
  // A variable set to an empty string counts as unset, so it neither starts a session nor
  // conflicts with the other one. With both unset the result is null.
  if (record && !*record) record = nullptr;
  if (replay && !*replay) replay = nullptr;
  if (!record && !replay) return nullptr;
  if (record && replay) throw std::runtime_error("QUIBBLETON_RECORD and QUIBBLETON_REPLAY are both set");
  std::unique_ptr<ReplaySession> session(new ReplaySession());
  if (replay) {
    session->path_ = replay;
    // Reading and parsing happen here, before the game runs, so a bad replay file is reported at
    // once. The log copies its values out of the text, which may then be dropped.
    const std::string text = readReplayFile(replay);
    try {
      session->replayer_ = std::make_unique<Replayer>(parseReplay(text));
    } catch (const ReplayError& e) {
      throw ReplayError("replay \"" + session->path_ + "\" " + e.what());
    }
  } else {
    session->path_ = record;
    session->recorder_ = std::make_unique<Recorder>(record);
  }
  return session;
}

ReplaySession::~ReplaySession() = default;

Clock ReplaySession::clock() const {
  Clock c;
  // Skipping the wait cannot change the outcome, because the frame-time tap supplies the recorded
  // times in place of the measured ones.
  if (replayer_) c.delay = [](uint32_t) {};  // as fast as the machine allows
  return c;
}

// clockSeed serves a recording only; a replay takes its seed from the log.
void ReplaySession::start(uint32_t clockSeed, Time& time, InputManager& input) {
  if (recorder_) recorder_->start(clockSeed, time, input);
  if (replayer_) replayer_->start(time, input);
}

// A recording runs until the game stops and returns 0. A replay is driven by the number of logged
// frames instead, and returns 0 on a full match or 2 on a mismatch. Only ReplayMismatch is caught;
// other exceptions go to the caller.
int ReplaySession::run(Game& game) {
  if (recorder_) {
    while (game.running) {
      game.pass();
      recorder_->endPass(game);
    }
    recorder_->finish(game);
    return 0;
  }
  try {
    while (replayer_->more()) {
      game.pass();
      replayer_->endPass(game);
    }
    replayer_->finish(game);
  } catch (const ReplayMismatch& e) {
    std::printf("Replay \"%s\": %s\n", path_.c_str(), e.what());
    return 2;
  }
  std::printf("Replay \"%s\": %zu frames, final hash %s, every recorded hash matches\n", path_.c_str(),
              replayer_->frame(), hex(replayer_->finalHash()).c_str());
  return 0;
}

// The shared state hash, and what it leaves out that a session can change:
// the menu on show and its selection, and the volume.
uint64_t replayStateHash(const Game& game) {
  // Recorder and Replayer both hash through this function, so a change to what goes in makes
  // existing recordings mismatch.
  StateHasher h;
  hashState(h);
  h.i32(game.running ? 1 : 0);
  // -1 stands for no menu, since 0 is already taken by MenuType::MAIN and by the first line of a
  // menu.
  h.i32(game.menu ? static_cast<int32_t>(game.menu->type) : -1);
  h.i32(game.menu ? game.menu->selected : -1);
  h.i32(SoundManager::instance->volume);
  return h.value();
}

// Record and replay: a session of the game kept on file and played back frame
// for frame.
//
// QUIBBLETON_RECORD=FILE records a session, QUIBBLETON_REPLAY=FILE plays one
// back (setting both is refused). Without either nothing changes. A recording
// keeps what the game cannot know in advance: the generator's seed, and for
// each pass of the main loop the frame time of play and the eleven actions as
// the input manager computed them (so keyboard and joystick bindings are both
// covered). The C library's rand() (CRand) is set to its unseeded start in both modes.
// A replay hands those back to the game through two seams (the frame clock's
// and the input manager's taps), never waits in flip, and checks the state
// hash after every pass.
//
// The file is text, one record a line ('#' lines and empty lines are ignored
// after the first line; a line may end in "\r\n"):
//
//   quibbleton-replay 1            format and version; must be the first line
//   seed 3735928559                the generator's seed, decimal, 32 bits
//   print end                      what a replay prints: "end" (the final
//                                  hash) or "frames" (one hash a frame)
//   f 0.016 hh.......r. 0123456789abcdef
//                                  one pass: the frame time of play in
//                                  seconds (0 to 0.0666667, "-" in a pass
//                                  that showed a menu), the actions in id
//                                  order ('.' neither, 'h' held, 'r'
//                                  released), the state hash after the pass
//                                  (16 hex digits, "-" for unchecked)
//   end 1234 0123456789abcdef exit the number of passes, the final hash, and
//                                  how the session ended: "exit" (the game
//                                  left its loop) or "stop" (anything else)
//
// Nothing may follow the end line. A file that breaks any rule is refused with
// the line named: "line 12: frame time 0.5 is out of range (0 to 0.0666667)".
//
// Errors: ReplayError (a bad file, its message names the line) and
// std::runtime_error (a file that cannot be opened or read, with its cause);
// a replay that goes another way than its recording ends with a message
// naming the first pass that differs.
#pragma once

#include "screen.h"  // Clock

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class Game;
class InputManager;
class Time;

inline constexpr int kReplayVersion = 1;
inline constexpr int kReplayActions = 11;
// Far above any real session (a line is about 40 bytes: 64 MiB is days of play).
inline constexpr size_t kMaxReplayBytes = size_t{64} << 20;

class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One pass of the main loop.
struct ReplayFrame {
  std::optional<float> frameTime;  // none in a pass without play
  uint16_t held = 0;               // bit i: action i held
  uint16_t released = 0;           // bit i: action i released (never with held)
  std::optional<uint64_t> hash;    // state after the pass; none: not checked
  bool operator==(const ReplayFrame&) const = default;
};

struct ReplayLog {
  uint32_t seed = 0;
  bool printFrames = false;
  std::vector<ReplayFrame> frames;
  uint64_t finalHash = 0;
  bool exited = false;  // the game left its loop in the last pass
  std::vector<size_t> frameLines;  // the file's line of each frame
};

// Parses a whole file's text; throws ReplayError naming the line.
ReplayLog parseReplay(std::string_view text);
// The text of a log, as the recorder writes it (parseReplay reads it back).
std::string formatHeader(uint32_t seed, bool printFrames);
std::string formatFrame(const ReplayFrame& frame);
std::string formatEnd(size_t frames, uint64_t finalHash, bool exited);

// Reads a replay file without trusting it (readRegularFile: no blocking on a
// FIFO, only a regular file, at most kMaxReplayBytes). Throws
// std::runtime_error with the path and the cause.
std::string readReplayFile(const std::string& path);

// The state hash the recorder writes and the replayer checks.
uint64_t replayStateHash(const Game& game);

// Writes a session as it is played. The game's own entry point and the
// programs that make the committed recordings use it the same way: start,
// then endPass after every pass, then finish.
class Recorder {
 public:
  // Opens the file for writing; refuses anything but a regular file (or a
  // new one). Throws std::runtime_error.
  explicit Recorder(const std::string& path);
  ~Recorder();  // a session not finished ends as "stop"
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Seeds the generator and rand(), writes the header and taps the frame
  // clock and the input manager.
  void start(uint32_t seed, Time& time, InputManager& input, bool printFrames = false);
  void endPass(const Game& game);  // writes the pass just played, flushed to the file
  void finish(const Game& game);   // the end line; the file is complete
  size_t frames() const { return frames_; }

 private:
  void writeLine(const std::string& line);
  void close();
  std::string path_;
  std::FILE* file_ = nullptr;
  Time* time_ = nullptr;
  InputManager* input_ = nullptr;
  ReplayFrame pending_;
  uint64_t lastHash_ = 0;
  size_t frames_ = 0;
  bool finished_ = false;
};

// Plays a log back. start, then while more(): the game's pass and endPass;
// then finish. endPass and finish throw ReplayMismatch at the first
// difference.
class ReplayMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Replayer {
 public:
  explicit Replayer(ReplayLog log);
  ~Replayer();
  Replayer(const Replayer&) = delete;
  Replayer& operator=(const Replayer&) = delete;

  void start(Time& time, InputManager& input);  // seeds, taps
  bool more() const { return next_ < log_.frames.size(); }
  void endPass(const Game& game);
  // After the last pass: the end line's checks. Prints the final hash.
  void finish(const Game& game);
  size_t frame() const { return next_; }  // passes checked so far
  uint64_t finalHash() const { return lastHash_; }

 private:
  std::string where() const;  // "frame N (line L)" of the pass under way
  ReplayLog log_;
  Time* time_ = nullptr;
  InputManager* input_ = nullptr;
  size_t next_ = 0;
  uint64_t lastHash_ = 0;
  bool ticked_ = false;
};

// What the entry point runs: a recording or a replay set by the environment.
class ReplaySession {
 public:
  // Null when neither variable is set. Throws (with a message) on a bad or
  // unreadable replay file, a record file that cannot be written, or both set.
  static std::unique_ptr<ReplaySession> fromEnvironment();
  ~ReplaySession();

  bool replaying() const { return replayer_ != nullptr; }
  // The clock for the screen and the frame clock: a replay never waits.
  Clock clock() const;
  // Seeds and taps; clockSeed is the seed the game would use unrecorded.
  void start(uint32_t clockSeed, Time& time, InputManager& input);
  // Runs the game's main loop under the session; returns the exit status
  // (0; 2 when a replay differs from its recording).
  int run(Game& game);

 private:
  ReplaySession() = default;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<Replayer> replayer_;
  std::string path_;
};

// Start-up of the real program: each case runs the built executable in a
// working directory of its own, headless, and reads its status and console.
#include "runprogram.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the game in `dir` with the environment changed by `env` (a null value
// unsets the variable). A run that does not end within 30 s is killed.
// With closedStdout, standard output is a pipe nobody reads any more, as
// after "quibbleton | head -1" once head has its line.
Outcome runGame(const TempDir& dir, const std::vector<std::pair<std::string, const char*>>& env,
                bool closedStdout = false) {
  const Outcome run = runProgram(dir, {.binary = QB_BINARY, .env = env, .closedStdout = closedStdout, .seconds = 30});
  if (run.stopped) ADD_FAILURE() << "the game did not end";
  return run;
}

bool hasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace

// A failure while the first services are made ends the program at once with
// status 1 and its message on standard error.
TEST(Main, StartUpFailuresEndWithStatusOneAndTheMessageOnStandardError) {
  TempDir dir;
  fs::create_directory_symlink(sourceDataDir(), dir.path() / "data");
  const std::string unwritable = (dir.path() / "missing" / "out.raw").string();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, const char*>> env;
    const char* line;
  };
  const Case cases[] = {
      {"no display",
       {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr},
        {"SDL_AUDIODRIVER", "dummy"}},
       "Error: Couldn't initialize SDL"},
      {"no such video driver",
       {{"SDL_VIDEODRIVER", "nosuch"}, {"SDL_AUDIODRIVER", "dummy"}},
       "Error: Couldn't initialize SDL"},
      {"no such audio driver",
       {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "nosuch"}},
       "Error: SDL_Init ERROR"},
      {"audio device cannot open",
       {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "disk"},
        {"SDL_DISKAUDIOFILE", unwritable.c_str()}},
       "Error: SoundManager ERROR: Mix_OpenAudio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = runGame(dir, c.env);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(hasLine(run.err, c.line)) << run.err;
    EXPECT_EQ(run.err.find("Error: "), run.err.rfind("Error: "));  // said once
    EXPECT_EQ(run.out, "");
  }
}

// Everything is read from one data directory: $QB_DATA_DIR when set and not
// empty, else data/ in the working directory. The configuration's path in the
// error line shows which one was used.
TEST(Main, DataDirectoryIsDataInTheWorkingDirectoryUnlessTheEnvironmentNamesOne) {
  TempDir dir;
  const fs::path shared = dir.write("shared/config.txt", "input {\n").parent_path();
  const std::string sharedDir = shared.string();
  struct Case {
    const char* name;
    const char* dataDir;  // QB_DATA_DIR, or null to unset it
    std::string line;
  };
  const Case cases[] = {
      {"unset", nullptr, "Unhandled exception: Cannot read \"data/config.txt\": No such file or directory"},
      {"empty", "", "Unhandled exception: Cannot read \"data/config.txt\": No such file or directory"},
      {"named", sharedDir.c_str(), "Unhandled exception: Error while laoding \"" + sharedDir + "/config.txt\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = runGame(dir, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"QB_DATA_DIR", c.dataDir}});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(hasLine(run.out, c.line)) << run.out;
  }
}

// The console is diagnostics: a standard output nobody reads any more must
// not end the game. Without data/config.txt the game prints the handler's
// line into the closed pipe, then waits and ends as usual.
TEST(Main, AClosedStandardOutputDoesNotEndTheGame) {
  TempDir dir;
  fs::create_directory(dir.path() / "data");
  for (const auto& entry : fs::directory_iterator(sourceDataDir()))
    if (entry.path().filename() != "config.txt")
      fs::create_symlink(entry.path(), dir.path() / "data" / entry.path().filename());
  const std::vector<std::pair<std::string, const char*>> env = {
      {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"QB_DATA_DIR", nullptr}};
  Outcome run = runGame(dir, env, true);
  EXPECT_EQ(run.status, 0) << "killed by a signal when -1";
  EXPECT_EQ(run.err, "");
  // The same run into a file shows what went to the pipe.
  run = runGame(dir, env);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(hasLine(run.out, "Unhandled exception: Cannot read \"data/config.txt\": No such file or directory"))
      << run.out;
}

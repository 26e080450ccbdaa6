// What the page asks of the game beside playing it: whether a player's own
// level or bindings file is one the game takes. Each answer prints the
// game's own lines for what it refuses (the page shows them) and changes
// nothing in the game that is running.
#include "inputmanager.h"
#include "levelcheck.h"

#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The names the game controller registers (game.cpp), in its order and ids.
constexpr std::pair<int, const char*> kActions[] = {
    {0, "up"},    {1, "down"},   {2, "left"},  {3, "right"}, {4, "crouch"},      {6, "escape"},
    {5, "fire"},  {7, "enter"},  {8, "pause"}, {9, "volume_up"}, {10, "volume_down"},
};

constexpr size_t kMaxShown = 100;  // as the level checker

}  // namespace

extern "C" {

// 1 when the level file at path plays; else its problems, one a line, as
// the level checker prints them, under the name shown.
EMSCRIPTEN_KEEPALIVE int qb_check_level(const char* path, const char* shownName) {
  std::string content, error;
  bool tooLarge = false;
  levelcheck::Report report;
  if (!levelcheck::readFile(path, content, error, tooLarge)) {
    std::printf("%s: %s\n", shownName, error.c_str());
    return 0;
  }
  report = levelcheck::check(content);
  size_t shown = 0;
  for (const levelcheck::Problem& p : report.problems) {
    if (shown++ == kMaxShown) break;
    std::printf("%s:%zu:%zu: %s\n", shownName, p.line, p.column, p.message.c_str());
  }
  return report.ok() ? 1 : 0;
}

// 1 when the bindings file at path loads as the game loads data/config.txt;
// else the reader's lines and the game's error. A manager of its own reads
// it; the game's keeps its bindings and stays the instance.
EMSCRIPTEN_KEEPALIVE int qb_check_bindings(const char* path) {
  InputManager* const playing = InputManager::instance;
  int ok = 0;
  try {
    InputManager probe(path);
    for (const auto& [id, name] : kActions) probe.registerAction(id, name);
    probe.loadBindings();
    ok = 1;
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
  }
  InputManager::instance = playing;
  return ok;
}

}  // extern "C"

// The game's own main (src/main.cpp, which web/Makefile compiles under this
// name). Emscripten's runtime misses a main that returns after it has waited
// (to the runtime it returned long before, at its first wait), so the page
// is told here that the game has ended, and with what status.
int qb_main(int argc, char* argv[]);

int main(int argc, char* argv[]) {
  const int status = qb_main(argc, argv);
  std::fflush(stdout);
  EM_ASM({ if (Module.onExit) Module.onExit($0); }, status);
  return status;
}

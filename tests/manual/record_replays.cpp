// Makes the committed recordings in tests/replays/: one session through each
// shipped level, played by the autopilot's perfect mode, and one that walks
// every menu and state. Run it from the repository root after the shipped
// levels change (the recordings then no longer match):
//
//   build/tests/record_replays            (writes tests/replays/*.replay)
//
// The game is the real one, made as its entry point makes it over data/, with
// the recorder attached the way QUIBBLETON_RECORD attaches it; only the clock
// (16 ms a pass) and the key table (the script's) are this program's.
#include "autopilot.h"
#include "replay.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace {

using actors::World;

class Session {
 public:
  Session(const std::string& path, uint32_t seed)
      : world_({"data", false}), recorder_(path) {
    recorder_.start(seed, *world_.services.time, *world_.input);
    game_ = std::make_unique<Game>(Game::NoLoop{}, "data");
  }
  ~Session() {
    game_->level.reset();
    game_.reset();
  }

  // One pass of the main loop, recorded. The clock moves only by the waits
  // of flip, so each pass of play lasts exactly 16 ms.
  void pass() {
    game_->pass();
    recorder_.endPass(*game_);
  }
  void idle(int passes) {
    for (int i = 0; i < passes && game_->running; ++i) pass();
  }
  // Held for two passes, released in the third: the game acts on release.
  void tap(SDLKey key) {
    world_.keys[key] = 1;
    idle(2);
    world_.keys[key] = 0;
    idle(1);
  }
  void hold(SDLKey key, int passes) {
    world_.keys[key] = 1;
    idle(passes);
    world_.keys[key] = 0;
  }
  void finish() { recorder_.finish(*game_); }

  World& world() { return world_; }
  Game& game() { return *game_; }
  size_t frames() const { return recorder_.frames(); }

 private:
  World world_;
  Recorder recorder_;
  std::unique_ptr<Game> game_;
};

// Main menu, Play, the level's line, then the autopilot until the level is
// cleared (or lost, or four minutes are up); then pause, back to the list,
// the main menu, and out.
struct Played {
  bool cleared = false;
  std::string line;
};

Played playLevel(const std::string& out, int index, uint32_t seed) {
  Session s(out, seed);
  s.idle(5);
  s.tap(SDLK_RETURN);  // "Play"
  for (int i = 0; i < index; ++i) s.tap(SDLK_DOWN);
  // The pass that lets go of Return starts the level and plays its first
  // frame; as the level tests do, that frame lasts 16 ms like the rest (the
  // clock would otherwise count the menu's fades, up to 1/15 s).
  s.hold(SDLK_RETURN, 2);
  s.world().services.time->lastTicks = static_cast<float>(s.world().services.fakeClock.now - World::kFrameMs);
  s.pass();
  if (s.game().state != GameState::PLAYING) throw std::runtime_error("the level did not start");
  const std::string name = Map::instance ? Map::instance->name : "?";
  pilot::Autopilot autopilot(s.world(), pilot::Mode::PERFECT);
  const int limit = static_cast<int>(240.0f / World::kDt);
  int frame = 0;
  for (; frame < limit && enemyCount > 0 && Hero::instance && Hero::instance->energy > 0.0f; ++frame) {
    autopilot.steer();
    s.pass();
  }
  const bool cleared = enemyCount == 0;
  s.world().releaseAll();
  s.idle(90);  // "Well done!" rises
  s.tap(SDLK_p);
  s.tap(SDLK_ESCAPE);  // to the level list
  s.tap(SDLK_ESCAPE);  // to the main menu
  s.tap(SDLK_ESCAPE);  // out
  if (s.game().running) throw std::runtime_error("the game did not end");
  s.finish();
  return {cleared, name + (cleared ? ": cleared" : ": not cleared") + " in " + std::to_string(frame) +
                      " frames of play, " + std::to_string(s.frames()) + " frames in all, seed " + std::to_string(seed)};
}

// Every menu and state: the main menu both ways, the level list, play, the
// pause menu, the volume in each, leaving a level, choosing it again, the
// last level (so the recording changes with it), Exit.
std::string walkMenus(const std::string& out, uint32_t seed) {
  Session s(out, seed);
  s.idle(3);
  s.tap(SDLK_DOWN);      // "Exit" selected
  s.tap(SDLK_UP);        // back to "Play"
  s.tap(SDLK_PAGEUP);    // volume in the main menu
  s.tap(SDLK_RETURN);    // the level list
  s.tap(SDLK_DOWN);
  s.tap(SDLK_DOWN);
  s.tap(SDLK_UP);        // the second level
  s.tap(SDLK_PAGEDOWN);  // volume in the level list
  s.tap(SDLK_ESCAPE);    // back to the main menu
  s.tap(SDLK_RETURN);    // and into the list again
  s.tap(SDLK_DOWN);
  s.tap(SDLK_RETURN);    // play the second level
  s.hold(SDLK_RIGHT, 40);
  s.hold(SDLK_SPACE, 12);
  s.tap(SDLK_p);         // paused
  s.tap(SDLK_PAGEUP);    // volume in the pause menu
  s.tap(SDLK_DOWN);      // moves nothing that matters
  s.tap(SDLK_RETURN);    // the pause menu's lines are captions
  s.tap(SDLK_p);         // play on
  s.hold(SDLK_LEFT, 30);
  s.tap(SDLK_PAGEDOWN);  // volume during play
  s.tap(SDLK_UP);        // does nothing during play... but moves the hero
  s.tap(SDLK_ESCAPE);    // paused
  s.tap(SDLK_ESCAPE);    // leave: the level list
  s.tap(SDLK_RETURN);    // the same level again, from its file
  s.hold(SDLK_DOWN, 20);
  s.tap(SDLK_ESCAPE);
  s.tap(SDLK_ESCAPE);    // the list
  s.tap(SDLK_UP);        // a new list starts at its top: up wraps round
  s.tap(SDLK_RETURN);    // to the last level
  s.idle(30);
  s.tap(SDLK_p);
  s.tap(SDLK_ESCAPE);    // the list
  s.tap(SDLK_ESCAPE);    // the main menu
  s.tap(SDLK_DOWN);
  s.tap(SDLK_RETURN);    // "Exit"
  if (s.game().running) throw std::runtime_error("the game did not end");
  s.finish();
  return "menus: " + std::to_string(s.frames()) + " frames";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "tests/replays";
  try {
    const std::vector<std::string> levels = MapList("data").getMaps();
    std::fprintf(stderr, "%s\n", walkMenus(dir + "/menus.replay", 20261218u).c_str());
    for (size_t i = 0; i < levels.size(); ++i) {
      std::string base = levels[i].substr(0, levels[i].rfind('.'));
      for (char& c : base) c = (c == '/') ? '_' : c;
      // The autopilot does not clear every level with every seed: the first
      // seed with which it does is kept (a few tries, always the same ones).
      Played played;
      for (uint32_t seed = 20261218u; seed < 20261218u + 8 && !played.cleared; ++seed) {
        played = playLevel(dir + "/" + base + ".replay", static_cast<int>(i), seed);
      }
      std::fprintf(stderr, "%s\n", played.line.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "record_replays: %s\n", e.what());
    return 1;
  }
  return 0;
}

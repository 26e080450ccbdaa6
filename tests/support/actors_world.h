// A small world for the actors' scenario tests: the headless services over a
// data directory, an input manager whose key table the test writes, a level
// made from text, and a frame step that runs the real registry pass and view
// at a fixed frame time. Optionally a game controller (for "Well done!").
#pragma once

#include "fixtures.h"

#include "game.h"
#include "gameobjectmanager.h"
#include "gameobjects/enemy1.h"
#include "gameobjects/hero.h"
#include "gameobjects/particle.h"
#include "gameobjects/powerup.h"
#include "gameobjects/wall.h"
#include "inputactions.h"
#include "inputmanager.h"
#include "map.h"
#include "messages.h"
#include "rng.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace actors {

// The keys the tests hold for each steering action.
inline constexpr std::array<std::pair<int32_t, SDLKey>, 5> kKeys{{
    {ACTION_UP, SDLK_UP},
    {ACTION_DOWN, SDLK_DOWN},
    {ACTION_LEFT, SDLK_LEFT},
    {ACTION_RIGHT, SDLK_RIGHT},
    {ACTION_FIRE, SDLK_SPACE},
}};

inline const char* actionName(int32_t id) {
  switch (id) {
    case ACTION_UP: return "up";
    case ACTION_DOWN: return "down";
    case ACTION_LEFT: return "left";
    case ACTION_RIGHT: return "right";
    default: return "fire";
  }
}

// A copy of the shipped data directory without some files (for the
// missing-image cases).
class DataWithout {
 public:
  explicit DataWithout(const std::vector<std::string>& missing) {
    for (const auto& entry : std::filesystem::directory_iterator(sourceDataDir())) {
      const std::string name = entry.path().filename().string();
      bool skip = false;
      for (const auto& m : missing) skip = skip || (m == name);
      if (!skip && entry.is_regular_file()) {
        std::filesystem::copy_file(entry.path(), dir_.path() / name);
      }
    }
  }
  std::string str() const { return dir_.str(); }

 private:
  TempDir dir_;
};

struct WorldOptions {
  std::string dataDir = sourceDataDir();
  bool withGame = false;  // a game controller, so the last burst says "Well done!"
};

class World {
 public:
  explicit World(WorldOptions options = {})
      : services(options.dataDir),
        input(std::make_unique<InputManager>(options.dataDir + "/config.txt")) {
    Rng::seed(20261218u);
    enemyCount = 0;
    if (options.withGame) {
      game = std::make_unique<Game>(Game::NoLoop{}, options.dataDir);
      game->setState(GameState::PLAYING);
    }
    // Our own bindings over a table we write; they replace the file's.
    for (const auto& [id, key] : kKeys) {
      input->registerAction(id, actionName(id));
      input->bindAction(actionName(id), KEY, key, 0, 0, 0, 0, 0);
    }
    input->setKeySource([this] { return std::span<const Uint8>(keys.data(), keys.size()); });
  }

  ~World() {
    map.reset();
    if (game) game->level.reset();
    Messages::messages.clear();  // they hold text images of this run's font
    game.reset();
  }

  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Makes the level from text the current map (the previous one goes).
  Map& load(std::string_view text) {
    enemyCount = 0;
    map = std::make_unique<Map>(Map::FromText{}, "scenario", text);
    return *map;
  }

  void hold(int32_t action, bool down = true) {
    for (const auto& [id, key] : kKeys) {
      if (id == action) keys[key] = down ? 1 : 0;
    }
  }
  void releaseAll() { keys.fill(0); }

  // One frame of play as the game runs it, without the drawing: the keys
  // are read, then the clock, the registry pass, the view and the messages.
  void frame(uint32_t ms = kFrameMs) {
    services.fakeClock.now += ms;
    input->update();
    frame::simulate();
  }
  void frames(int n, uint32_t ms = kFrameMs) {
    for (int i = 0; i < n; ++i) frame(ms);
  }
  static constexpr uint32_t kFrameMs = 16;
  static constexpr float kDt = 0.016f;

  // Every registered object of type T in the current map, in tile order.
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    Map* m = Map::instance;
    if (m == nullptr) return out;
    for (GameObject* o : m->getObjects(0, 0, m->width - 1, m->height - 1, -1)) {
      if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
    }
    return out;
  }
  Hero& hero() const { return *Hero::instance; }
  Enemy1& enemy(size_t i = 0) const { return *all<Enemy1>().at(i); }

  Services services;
  std::unique_ptr<InputManager> input;
  std::unique_ptr<Game> game;
  std::array<Uint8, SDLK_LAST> keys{};
  std::unique_ptr<Map> map;
};

// How many mixer channels last played this chunk. A channel remembers its
// last chunk after it has finished, so this counts plays no matter how fast
// the mixer thread runs (as long as fewer than 32 were started).
inline int channelsThatPlayed(const Mix_Chunk* chunk) {
  if (chunk == nullptr) return 0;
  int n = 0;
  const int channels = Mix_AllocateChannels(-1);
  for (int c = 0; c < channels; ++c) n += (Mix_GetChunk(c) == chunk) ? 1 : 0;
  return n;
}

// Forgets what the channels played.
inline void silenceChannels() {
  Mix_HaltChannel(-1);
  const int channels = Mix_AllocateChannels(-1);
  Mix_AllocateChannels(0);
  Mix_AllocateChannels(channels);
}

inline int countLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t pos = text.find(line); pos != std::string::npos; pos = text.find(line, pos + 1)) ++n;
  return n;
}

}  // namespace actors

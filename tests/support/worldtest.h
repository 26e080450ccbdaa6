// Support for the world's tests: scripted game objects, generated images and
// a level built from text over headless services.
//
// Probe is a moving object whose kind, flags, update and collide the test
// chooses; Block a still one (no UPDATED), like a wall. Both write what
// happens to them into a shared log, so tests can check the order of calls.
#pragma once

#include "fixtures.h"
#include "gameobjects/updatedgameobject.h"
#include "map.h"

#include <SDL/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Lines of "update A", "collide A B", "release A".
using CallLog = std::vector<std::string>;

struct Probe : UpdatedGameObject {
  Probe(std::string label, float x, float y, GameObject::Type kind, int32_t extraFlags, CallLog* log = nullptr,
        const std::string& image = "")
      : UpdatedGameObject(x, y, image), label(std::move(label)), log(log) {
    type = kind;
    flags |= extraFlags;
  }
  ~Probe() override {
    if (log != nullptr) log->push_back("release " + label);
  }
  const char* className() const override { return "tests.probe.Probe"; }

  void update() override {
    ++updates;
    if (log != nullptr) log->push_back("update " + label);
    if (onUpdate) onUpdate(*this);
  }
  void collide(GameObject& other) override {
    if (log != nullptr) log->push_back("collide " + label + " " + labelOf(other));
    if (onCollide) onCollide(*this, other);
  }
  static std::string labelOf(const GameObject& o);

  std::string label;
  CallLog* log;
  int updates = 0;
  std::function<void(Probe&)> onUpdate;
  std::function<void(Probe&, GameObject&)> onCollide;
};

struct Block : GameObject {
  Block(std::string label, float x, float y, int32_t flagBits, const std::string& image = "",
        CallLog* log = nullptr)
      : GameObject(x, y, image), label(std::move(label)), log(log) {
    flags |= flagBits;
  }
  ~Block() override {
    if (log != nullptr) log->push_back("release " + label);
  }
  const char* className() const override { return "tests.block.Block"; }
  void collide(GameObject& other) override {
    if (log != nullptr) log->push_back("collide " + label + " " + Probe::labelOf(other));
  }
  std::string label;
  CallLog* log;
};

inline std::string Probe::labelOf(const GameObject& o) {
  if (auto* p = dynamic_cast<const Probe*>(&o)) return p->label;
  if (auto* b = dynamic_cast<const Block*>(&o)) return b->label;
  return o.className();
}

// Writes a w x h image of one opaque colour. The texture manager loads it
// whatever the name's extension says (BMP is recognised by its content).
inline void writeImage(const TempDir& dir, const std::string& name, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
  const std::string path = (dir.path() / name).string();
  SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
}

// A text level of w x h spaces, with the given (column, row, char) placed.
inline std::string blankLevel(int w, int h) {
  std::string line(static_cast<size_t>(w), ' ');
  std::string text;
  for (int r = 0; r < h; ++r) text += line + "\n";
  return text;
}

// Headless services over a temporary data directory holding the images
// the world's tests use; the level is made from text by each test.
class WorldTest : public testing::Test {
 protected:
  WorldTest() {
    services = std::make_unique<Services>(data.str());
    // Images load on first request, so they may be written after the services.
    writeImage(data, "wall.png", 32, 32, 90, 90, 90);
    writeImage(data, "box20x12.png", 20, 12, 200, 200, 0);
  }
  ~WorldTest() override {
    level.reset();
    services.reset();
  }

  Map& load(const std::string& text) {
    level.reset();
    level = std::make_unique<Map>(Map::FromText{}, "test.txt", text);
    level->pause = [this](uint32_t ms) { pauses.push_back(ms); };
    return *level;
  }

  // The objects registered in one tile, in list order.
  std::vector<GameObject*> tile(int col, int row) const {
    std::vector<GameObject*> out;
    level->tiles.at(static_cast<size_t>(row)).at(static_cast<size_t>(col)).forEach([&](GameObject* o) {
      out.push_back(o);
      return 0;
    });
    return out;
  }

  // How many tile lists hold the object (1 when registration is right).
  int registrations(const GameObject* g) const {
    int n = 0;
    for (const auto& row : level->tiles) {
      for (const ObjectList& list : row) {
        list.forEach([&](GameObject* o) {
          n += (o == g);
          return 0;
        });
      }
    }
    return n;
  }

  TempDir data;
  std::unique_ptr<Services> services;
  CallLog log;  // outlives the level, whose objects write into it when released
  std::unique_ptr<Map> level;
  std::vector<uint32_t> pauses;
};

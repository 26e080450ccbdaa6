// Maps: the level list and the level itself.
//
// Level files live under the data directory; each byte is one 32 x 32 tile:
//   '='  a Wall ("wall.png")     'x'  an Enemy1     '@'  the Hero     ' '  nothing
// Lines end at "\r\n", "\n" or "\r"; a line end at the very end of the file
// starts no new line; empty lines are rows. The first line's length is the
// width, the number of lines the height; shorter lines leave the rest of the
// row empty. Any other byte is fatal: the map prints
//   Unknown char in map: '<c>' (x=<col>, y=<row>).
// and throws LevelError; the decision to end the program is main's.
//
// The map owns every object of its level (see spawn). Objects are registered
// in the tile of their top-left corner; positions outside the grid are
// registered in the nearest edge tile, so nothing ever indexes outside tiles.
// Dropping a map releases its objects; an object's destructor clears the
// view's target and the hero instance when they point at it.
#pragma once

#include "gameobject.h"
#include "objectlist.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A level file that cannot be played (unknown character, bad shape). The
// console line has been printed already when this is thrown.
class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The level files found under the data directory, in their fixed order.
class MapList {
 public:
  static MapList* instance;

  // Walks dataDir recursively (directory symlinks are not followed) and keeps
  // the paths matching "map*.\.txt$", sorted by signed bytes, with the
  // leading "<dataDir>/" removed.
  explicit MapList(const std::string& dataDir = "data");
  virtual ~MapList();

  virtual const std::vector<std::string>& getMaps() const { return maps; }
  virtual const std::string& getMap(int i) const { return maps.at(static_cast<size_t>(i)); }

  std::vector<std::string> maps;
  std::vector<std::string> files;
};

class Map {
 public:
  static Map* instance;  // the current map; objects register with it

  // Loads "<dataDir>/<name>". Becomes the current map first of all.
  explicit Map(const std::string& name, const std::string& dataDir = "data");
  // Loads a level from text already in memory (tests, fuzzing).
  struct FromText {};
  Map(FromText, const std::string& name, std::string_view content);
  virtual ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // Collision (see the map collision notes in map.cpp).
  // The other COLLIDABLE, not KILLED objects whose boxes overlap g's box.
  virtual std::vector<GameObject*> getCollisions(GameObject& g);
  // Shortens dx, dy so the box (L, T, R, B) stops at obstacles sharing a bit
  // with mask; vertical pass first. Prints the "inbox" lines.
  virtual void clipMove(float L, float T, float R, float B, float& dx, float& dy, int32_t mask);

  // Objects registered in the tiles of the rectangle (both ends included)
  // whose flags share a bit with mask; rows top to bottom, columns left to
  // right, each tile in list order.
  virtual std::vector<GameObject*> getObjects(int firstCol, int firstRow, int lastCol,
                                              int lastRow, int32_t mask);
  virtual void objectMoved(GameObject& object, float oldX, float oldY);
  virtual void addObject(GameObject& object);
  virtual void removeObject(GameObject& object);

  // Makes an object on the current map and hands it to that map. The
  // constructor registers it in its tile; the map keeps it until it is removed
  // (then released at the end of the update pass) or the map is dropped.
  template <class T, class... Args>
  static T& spawn(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *object;
    instance->adopt(std::move(object));
    return ref;
  }
  void adopt(std::unique_ptr<GameObject> object);
  // Releases the objects removed since the last call. Called by the registry
  // at the end of its pass, so nothing still on the stack is freed.
  void releaseRemoved();

  // Tile of a position, clamped into the grid.
  int columnOf(float px) const;
  int rowOf(float py) const;

  std::vector<std::vector<ObjectList>> tiles;  // [row][column]
  int32_t width = 0;
  int32_t height = 0;
  std::string name;

 private:
  void load(std::string_view content);
  std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> owned_;
  std::vector<std::unique_ptr<GameObject>> removed_;
};

// GameObject: everything in a level (walls, the hero, enemies, particles,
// power-ups). An object has a position in map pixels (the top-left corner of
// its image), an image owned by the texture manager, a collision box relative
// to the position, a kind, behaviour bits and a drawing layer.
//
// Rules:
//  - The constructor registers the object with the current map (Map::instance)
//    in the tile of its position. Objects are made only through Map::spawn,
//    which hands ownership to that map; nothing else owns a game object.
//  - Every change of x or y goes through the constructor, moveTo, moveFree or
//    moveAndCollide (UpdatedGameObject), which tell the map, so the per-tile
//    registration always matches the position. Nothing writes x or y directly.
//  - Every change of the box goes through setBox, which tells the map: it
//    keeps how far each tile's collidable boxes reach.
//  - An object whose image failed to load has no texture: it keeps the default
//    32 x 32 box, is not drawn, and is measured 32 x 32 as an obstacle.
//  - Every change of `flags` goes through setFlags (the `flags` member's
//    operators call it), which tells the map that files the object: its
//    per-tile indexes follow, and an object that gains KILLED is queued for
//    the sweep at the end of the registry's pass, whoever killed it.
//  - An object unfiles itself when it is destroyed, so a derived constructor
//    that throws leaves no tile entry behind.
#pragma once

#include "objectlist.h"

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Map;
class TileGrid;

class GameObject {
 public:
  struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;  // offsets from (x, y)
  };

  enum class Type : int32_t { ENEMY = 0, HERO = 1, PARTICLE = 2, POWERUP = 3, WALL = 6 };

  enum Flags : int32_t {
    COLLIDES = 0x01,     // looks for COLLIDABLE objects overlapping it after update
    COLLIDABLE = 0x02,   // found by the overlap query
    SOLID = 0x04,        // obstacle for moves whose mask has SOLID
    ENEMY_SOLID = 0x08,  // obstacle for moves whose mask has ENEMY_SOLID
    UPDATED = 0x10,      // an UpdatedGameObject; kill only marks it
    KILLED = 0x20,       // waiting for removal at the end of the update pass
  };

  enum class DrawPriority : int32_t { LOWEST = 0, HERO = 1, ENEMY = 2, PARTICLE = 3, HIGHEST = 4 };

  // Empty imageName: default box, no image. Registers with Map::instance.
  GameObject(float x, float y, std::string_view imageName);
  virtual ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  virtual void setBoxFromTexture();  // (0, 0, image w, image h); default box without image
  virtual void setDefaultBox();      // (0, 0, 32, 32)
  void setBox(const Box& b);         // the one place where the box changes
  virtual void collide(GameObject& other);  // another object overlaps this one
  virtual void kill();  // UPDATED: mark KILLED; otherwise leave the map at once

  // Class name qualified by module path, e.g. "gameobjects.hero.Hero".
  virtual const char* className() const { return "gameobject.GameObject"; }

  // Width and height of the image, or 32 x 32 without one (obstacle extent).
  int imageWidth() const;
  int imageHeight() const;

  bool has(int32_t bits) const { return (flags.bits_ & bits) != 0; }

  // The one place where flags change.
  void setFlags(int32_t bits);

  // Reads as an int32_t; every write goes through setFlags.
  class FlagBits {
   public:
    operator int32_t() const { return bits_; }
    FlagBits& operator=(int32_t bits) { return set(bits); }
    FlagBits& operator=(const FlagBits& other) { return set(other.bits_); }
    FlagBits& operator|=(int32_t bits) { return set(bits_ | bits); }
    FlagBits& operator&=(int32_t bits) { return set(bits_ & bits); }
    FlagBits& operator^=(int32_t bits) { return set(bits_ ^ bits); }

   private:
    friend class GameObject;
    explicit FlagBits(GameObject* owner) : owner_(owner) {}
    FlagBits& set(int32_t bits) {
      owner_->setFlags(bits);
      return *this;
    }
    GameObject* owner_;
    int32_t bits_ = 0;
  };

  float x = 0;
  float y = 0;
  Box box;
  SDL_Surface* texture = nullptr;  // owned by the texture manager
  Type type = Type::ENEMY;
  // Before the flags: with them, the position and the image on the first
  // cache line, all the view's walk reads.
  DrawPriority drawPriority = DrawPriority::LOWEST;
  FlagBits flags{this};

 protected:
  // An object set up in full before the map files it: its image already
  // looked up (null: none, the default box), its kind, bits and layer. The
  // map then files it once, in its final state, instead of filing it bare
  // and hearing of every bit its constructors set: the same object, in the
  // same place of the same tile. For the kinds made thousands a frame.
  struct Start {
    SDL_Surface* image = nullptr;
    Type type = Type::ENEMY;
    int32_t flags = 0;
    DrawPriority drawPriority = DrawPriority::LOWEST;
  };
  GameObject(float x, float y, const Start& start);

 private:
  friend class Map;
  friend class TileGrid;
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);  // not (yet) adopted
  static constexpr size_t kRemoved = kNoSlot - 1;               // has left its map
  size_t mapSlot_ = kNoSlot;  // index in the owning map's object table
  // Where it is filed: the map (set by the map), the tile and its element
  // there (set by the map's TileGrid); null: nowhere.
  Map* filedIn_ = nullptr;
  ObjectList::Element* element_ = nullptr;
  int32_t tileCol_ = 0;
  int32_t tileRow_ = 0;
  bool sweepQueued_ = false;  // in the map's queue of the killed
  uint32_t memberSlot_ = 0;   // its entry in its tile's members (TileGrid)
};

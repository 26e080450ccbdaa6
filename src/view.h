// View: the camera. The window shows the part of the current map whose
// top-left corner is (x, y); the view glides after its target, stays inside
// the map (on maps at least as large as the window) and draws the objects of
// the visible tiles, layer 0 first. Its position also decides which part of
// the level is active in the update pass.
//
// Layers: drawPriority 0 (LOWEST) first, 4 (HIGHEST) last; a value outside
// 0..4 is drawn in the nearest valid layer. Objects without an image, and
// killed objects waiting for the registry's sweep, are not drawn.
#pragma once

#include "gameobject.h"
#include "geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class View {
 public:
  static View* instance;  // a start-up service: never null in game code (screen.h)

  View();
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  virtual void clamp();                     // keeps the view inside the current map
  virtual void setTarget(GameObject* object);
  virtual void update();                    // follow, when there is a target
  virtual void draw();                      // objects of the visible tiles, by layer
  virtual void follow();                    // one frame's glide toward the target, then clamp

  float x = 0;
  float y = 0;
  int32_t tilesAcross = kTilesAcross;
  int32_t tilesDown = kTilesDown;
  GameObject* target = nullptr;  // not owned; cleared when the object goes

  // Window position of a map coordinate: truncated toward zero, saturated to
  // the signed 16-bit range of SDL_Rect.
  static int16_t windowCoordinate(float mapCoordinate, float viewCoordinate);
  struct Position {
    int16_t x, y;
  };
  // Both coordinates of a map position, each exactly as windowCoordinate.
  static Position windowPosition(float mapX, float mapY, float viewX, float viewY);

 private:
  struct Sprite {
    SDL_Surface* image;
    int16_t x, y;  // window position
  };
  struct Layer {
    std::unique_ptr<Sprite[]> sprites;  // room for `room`; the first `size` are what draw shows
    size_t room = 0;
    size_t size = 0;
  };
  Layer layers_[5];  // what draw shows, by layer; room kept between frames
  std::vector<const GameObject*> shown_;  // draw's first step: the visible tiles' shown objects, in walk order
};

// What a player reads from one picture of the game's window (640 x 480, as
// grabbed from the display): the hero, the enemies and the state each one's
// picture shows, the sparks, the energy fragments, the walls, the energy bar
// and whether a message is up. Everything is told apart by colour, as the
// images look over the dark background; nothing comes from the game itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sight {

constexpr int kW = 640;
constexpr int kH = 480;

// One picture, 8-bit RGB, row by row.
struct Picture {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(static_cast<size_t>(kW * kH * 3));
  const uint8_t* at(int x, int y) const { return &rgb[static_cast<size_t>((y * kW + x) * 3)]; }
};

enum class Look { HAPPY, TAGGED, SHAKING };

// A patch of one enemy picture (or of a pile: `count` enemies' worth).
struct Seen {
  float x, y;  // window position of the top-left corner of one enemy's image
  Look look;
  int count;
  // The box of the 8 x 8 cells it covers, in window pixels (a pile's spread).
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

struct Spot {
  float x, y;  // window position (centre of what was seen)
};

struct Glance {
  double t = 0.0;  // s since play began, when the picture was taken
  bool heroSeen = false;
  float heroX = 0.0f, heroY = 0.0f;  // window position of the ball's top-left corner
  std::vector<Seen> enemies;
  std::vector<Spot> sparks;      // 8 x 8 cells with sparks in them
  std::vector<Spot> fragments;   // window position of each fragment's top-left corner
  int sparkPixels = 0;           // how busy the picture is
  int energy = 0;                // the red bar's length in pixels (the energy)
  bool message = false;          // white text in the middle ("Well done!", "Game Over!")
  // The tile grid as drawn: a wall tile's left edge lies at gridX + 32 i.
  bool gridKnown = false;
  int gridX = 0, gridY = 0;      // 0 to 31
  // Tiles wholly in the window, from (gridX, gridY) when gridX and gridY
  // are 0 or from one tile further otherwise: 'w' wall, '.' floor, '?' not sure.
  int tilesAcross = 0, tilesDown = 0;
  int firstTileX = 0, firstTileY = 0;  // window position of the first whole tile
  std::string tiles;
};

// Reads a picture. `lastGridX/Y` (or -1) is where the grid was: with too few
// walls to tell, it stays there.
Glance read(const Picture& p, int lastGridX = -1, int lastGridY = -1);

// A false-colour picture of what each pixel was taken for (for looking at).
Picture classes(const Picture& p);

bool loadPpm(const std::string& path, Picture& p);
bool savePpm(const std::string& path, const Picture& p);

}  // namespace sight

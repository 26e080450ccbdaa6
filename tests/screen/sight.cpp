/*
 * Turns one RGB picture into a Glance by sorting pixels into colour classes and counting them.
 * `classify` gives each pixel one class, and `read` stores it while adding to per-cell counts, the
 * ball's extent and two summed tables for the walls. Later steps work from those tallies and the
 * stored classes; only the energy bar goes back to raw colours, because `classify` masks it.
 * Neighbouring cells are joined into patches, whose centroids and areas give enemy and fragment
 * positions and enemy numbers. No state survives a call, so the caller hands back the last grid
 * offset to keep the grid steady.
 */
#include "sight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace sight {

namespace {

// The order is also the row order of the colour table in `classes`, so a value added or moved here
// needs the same change there.
enum Px : uint8_t { BG, WALL, HERO, HAPPY, TAGGED, SHAKE, SPARK, FRAG, WHITE, BAR };

// The energy bar's frame (at full energy 504 x 12 at (70, 8)): nothing else
// can be seen there.
bool underBar(int x, int y) { return y >= 8 && y < 20 && x >= 70 && x < 574; }

// The first rule that matches wins, so the order matters. A strong green such as (100, 255, 120)
// passes the mint test too and is a spark only because that test comes earlier. `c` must point at
// three readable bytes: red, green, blue.
Px classify(int x, int y, const uint8_t* c) {
  if (underBar(x, y)) return BAR;
  const int r = c[0], g = c[1], b = c[2];
  const int hi = std::max({r, g, b}), lo = std::min({r, g, b}), sum = r + g + b;
  if (lo >= 245) return WHITE;                                       // text, eyes
  if (g > 120 && g - r > 60 && g - b > 90) return SPARK;             // green sparks
  if (r > 110 && b > 45 && g < 70 && b - g > 30) return SPARK;       // pink sparks
  if (r > 160 && g < 50 && b < 60 && b >= g) return HERO;            // the red ball
  if (r > 200 && g >= 90 && g <= 175 && b < 100) return SHAKE;       // orange: about to burst
  if (r > 220 && g > 190 && b < 200 && r - b > 60) return TAGGED;    // yellow
  if (g > 150 && g - r > 40 && b > 100 && g > b + 20) return HAPPY;  // mint
  if (b > 190 && b >= g - 15 && r < 210 && b - r > 40) return FRAG;  // cyan
  // Walls are the near-grey pixels of middling brightness. The last condition keeps dim bluish
  // ones out: (20, 30, 60) has a spread of 40 and a sum of 110, but b - r is 40, so it stays
  // background.
  if (hi - lo < 60 && sum >= 100 && sum <= 520 && (b - r < 20 || sum >= 160)) return WALL;
  return BG;
}

// Must divide both 640 and 480 without remainder, giving 80 x 60 cells here, or the pixels at the
// right and bottom edges would index past a row or past the arrays.
constexpr int kCell = 8;
constexpr int kCellsX = kW / kCell;
constexpr int kCellsY = kH / kCell;

// Pixels of one class counted per 8 x 8 cell, with their sums for centroids.
struct Cells {
  // Indexed by row * kCellsX + column. The sums hold window coordinates, not offsets within the
  // cell, so cells can simply be added up to get a patch's centroid.
  std::array<int, kCellsX * kCellsY> n{};
  std::array<float, kCellsX * kCellsY> sx{}, sy{};
};

struct Blob {
  int pixels = 0;
  float cx = 0.0f, cy = 0.0f;  // centroid
  // Inclusive bounds that start inverted, so the first cell added sets all four.
  int c0 = kCellsX, r0 = kCellsY, c1 = -1, r1 = -1;  // the cells it covers
};

// 8-connected patches of cells holding at least `least` pixels of a class.
std::vector<Blob> blobs(const Cells& c, int least) {
  std::vector<Blob> out;
  std::vector<char> done(c.n.size(), 0);
  std::vector<int> stack;
  for (int i = 0; i < kCellsX * kCellsY; ++i) {
    if (done[static_cast<size_t>(i)] || c.n[static_cast<size_t>(i)] < least) continue;
    Blob b;
    float sx = 0.0f, sy = 0.0f;
    stack.assign(1, i);
    // Cells are marked when pushed, not when popped; otherwise a cell with several neighbours in
    // the patch could be stacked and counted more than once.
    done[static_cast<size_t>(i)] = 1;
    while (!stack.empty()) {
      const int k = stack.back();
      stack.pop_back();
      const size_t ks = static_cast<size_t>(k);
      b.pixels += c.n[ks];
      sx += c.sx[ks];
      sy += c.sy[ks];
      const int kx = k % kCellsX, ky = k / kCellsX;
      b.c0 = std::min(b.c0, kx);
      b.c1 = std::max(b.c1, kx);
      b.r0 = std::min(b.r0, ky);
      b.r1 = std::max(b.r1, ky);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = kx + dx, ny = ky + dy;
          if (nx < 0 || ny < 0 || nx >= kCellsX || ny >= kCellsY) continue;
          const size_t j = static_cast<size_t>(ny * kCellsX + nx);
          if (done[j] || c.n[j] < least) continue;
          done[j] = 1;
          stack.push_back(static_cast<int>(j));
        }
      }
    }
    // Cannot divide by zero as long as `least` is at least 1, since each patch then holds at least
    // that many pixels.
    b.cx = sx / static_cast<float>(b.pixels);
    b.cy = sy / static_cast<float>(b.pixels);
    out.push_back(b);
  }
  return out;
}

// How each picture reads over the background (measured on the images as the
// game draws them): pixels of its colours and where their centroid lies in
// the image. A tagged enemy shows yellow, orange and white eyes; a shaking
// one orange and yellow but no white; the ball red with an orange shine.
struct Sprite {
  float pixels, dx, dy;
};
constexpr Sprite kHappy{349.0f, 14.8f, 15.1f};
constexpr Sprite kTagged{300.0f, 16.6f, 15.3f};
constexpr Sprite kShake{212.0f, 16.7f, 16.0f};
constexpr Sprite kHero{164.0f, 16.2f, 16.5f};
constexpr Sprite kFragment{57.0f, 8.5f, 9.4f};
// The ball's red pixels lie from (2, 2) to (25, 24) of its image.
struct Box {
  int left, top, right, bottom;
};
constexpr Box kHeroBox{2, 2, 25, 24};

// Goes from a patch's centroid to the image's corner by taking off where the centroid lies within
// one image: a happy patch centred on (114.8, 215.1) gives (100, 200). For a pile this is an
// average corner, so the box is passed along to show its spread. Its right and bottom edges are
// exclusive, hence the + 1.
Seen seen(const Blob& b, const Sprite& s, Look look, int count) {
  return {b.cx - s.dx, b.cy - s.dy, look, count, static_cast<float>(b.c0 * kCell), static_cast<float>(b.r0 * kCell),
          static_cast<float>((b.c1 + 1) * kCell), static_cast<float>((b.r1 + 1) * kCell)};
}

}  // namespace

Glance read(const Picture& p, int lastGridX, int lastGridY) {
  Glance g;
  std::vector<uint8_t> cls(static_cast<size_t>(kW * kH));
  // `warm` is yellow and orange together, so that an enemy showing both makes one patch; the
  // separate counts decide its look afterwards.
  Cells happy, warm, yellow, white, orange, spark, frag;
  double hx = 0.0, hy = 0.0;
  int heroPixels = 0;
  int heroLeft = kW, heroRight = -1, heroTop = kH, heroBottom = -1;
  // Integral images of walls and of pixels that can show a wall.
  std::vector<int> wallSum(static_cast<size_t>((kW + 1) * (kH + 1)), 0);
  std::vector<int> validSum(wallSum.size(), 0);
  // The tables have one extra row and column of zeros: the entry at (x, y) counts the pixels above
  // row y and left of column x, so boxes touching the window's edge need no special case.
  auto I = [](int x, int y) { return static_cast<size_t>(y * (kW + 1) + x); };
  int walls = 0;
  for (int y = 0; y < kH; ++y) {
    int rowWall = 0, rowValid = 0;
    for (int x = 0; x < kW; ++x) {
      const Px c = classify(x, y, p.at(x, y));
      cls[static_cast<size_t>(y * kW + x)] = c;
      const size_t cell = static_cast<size_t>((y / kCell) * kCellsX + x / kCell);
      auto add = [&](Cells& cs) {
        cs.n[cell] += 1;
        cs.sx[cell] += static_cast<float>(x);
        cs.sy[cell] += static_cast<float>(y);
      };
      switch (c) {
        case HAPPY: add(happy); break;
        case TAGGED: add(warm); add(yellow); break;
        case SHAKE: add(warm); add(orange); break;
        case WHITE: add(white); break;
        case SPARK: add(spark); ++g.sparkPixels; break;
        case FRAG: add(frag); break;
        case HERO:
          hx += x;
          hy += y;
          ++heroPixels;
          heroLeft = std::min(heroLeft, x);
          heroRight = std::max(heroRight, x);
          heroTop = std::min(heroTop, y);
          heroBottom = std::max(heroBottom, y);
          break;
        default: break;
      }
      rowWall += c == WALL ? 1 : 0;
      // Pixels under the energy bar count as neither wall nor floor, so they cannot skew the tiles
      // behind it.
      rowValid += c == BAR ? 0 : 1;
      walls += c == WALL ? 1 : 0;
      wallSum[I(x + 1, y + 1)] = wallSum[I(x + 1, y)] + rowWall;
      validSum[I(x + 1, y + 1)] = validSum[I(x + 1, y)] + rowValid;
    }
  }

  // The energy bar: its red fill along row 13, from x 72.
  for (int x = 72; x < 72 + 500; ++x) {
    const uint8_t* c = p.at(x, 13);
    if (c[0] > 200 && c[1] < 60 && c[2] < 60) ++g.energy;
  }

  // A message: rows across the middle with a long run of white, not
  // counting the white of enemies' eyes (a row of tagged ones has plenty).
  int textRows = 0;
  for (int y = 100; y < 300; ++y) {
    int white = 0;
    for (int x = 200; x < 440; ++x) {
      const size_t cell = static_cast<size_t>((y / kCell) * kCellsX + x / kCell);
      // Skips the whole cell if it has even one enemy-coloured pixel, since the eyes' white lies
      // next to those colours. The white that remains is counted across the row, so gaps between
      // letters do no harm.
      if (warm.n[cell] + happy.n[cell] > 0) continue;
      white += cls[static_cast<size_t>(y * kW + x)] == WHITE ? 1 : 0;
    }
    textRows += white >= 30 ? 1 : 0;
  }
  g.message = textRows >= 6;

  if (heroPixels >= 20) {
    g.heroSeen = true;
    g.heroX = static_cast<float>(hx / heroPixels) - kHero.dx;
    g.heroY = static_cast<float>(hy / heroPixels) - kHero.dy;
    // Enemies drawn over part of the ball pull the centre of what shows
    // away from them: then the ball's far edge, the one with no enemy
    // beyond it, says where it is.
    if (static_cast<float>(heroPixels) < 0.8f * kHero.pixels) {
      // Counts enemy pixels in a rectangle with inclusive bounds, clipped to the window. White is
      // included because an eye can be what touches the ball.
      auto enemyPixels = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(kH - 1, y1); ++y) {
          for (int x = std::max(0, x0); x <= std::min(kW - 1, x1); ++x) {
            const Px c = static_cast<Px>(cls[static_cast<size_t>(y * kW + x)]);
            n += (c == HAPPY || c == TAGGED || c == SHAKE || c == WHITE) ? 1 : 0;
          }
        }
        return n;
      };
      const int beyondL = enemyPixels(heroLeft - 3, heroLeft - 1, heroTop, heroBottom);
      const int beyondR = enemyPixels(heroRight + 1, heroRight + 3, heroTop, heroBottom);
      const int beyondT = enemyPixels(heroLeft, heroRight, heroTop - 3, heroTop - 1);
      const int beyondB = enemyPixels(heroLeft, heroRight, heroBottom + 1, heroBottom + 3);
      // Per axis: both edges show, or the one that shows, or neither.
      auto axis = [](int lo, int hi, int beyondLo, int beyondHi, int boxLo, int boxHi, float& at) {
        const bool loShows = beyondLo <= 3, hiShows = beyondHi <= 3;
        if (loShows && hiShows) at = 0.5f * static_cast<float>(lo - boxLo + hi - boxHi);
        else if (loShows) at = static_cast<float>(lo - boxLo);
        else if (hiShows) at = static_cast<float>(hi - boxHi);
      };
      axis(heroLeft, heroRight, beyondL, beyondR, kHeroBox.left, kHeroBox.right, g.heroX);
      axis(heroTop, heroBottom, beyondT, beyondB, kHeroBox.top, kHeroBox.bottom, g.heroY);
    }
  }
  for (const Blob& b : blobs(happy, 3)) {
    if (static_cast<float>(b.pixels) < 0.25f * kHappy.pixels) continue;
    // A patch's area tells how many enemies it is worth: 700 pixels / 349 rounds to 2. Small
    // visible parts would round to 0, hence the floor of 1.
    const int count = std::max(1, static_cast<int>(std::lround(static_cast<float>(b.pixels) / kHappy.pixels)));
    g.enemies.push_back(seen(b, kHappy, Look::HAPPY, count));
  }
  // The ball's shine is not an enemy.
  if (g.heroSeen) {
    // Takes the orange pixels around the ball's centre back out of the tallies, exactly as they
    // were added. This has to come before the warm patches are formed, or the shine could become a
    // shaking enemy or join one close by. Only the count in `orange` is corrected, as its sums are
    // not used.
    const float cx = g.heroX + kHero.dx, cy = g.heroY + kHero.dy;
    for (int y = std::max(0, static_cast<int>(cy) - 18); y < std::min(kH, static_cast<int>(cy) + 18); ++y) {
      for (int x = std::max(0, static_cast<int>(cx) - 18); x < std::min(kW, static_cast<int>(cx) + 18); ++x) {
        if (cls[static_cast<size_t>(y * kW + x)] != SHAKE) continue;
        const size_t cell = static_cast<size_t>((y / kCell) * kCellsX + x / kCell);
        warm.n[cell] -= 1;
        warm.sx[cell] -= static_cast<float>(x);
        warm.sy[cell] -= static_cast<float>(y);
        orange.n[cell] -= 1;
      }
    }
  }
  // Tagged or shaking, by the white of the eyes and the share of yellow.
  for (const Blob& b : blobs(warm, 3)) {
    if (static_cast<float>(b.pixels) < 0.3f * kShake.pixels) continue;
    int ys = 0, os = 0, ws = 0;
    // Looks in the cells within 20 pixels of the centroid instead of the patch's own cells,
    // because white is not part of `warm` and an eye may fill a cell that the patch leaves out.
    const int x0 = std::max(0, static_cast<int>(b.cx) - 20) / kCell, x1 = std::min(kW - 1, static_cast<int>(b.cx) + 20) / kCell;
    const int y0 = std::max(0, static_cast<int>(b.cy) - 20) / kCell, y1 = std::min(kH - 1, static_cast<int>(b.cy) + 20) / kCell;
    for (int cy = y0; cy <= y1; ++cy) {
      for (int cx = x0; cx <= x1; ++cx) {
        const size_t k = static_cast<size_t>(cy * kCellsX + cx);
        ys += yellow.n[k];
        os += orange.n[k];
        ws += white.n[k];
      }
    }
    // With 40 yellow, 160 orange and 20 white pixels, 20 is over 8% of 200, so it is tagged
    // although orange prevails. With 10 white it would be shaking.
    const bool tagged = static_cast<float>(ws) > 0.08f * static_cast<float>(ys + os) || ys > os;
    const Sprite& s = tagged ? kTagged : kShake;
    const int count = std::max(1, static_cast<int>(std::lround(static_cast<float>(b.pixels) / s.pixels)));
    g.enemies.push_back(seen(b, s, tagged ? Look::TAGGED : Look::SHAKING, count));
  }
  for (size_t i = 0; i < spark.n.size(); ++i) {
    if (spark.n[i] >= 3) {
      // Gives the cell's centre: index 85 is column 5, row 1, so (44, 12).
      g.sparks.push_back({static_cast<float>(static_cast<int>(i) % kCellsX * kCell + kCell / 2),
                          static_cast<float>(static_cast<int>(i) / kCellsX * kCell + kCell / 2)});
    }
  }
  for (const Blob& b : blobs(frag, 2)) {
    // Fragments carry no count, so touching ones come out as a single spot.
    if (static_cast<float>(b.pixels) < 0.3f * kFragment.pixels) continue;
    g.fragments.push_back({b.cx - kFragment.dx, b.cy - kFragment.dy});
  }

  // The grid: the offset at which whole tiles are most plainly wall or not.
  if (walls >= 2 * 32 * 32) {
    auto box = [&](const std::vector<int>& s, int x, int y) {
      return s[I(x + 32, y + 32)] - s[I(x, y + 32)] - s[I(x + 32, y)] + s[I(x, y)];
    };
    std::array<double, 32 * 32> score{};
    double best = 1e18;
    for (int gy = 0; gy < 32; ++gy) {
      for (int gx = 0; gx < 32; ++gx) {
        double sc = 0.0;
        for (int y = gy; y + 32 <= kH; y += 32) {
          for (int x = gx; x + 32 <= kW; x += 32) {
            const int w = box(wallSum, x, y);
            const int v = box(validSum, x, y);
            // The cost of a tile is the number of visible pixels that disagree with its majority:
            // 1000 wall pixels of 1024 cost 24, an even split 512. At the right offset tiles are
            // nearly all one kind, so the sum is small.
            sc += std::min(w, v - w);
          }
        }
        score[static_cast<size_t>(gy * 32 + gx)] = sc;
        best = std::min(best, sc);
      }
    }
    // Among nearly as good offsets, the one nearest to the last.
    const double good = best + std::max(60.0, 0.03 * best);
    // Offsets wrap at 32, so 31 and 1 are 2 apart, not 30.
    auto circ = [](int a, int b) {
      const int d = std::abs(a - b) % 32;
      return std::min(d, 32 - d);
    };
    int bx = -1, by = -1, bd = 1 << 30;
    for (int gy = 0; gy < 32; ++gy) {
      for (int gx = 0; gx < 32; ++gx) {
        if (score[static_cast<size_t>(gy * 32 + gx)] > good) continue;
        // Without an earlier grid the score itself serves as the distance, so the lowest one wins.
        // The best offset is within the slack by definition, so `bx` and `by` do get set.
        const int d = lastGridX < 0 ? static_cast<int>(score[static_cast<size_t>(gy * 32 + gx)])
                                    : circ(gx, lastGridX) + circ(gy, lastGridY);
        if (d < bd) {
          bd = d;
          bx = gx;
          by = gy;
        }
      }
    }
    g.gridKnown = true;
    g.gridX = bx;
    g.gridY = by;
  } else if (lastGridX >= 0) {
    // `gridKnown` stays false here, so the old offset is passed on but no tiles are filled in.
    g.gridX = lastGridX;
    g.gridY = lastGridY;
  }
  if (g.gridKnown) {
    g.firstTileX = g.gridX;
    g.firstTileY = g.gridY;
    g.tilesAcross = (kW - g.firstTileX) / 32;
    g.tilesDown = (kH - g.firstTileY) / 32;
    g.tiles.assign(static_cast<size_t>(g.tilesAcross * g.tilesDown), '?');
    for (int j = 0; j < g.tilesDown; ++j) {
      for (int i = 0; i < g.tilesAcross; ++i) {
        const int x = g.firstTileX + 32 * i, y = g.firstTileY + 32 * j;
        const int wall = wallSum[I(x + 32, y + 32)] - wallSum[I(x, y + 32)] - wallSum[I(x + 32, y)] + wallSum[I(x, y)];
        const int valid = validSum[I(x + 32, y + 32)] - validSum[I(x, y + 32)] - validSum[I(x + 32, y)] + validSum[I(x, y)];
        char t = '?';
        if (valid >= 512) {
          // The share is of visible pixels, not of all 1024. The bar hides at most 12 of a tile's
          // 32 rows, which leaves 640, so tiles beneath it are still judged by the rest.
          const float f = static_cast<float>(wall) / static_cast<float>(valid);
          t = f > 0.6f ? 'w' : f < 0.15f ? '.' : '?';
        }
        g.tiles[static_cast<size_t>(j * g.tilesAcross + i)] = t;
      }
    }
  }
  return g;
}

// Shows the classes before any patch or size threshold is applied, which helps to tell a wrong
// colour rule from a wrong threshold. The bar's area comes out as one flat colour.
Picture classes(const Picture& p) {
  static const uint8_t colours[][3] = {{0, 0, 0},     {90, 90, 90},  {255, 0, 0},   {0, 255, 120}, {255, 255, 0},
                                       {255, 128, 0}, {255, 0, 255}, {0, 200, 255}, {255, 255, 255}, {40, 0, 40}};
  Picture out;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint8_t* c = colours[classify(x, y, p.at(x, y))];
      uint8_t* o = &out.rgb[static_cast<size_t>((y * kW + x) * 3)];
      o[0] = c[0];
      o[1] = c[1];
      o[2] = c[2];
    }
  }
  return out;
}

bool loadPpm(const std::string& path, Picture& p) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Takes binary PPM of exactly the window's size and 8-bit depth. A header with a # comment fails
  // too, as the numbers are read directly. Up to here `p` is untouched.
  if (!in || magic != "P6" || w != kW || h != kH || max != 255) return false;
  // Skips the single whitespace byte that ends the header; without this all the colours would
  // shift by one byte.
  in.get();
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  // False if the file ends early, in which case `p` has already been partly overwritten.
  return static_cast<bool>(in);
}

bool savePpm(const std::string& path, const Picture& p) {
  std::ofstream out(path, std::ios::binary);
  // Writes the same header that `loadPpm` demands, so saved pictures can be read back.
  out << "P6\n" << kW << " " << kH << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return static_cast<bool>(out);
}

}  // namespace sight

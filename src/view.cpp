#include "view.h"

#include "blit.h"
#include "geometry.h"
#include "map.h"
#include "screen.h"
#include "time.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

View* View::instance = nullptr;

namespace {

constexpr float kGlide = 0.99f;          // share of the distance left after one step
constexpr float kStep = 1.0f / 300.0f;   // frame time per step
constexpr float kLast = 1.0f / 600.0f;   // less than this left: no more steps
constexpr int kLayers = 5;  // View::layers_ holds as many
constexpr size_t kAhead = 24;  // members whose objects are fetched ahead of the walk

int layerOf(const GameObject& o) {
  return std::clamp(static_cast<int>(o.drawPriority), 0, kLayers - 1);
}

}  // namespace

View::View() { instance = this; }

View::~View() {
  if (instance == this) instance = nullptr;
}

void View::clamp() {
  if (Map::instance == nullptr) return;
  const int maxX = Map::instance->width * kTileSize - kWindowWidth;
  const int maxY = Map::instance->height * kTileSize - kWindowHeight;
  // Lower bound first: on a map narrower than the window the upper bound wins.
  if (x < 0) {
    x = 0;
  } else if (x > static_cast<float>(maxX)) {
    x = static_cast<float>(maxX);
  }
  if (y < 0) {
    y = 0;
  } else if (y > static_cast<float>(maxY)) {
    y = static_cast<float>(maxY);
  }
}

void View::setTarget(GameObject* object) { target = object; }

void View::update() {
  if (target != nullptr) follow();
}

void View::follow() {
  const float goalX = target->x - static_cast<float>(kHalfWindowWidth);
  const float goalY = target->y - static_cast<float>(kHalfWindowHeight);
  float dx = goalX - x;
  float dy = goalY - y;
  float s = Time::instance->getFrameTime();
  do {
    dx = dx * kGlide;
    dy = dy * kGlide;
    s = s - kStep;
  } while (s > kLast);
  x = goalX - dx;
  y = goalY - dy;
  clamp();
}

int16_t View::windowCoordinate(float mapCoordinate, float viewCoordinate) {
  return toScreenCoordinate(mapCoordinate - viewCoordinate);
}

View::Position View::windowPosition(float mapX, float mapY, float viewX, float viewY) {
#if defined(__SSE2__)
  // Both at once, in the same steps: the difference in float, widened to
  // double, held to the range (max and min give their second operand for
  // NaN), NaN made 0, truncated.
  __m128d v = _mm_cvtps_pd(_mm_sub_ps(_mm_setr_ps(mapX, mapY, 0.0f, 0.0f), _mm_setr_ps(viewX, viewY, 0.0f, 0.0f)));
  const __m128d ordered = _mm_cmpord_pd(v, v);
  v = _mm_and_pd(_mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-32768.0)), _mm_set1_pd(32767.0)), ordered);
  const __m128i t = _mm_cvttpd_epi32(v);
  return {static_cast<int16_t>(_mm_cvtsi128_si32(t)), static_cast<int16_t>(_mm_extract_epi16(t, 2))};
#else
  return {windowCoordinate(mapX, viewX), windowCoordinate(mapY, viewY)};
#endif
}

void View::draw() {
  if (Map::instance == nullptr) return;
  Map& map = *Map::instance;
  const int c = tileOf(x);
  const int r = tileOf(y);
  // One more column to the left and one more row above: objects there reach in.
  const int firstCol = std::max(c - 1, 0);
  const int lastCol = std::min(c + tilesAcross, map.width - 1);
  const int firstRow = std::max(r - 1, 0);
  const int lastRow = std::min(r + tilesDown, map.height - 1);
  // One walk over the visible tiles (rows top to bottom, columns left to
  // right, each tile in list order) sorts what is shown into its layer, with
  // its window position: a crowd's objects are read once a frame, not again
  // to sort them and again to draw them. It goes in two steps: first the
  // shown members' objects, read from the tiles' entries alone (holes,
  // killed objects waiting for the sweep) without a branch on each, as a
  // crowd's holes lie where the sparks flew; then those objects, fetched a
  // few ahead across the tiles' ends.
  size_t count = 0;
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstCol; c <= lastCol; ++c) {
      const TileGrid::Members& members = map.tiles.membersAt(c, r);
      if (count + members.size() > shown_.size()) shown_.resize(std::max(count + members.size(), 2 * shown_.size()));
      const GameObject** out = shown_.data() + count;
      for (const TileGrid::Member& m : members) {
        // Written always, kept only if shown: a hole's flags are 0.
        *out = m.object;
        out += static_cast<int>(m.flags != 0) & static_cast<int>((m.flags & GameObject::KILLED) == 0);
      }
      count = static_cast<size_t>(out - shown_.data());
    }
  }
  // Room in every layer for every shown object: the walk writes each sprite
  // through a pointer it holds, and turns to another layer only where the
  // layer changes (a crowd's sparks come in long runs of one layer).
  for (Layer& layer : layers_) {
    layer.size = 0;
    if (layer.room < count) {
      layer.room = std::max(count, 2 * layer.room);
      layer.sprites.reset(new Sprite[layer.room]);  // left unwritten until drawn
    }
  }
  int current = 0;
  Sprite* out = layers_[0].sprites.get();
  const GameObject* const* objects = shown_.data();
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(objects[i + kAhead]);
    const GameObject& o = *objects[i];
    if (o.texture == nullptr) continue;
    const int layer = layerOf(o);
    if (layer != current) [[unlikely]] {
      layers_[current].size = static_cast<size_t>(out - layers_[current].sprites.get());
      current = layer;
      out = layers_[layer].sprites.get() + layers_[layer].size;
    }
    const Position at = windowPosition(o.x, o.y, x, y);
    *out++ = {o.texture, at.x, at.y};
  }
  layers_[current].size = static_cast<size_t>(out - layers_[current].sprites.get());
  SDL_Surface* screen = Screen::instance->surface;
  for (const Layer& layer : layers_) {
    for (size_t i = 0; i < layer.size; ++i) {
      const Sprite& s = layer.sprites[i];
      SDL_Rect dst;
      dst.x = s.x;
      dst.y = s.y;
      dst.w = static_cast<Uint16>(s.image->w);
      dst.h = static_cast<Uint16>(s.image->h);
      blitImage(s.image, screen, &dst);
    }
  }
}

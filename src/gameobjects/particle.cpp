#include "gameobjects/particle.h"

#include "rng.h"
#include "slotpool.h"
#include "texturemanager.h"
#include "time.h"

namespace {

// Images by colour (four a row) and frame.
const char* const kImages[8] = {
    "particle_green_16.png", "particle_green_16_b.png", "particle_green_16_c.png", "particle_green_16_d.png",
    "particle_red_16.png",   "particle_red_16_b.png",   "particle_red_16_c.png",   "particle_red_16_d.png",
};
constexpr TextureManager::ImageTable kImageTable{kImages, 8};

// A burst asks for 30,000 images in one frame, and every spark again at
// each change of frame: by place in the table, not by name.
SDL_Surface* imageOf(int32_t color, int32_t frame) {
  return TextureManager::instance->tableTexture(kImageTable, static_cast<size_t>(color * 4 + frame));
}

// The colour comes from the C library's generator (the game's copy of
// glibc's), which the game never seeds, so the colour sequence is the same in
// every run.
int32_t drawColor() { return CRand::next() % 2; }

// Two cache lines (on a 64-bit build), which the pool lines up.
static_assert(sizeof(Particle) <= 128, "a particle fits two cache lines");

}  // namespace

Particle::Particle(float x, float y, float vx, float vy)
    : Particle(x, y, vx, vy, drawColor()) {}

void Particle::operator delete(void* p, size_t size) noexcept { poolDelete<Particle>(pool(), p, size); }

Particle::Particle(float x, float y, float vx, float vy, int32_t c)
    : UpdatedGameObject(x, y, Start{imageOf(c, 0), Type::PARTICLE, COLLIDES, DrawPriority::PARTICLE}) {
  color = c;
  this->vx = vx;
  this->vy = vy;
}

// Nothing: the overlap query counts on it and pairs a particle only with what
// reacts to one (Map::collectCollisions).
void Particle::collide(GameObject&) {}

// Flattened: the move and the map's quick answers (all inline) become one
// straight path, run for every spark of a crowd each frame.
[[gnu::flatten]] void Particle::update() {
  const float dt = ::Time::instance->getFrameTime();
  age += dt;

  // One image step per update at most; the last step ends the life.
  if (frame < 3 && age >= lifetime / 4.0f * static_cast<float>(frame + 1)) {
    ++frame;
    texture = imageOf(color, frame);
  } else if (frame == 3 && age >= lifetime) {
    kill();  // removal waits for the end of the pass; the move below still runs
  }

  bool hitX = false;
  bool hitY = false;
  moveAndCollide(hitX, hitY, SOLID);
  if (hitX) vx = -vx;
  if (hitY) vy = -vy;
}

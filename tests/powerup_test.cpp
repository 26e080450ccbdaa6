/*
 * Checks a timed pick-up inside a loaded level: its starting state, its expiry, its collection by
 * a hero and its indifference to particles. The fixture writes the image and sound into the test's
 * data directory, then swaps in a sound manager that logs each request before passing it on. Tests
 * load a level, spawn objects through the map, set the frame time by hand and run update passes,
 * then read the tiles, registrations and sound log.
 */
#include "gameobjects/powerup.h"
#include "soundmanager.h"
#include "worldtest.h"

#include <fstream>

namespace {

using Type = GameObject::Type;

// Remembers what was played.
struct RecordingSound : SoundManager {
  using SoundManager::SoundManager;
  int playSound(Mix_Chunk* chunk) override {
    played.push_back(chunk);
    return SoundManager::playSound(chunk);
  }
  std::vector<Mix_Chunk*> played;
};

// A short mono 16-bit WAV; the mixer recognises it whatever its name says.
void writeSound(const TempDir& dir, const std::string& name) {
  const uint32_t samples = 441;
  const uint32_t bytes = samples * 2;
  std::string wav = "RIFF";
  // Lowest byte first, as RIFF requires: 44100 (0xAC44) goes out as 44 AC 00 00.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff); };
  // The RIFF size leaves out its own first eight bytes: 36 remaining header bytes plus 882 of
  // samples give 918.
  u32(36 + bytes);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(44100 * 2);
  u16(2);
  u16(16);
  wav += "data";
  u32(bytes);
  wav += std::string(bytes, '\0');
  dir.write(name, wav);
}

class PowerupTest : public WorldTest {
 protected:
  PowerupTest() {
    writeImage(data, "energy_fragment.png", 16, 16, 0, 255, 0);
    writeSound(data, "powerup_taken_a.ogg");
    // The previous manager is destroyed before its replacement is constructed, so the two never
    // exist together.
    services->sound.reset();
    auto recording = std::make_unique<RecordingSound>(data.str());
    // Taken before the move; services owns the manager, and this pointer only observes it.
    sound = recording.get();
    services->sound = std::move(recording);
  }

  Powerup& fragment(float x, float y) {
    return Map::spawn<Powerup>(x, y, Type::POWERUP, "energy_fragment.png");
  }

  RecordingSound* sound = nullptr;
};

TEST_F(PowerupTest, IsAStillCollidablePickUp) {
  load(blankLevel(10, 10));
  Powerup& p = fragment(40.0f, 40.0f);
  EXPECT_EQ(p.type, Type::POWERUP);
  // Equality, not a mask test, so an extra flag such as COLLIDES would fail here.
  EXPECT_EQ(p.flags, GameObject::UPDATED | GameObject::COLLIDABLE);
  EXPECT_EQ(p.drawPriority, GameObject::DrawPriority::LOWEST);
  EXPECT_EQ(p.box.right, 16.0f);
  EXPECT_EQ(p.box.bottom, 16.0f);
  EXPECT_EQ(p.lifetime, 10.0f);
  EXPECT_NE(p.takenSound, nullptr);
  EXPECT_STREQ(p.className(), "gameobjects.powerup.Powerup");
}

TEST_F(PowerupTest, VanishesInTheFirstUpdateAtOrAfterTenSeconds) {
  load(blankLevel(10, 10));
  Powerup& p = fragment(40.0f, 40.0f);
  services->time->frameTime = 0.25f;  // exact in binary: 40 updates are 10 s
  // 39 updates use up 9.75 s, leaving exactly one 0.25 s step.
  for (int i = 0; i < 39; ++i) services->objects->updateObjects();
  ASSERT_EQ(tile(1, 1), std::vector<GameObject*>{&p});
  EXPECT_EQ(p.lifetime, 0.25f);
  services->objects->updateObjects();
  EXPECT_TRUE(tile(1, 1).empty());
  EXPECT_TRUE(sound->played.empty());  // vanishing is silent
}

TEST_F(PowerupTest, CountsDownOnlyWhileUpdated) {
  load(blankLevel(100, 10));
  Powerup& far = fragment(80 * 32.0f, 40.0f);  // beyond the active area
  services->time->frameTime = 0.25f;
  // 15 s in all, longer than the lifetime, so a countdown out here would show.
  for (int i = 0; i < 60; ++i) services->objects->updateObjects();
  EXPECT_EQ(far.lifetime, 10.0f);
  EXPECT_EQ(registrations(&far), 1);
}

TEST_F(PowerupTest, TheHeroTakesItOnceWithItsSound) {
  load(blankLevel(10, 10));
  Powerup& p = fragment(40.0f, 40.0f);
  // Two heroes on it in the same frame: only the first gets it.
  int gains = 0;
  for (const char* name : {"hero", "second"}) {
    auto& h = Map::spawn<Probe>(name, 36.0f, 36.0f, Type::HERO, GameObject::COLLIDES | GameObject::COLLIDABLE);
    h.onCollide = [&](Probe&, GameObject& other) { gains += other.type == Type::POWERUP; };
  }
  // Copied now because the update below releases the power-up; afterwards only its address is
  // used.
  Mix_Chunk* const taken = p.takenSound;
  ASSERT_NE(taken, nullptr);
  services->objects->updateObjects();  // releases the taken power-up
  EXPECT_EQ(gains, 1);
  EXPECT_EQ(sound->played, std::vector<Mix_Chunk*>{taken});
  EXPECT_EQ(registrations(&p), 0);  // gone in the same frame
}

TEST_F(PowerupTest, ParticlesPassOverIt) {
  load(blankLevel(10, 10));
  Powerup& p = fragment(40.0f, 40.0f);
  auto& spark = Map::spawn<Probe>("spark", 40.0f, 40.0f, Type::PARTICLE, GameObject::COLLIDES, &log);
  int touched = 0;
  spark.onCollide = [&](Probe&, GameObject& other) { touched += &other == &p; };
  // Three updates make 0.15 s, far short of the 10 s lifetime, so expiry cannot affect the checks
  // below.
  services->time->frameTime = 0.05f;
  for (int i = 0; i < 3; ++i) services->objects->updateObjects();
  // Neither reacts to the other (a particle's collide does nothing), so the
  // overlap query never pairs them at all.
  EXPECT_EQ(touched, 0);
  EXPECT_FALSE(p.has(GameObject::KILLED));
  EXPECT_EQ(registrations(&p), 1);
  EXPECT_TRUE(sound->played.empty());
}

}  // namespace

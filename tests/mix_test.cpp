// The busiest moments of play, heard at the default volume: the real game's
// actors play a level at fixed frame times, every sound they start is noted,
// and the notes are mixed the way SDL_mixer mixes them (32 channels, each
// sound on the first free one; every sound asked for during one 2048-sample
// chunk starts at that chunk's first sample; channels added in order with
// SDL_MixAudio at the channel volume), using the shipped sounds as the mixer
// decoded them. Nothing of the mix may clip.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "actors_world.h"

using actors::World;

namespace {

constexpr int kRate = 44100;
constexpr int kChunkFrames = 2048;  // what the sound manager asks the mixer for
constexpr int kStereo = 2;
constexpr int kMixChannels = 32;

struct Play {
  int frame;
  const Mix_Chunk* chunk;
};

// Plays the level with fire held, from its first frame until three seconds
// after the level is cleared or the hero is out of energy, and notes every
// sound started, frame by frame. The mixer's device is paused, so a started
// channel stays busy until the next frame's note has been taken; then all
// are freed again (the model below keeps the real channel occupancy).
std::vector<Play> playAndNote(World& w, int maxFrames) {
  SDL_PauseAudio(1);
  actors::silenceChannels();
  std::vector<Play> plays;
  w.hold(ACTION_FIRE);
  int endAt = maxFrames;
  for (int f = 0; f < endAt; ++f) {
    w.frame();
    for (int c = 0; c < kMixChannels; ++c) {
      if (Mix_Playing(c)) plays.push_back({f, Mix_GetChunk(c)});
    }
    Mix_HaltChannel(-1);
    const bool over = enemyCount == 0 || w.hero().energy <= 0.0f;
    if (over && endAt == maxFrames) endAt = std::min(maxFrames, f + 3 * 1000 / int(World::kFrameMs));
  }
  return plays;
}

struct MixLevels {
  int peak = 0;                           // largest magnitude of a sample
  long clipped = 0;                       // samples at the ends of the 16-bit range
  std::vector<const Mix_Chunk*> dropped;  // sounds that found no free channel
  int mostAtOnce = 0;                     // channels busy at once, at most
};

MixLevels mix(const std::vector<Play>& plays, int volume) {
  struct Voice {
    const Mix_Chunk* chunk = nullptr;
    int channel = 0;
    long firstChunk = 0;
    long lastChunk = -1;  // the mixing chunk in which the sound ends
  };
  std::vector<long> busyUntil(kMixChannels, -1);  // each channel's last chunk
  std::vector<Voice> placed;
  MixLevels levels;
  long lastChunk = 0;
  for (const Play& p : plays) {
    // The game asks at the end of its frame; the mixer has mixed every chunk
    // that began by then, and the sound starts with the next one.
    const long now = long(p.frame + 1) * World::kFrameMs * kRate / 1000 / kChunkFrames;
    const long start = now + 1;
    int channel = -1;
    for (int c = 0; c < kMixChannels && channel < 0; ++c) {
      if (busyUntil[c] < start) channel = c;
    }
    if (channel < 0) {
      levels.dropped.push_back(p.chunk);
      continue;
    }
    const long frames = long(p.chunk->alen) / (kStereo * 2);
    const Voice v{p.chunk, channel, start, start + (frames - 1) / kChunkFrames};
    busyUntil[channel] = v.lastChunk;
    placed.push_back(v);
    lastChunk = std::max(lastChunk, v.lastChunk);
  }

  std::vector<Sint16> stream(kChunkFrames * kStereo);
  const Uint32 bytes = Uint32(stream.size() * sizeof(Sint16));
  for (long k = 0; k <= lastChunk; ++k) {
    std::fill(stream.begin(), stream.end(), Sint16(0));
    // Channel order, as the mixer adds them: for each channel its sound in
    // this chunk, if any.
    std::vector<const Voice*> here;
    for (const Voice& v : placed) {
      if (k >= v.firstChunk && k <= v.lastChunk) here.push_back(&v);
    }
    std::sort(here.begin(), here.end(),
              [](const Voice* a, const Voice* b) { return a->channel < b->channel; });
    levels.mostAtOnce = std::max(levels.mostAtOnce, int(here.size()));
    for (const Voice* v : here) {
      const Uint32 offset = Uint32(k - v->firstChunk) * bytes;
      const Uint32 n = std::min(bytes, v->chunk->alen - offset);
      SDL_MixAudio(reinterpret_cast<Uint8*>(stream.data()), v->chunk->abuf + offset, n, volume);
    }
    for (Sint16 s : stream) {
      levels.peak = std::max(levels.peak, std::abs(int(s)));
      if (s == 32767 || s == -32768) ++levels.clipped;
    }
  }
  return levels;
}

double dbfs(int peak) { return peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -999.0; }

// The sound-mix recorder's scenes (tests/manual/record_mix.sh), from the same
// level files:
//   chain  the hero holds fire beside an enemy while three more creep in; the
//          first burst sets them off, and the hero stands in the sparks of
//          all four;
//   crowd  four enemies touch the hero: tagged in the same frame, they burst
//          in the same frame, and four explosions start on the same sample
//          over a hero hit by hundreds of sparks.
struct Scene {
  const char* name;  // tests/levels/<name>.txt
  long bursts;       // at least this many enemies burst before it is over
};

std::string sceneLevel(const Scene& scene) {
  return testLevel(std::string(scene.name) + ".txt");
}

class BusyMix : public testing::TestWithParam<Scene> {};

TEST_P(BusyMix, DoesNotClipAtTheDefaultVolume) {
  World w;
  w.load(sceneLevel(GetParam()));
  const std::vector<Play> plays = playAndNote(w, 60 * 1000 / int(World::kFrameMs));
  auto count = [&](const char* name) {
    const Mix_Chunk* chunk = SoundManager::instance->getSound(name);
    return std::count_if(plays.begin(), plays.end(), [&](const Play& p) { return p.chunk == chunk; });
  };
  const long hits = count("hero_hit_a.ogg");
  const long bursts = count("explosion_a.ogg");
  ASSERT_GT(hits, 100) << "the hero was hardly in the sparks";
  ASSERT_GE(bursts, GetParam().bursts) << "too few bursts";

  const MixLevels levels = mix(plays, SoundManager::instance->volume);
  std::printf(
      "%s: %zu sounds (%ld hits, %ld bursts), %zu dropped, %d at once "
      "at most, peak %.2f dBFS, %ld clipped\n",
      GetParam().name, plays.size(), hits, bursts, levels.dropped.size(), levels.mostAtOnce,
      dbfs(levels.peak), levels.clipped);
  for (const char* name : {"explosion_a.ogg", "enemy_exploding_a.ogg", "enemy_tagged_a.ogg",
                           "powerup_taken_a.ogg", "hero_hit_a.ogg"}) {
    const Mix_Chunk* chunk = SoundManager::instance->getSound(name);
    std::printf("  %s: %ld played, %ld dropped\n", name, count(name),
                long(std::count(levels.dropped.begin(), levels.dropped.end(), chunk)));
  }
  EXPECT_EQ(levels.mostAtOnce, kMixChannels) << "never as busy as the mixer can be";
  EXPECT_EQ(levels.clipped, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, BusyMix,
                         testing::Values(Scene{"chain", 3}, Scene{"crowd", 4}),
                         [](const testing::TestParamInfo<Scene>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

#include "soundmanager.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

SoundManager* SoundManager::instance = nullptr;

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;      // stereo
constexpr int kChunkSize = 2048;  // bytes mixed at a time
constexpr int kMixChannels = 32;  // sounds that can play at once
constexpr int32_t kVolumeStep = 12;
}  // namespace

SoundManager::SoundManager(std::string dataDir) : dataDir_(std::move(dataDir)) {
  instance = this;
  if (SDL_Init(SDL_INIT_AUDIO) == -1) {
    instance = nullptr;
    throw std::runtime_error("SDL_Init ERROR");
  }
  if (Mix_OpenAudio(kFrequency, AUDIO_S16LSB, kChannels, kChunkSize) == -1) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    instance = nullptr;
    throw std::runtime_error("SoundManager ERROR: Mix_OpenAudio");
  }
  channels_ = Mix_AllocateChannels(kMixChannels);
  Mix_Volume(-1, volume);
}

SoundManager::~SoundManager() {
  // Stop the mixer from reading chunks before they are freed.
  Mix_HaltChannel(-1);
  sounds.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (instance == this) instance = nullptr;
}

void SoundManager::volumeUp() {
  volume = std::min(volume + kVolumeStep, MIX_MAX_VOLUME);
  Mix_Volume(-1, volume);
}

void SoundManager::volumeDown() {
  volume = std::max(volume - kVolumeStep, 0);
  Mix_Volume(-1, volume);
}

Mix_Chunk* SoundManager::getSound(const std::string& name) {
  auto it = sounds.find(name);
  if (it == sounds.end()) {
    ChunkPtr chunk(Mix_LoadWAV((dataDir_ + "/" + name).c_str()));
    // Said once: the null stays cached and the file is not tried again.
    if (!chunk) std::printf("warning loading \"%s\" : %s\n", name.c_str(), SDL_GetError());
    it = sounds.emplace(name, std::move(chunk)).first;
  }
  return it->second.get();
}

int SoundManager::playSound(Mix_Chunk* chunk) {
  if (chunk == nullptr) return -1;
  // A crowd's bursts ask for hundreds of sounds in one frame with every
  // channel busy; the mixer would format an error text for each refusal.
  if (Mix_Playing(-1) >= channels_) return -1;
  return Mix_PlayChannel(-1, chunk, 0);
}

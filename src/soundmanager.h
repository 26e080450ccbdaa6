// SoundManager: the audio device, the sound-effect cache and the volume.
//
// Opens the mixer at 44100 Hz, signed 16-bit little-endian stereo, 2048-byte
// chunks, 32 channels. Sounds are Ogg files under the data directory, loaded
// on first request and cached by the name as given; a missing file prints
// "warning loading "<name>" : <SDL error>" once and is cached as null.
// The volume moves in steps of 12 within 0..128, starting at 42.
//
// Errors: the constructor throws std::runtime_error("SDL_Init ERROR") or
// ("SoundManager ERROR: Mix_OpenAudio").
#pragma once

#include <SDL/SDL_mixer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class SoundManager {
 public:
  static SoundManager* instance;  // a start-up service: never null in game code (screen.h)

  struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
  };
  using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

  explicit SoundManager(std::string dataDir);
  virtual ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  virtual void volumeUp();    // volume = min(volume + 12, 128), all channels
  virtual void volumeDown();  // volume = max(volume - 12, 0), all channels
  // The sound "<dataDir>/<name>", loaded on first request. May be null.
  virtual Mix_Chunk* getSound(const std::string& name);
  // Plays once on the first free channel; a null chunk or no free channel
  // plays nothing. Returns the channel or -1.
  virtual int playSound(Mix_Chunk* chunk);

  std::map<std::string, ChunkPtr> sounds;
  int32_t volume = 42;

 private:
  std::string dataDir_;
  int channels_ = 0;  // as many as the constructor allocated
};

/*
 * Runs SoundManager on a real SDL_mixer device, with SDL's dummy audio driver standing in for the
 * sound card. SDL takes the driver from the environment when its audio starts, so each test picks
 * one before it constructs a SoundManager. Sounds are WAV files generated into a temporary
 * directory that the manager is given. Results are read both from the manager's own fields and
 * from the mixer's global state, which shows that a setting really reached the channels.
 */
#include "soundmanager.h"

#include "fixtures.h"

#include <SDL/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <span>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// A quiet 16-bit stereo WAV of the given length, long enough to keep a
// channel busy for the whole test.
std::string wav(int milliseconds) {
  const uint32_t rate = 44100, channels = 2, bytesPerSample = 2;
  // The product is formed in 32 bits before the division, so it wraps for lengths above 24347 ms.
  // For 100 ms it gives 176400 * 100 / 1000 = 17640 bytes.
  const uint32_t dataSize = rate * channels * bytesPerSample * milliseconds / 1000;
  std::string out;
  // Lowest byte first, whatever the host's byte order, because RIFF fields are little-endian.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i)); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out += static_cast<char>(v >> (8 * i)); };
  out += "RIFF";
  // The RIFF size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
  // the data chunk's header make 36.
  u32(36 + dataSize);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(channels);
  u32(rate);
  u32(rate * channels * bytesPerSample);
  u16(channels * bytesPerSample);
  u16(16);
  out += "data";
  u32(dataSize);
  // A sawtooth from 0 to 504, out of a 16-bit peak of 32767.
  for (uint32_t i = 0; i < dataSize / 2; ++i) u16(static_cast<uint16_t>((i % 64) * 8));
  return out;
}

void setAudioDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }

}  // namespace

TEST(SoundManager, OpensTheMixerWithTheFixedSettings) {
  setAudioDriver("dummy");
  TempDir dir;
  SoundManager sound(dir.str());
  EXPECT_EQ(SoundManager::instance, &sound);
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
  EXPECT_EQ(frequency, 44100);
  EXPECT_EQ(format, AUDIO_S16LSB);
  EXPECT_EQ(channels, 2);
  // An argument of -1 only asks for the channel count; it changes nothing.
  EXPECT_EQ(Mix_AllocateChannels(-1), 32);
  EXPECT_EQ(sound.volume, 42);
  EXPECT_EQ(Mix_Volume(0, -1), 42);
  EXPECT_EQ(Mix_Volume(31, -1), 42);
}

TEST(SoundManager, AudioThatCannotStartIsAnError) {
  TempDir dir;
  struct Case {
    const char* driver;
    const char* diskFile;  // where the disk driver writes, for a device that cannot open
    const char* message;
  };
  // The parent directory is never created, so the disk driver cannot open its output. The string
  // must outlive the table, which keeps only its pointer.
  const std::string unwritable = (dir.path() / "no such dir" / "out.raw").string();
  const Case cases[] = {
      {"nosuch", nullptr, "SDL_Init ERROR"},
      {"disk", unwritable.c_str(), "SoundManager ERROR: Mix_OpenAudio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    setAudioDriver(c.driver);
    if (c.diskFile) setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
    try {
      SoundManager sound(dir.str());
      ADD_FAILURE() << "the audio opened";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // A constructor that throws never gets its destructor run, so the pointer has to be null
    // without that help.
    EXPECT_EQ(SoundManager::instance, nullptr);
    unsetenv("SDL_DISKAUDIOFILE");
  }
}

TEST(SoundManager, VolumeMovesInStepsOfTwelveWithinZeroTo128) {
  setAudioDriver("dummy");
  TempDir dir;
  struct Step {
    char press;  // '+' up, '-' down
    int32_t volume;
  };
  // From 42, seven steps reach 126; the eighth would be 138 and stops at 128. Going down then
  // starts from 128, giving 116.
  const Step steps[] = {
      {'+', 54}, {'+', 66}, {'+', 78}, {'+', 90}, {'+', 102}, {'+', 114}, {'+', 126},
      {'+', 128}, {'+', 128}, {'-', 116}, {'-', 104},
  };
  const Step downFromStart[] = {{'-', 30}, {'-', 18}, {'-', 6}, {'-', 0}, {'-', 0}, {'+', 12}, {'+', 24}};
  for (const auto& sequence : {std::span<const Step>(steps), std::span<const Step>(downFromStart)}) {
    // A new manager for each sequence brings the volume back to 42.
    SoundManager sound(dir.str());
    int n = 0;
    for (const Step& s : sequence) {
      SCOPED_TRACE(++n);
      if (s.press == '+') sound.volumeUp();
      else sound.volumeDown();
      EXPECT_EQ(sound.volume, s.volume);
      EXPECT_EQ(Mix_Volume(0, -1), s.volume);  // applied to every channel
      EXPECT_EQ(Mix_Volume(31, -1), s.volume);
    }
  }
}

TEST(SoundManager, AMissingSoundWarnsOnceAndIsNeverRetried) {
  setAudioDriver("dummy");
  TempDir dir;
  SoundManager sound(dir.str());
  std::string out = captureStdout([&] {
    EXPECT_EQ(sound.getSound("hero_hit_a.ogg"), nullptr);
    EXPECT_EQ(sound.getSound("hero_hit_a.ogg"), nullptr);
  });
  EXPECT_TRUE(std::regex_match(out, std::regex("warning loading \"hero_hit_a\\.ogg\" : [^\n]+\n")))
      << out;
  dir.write("hero_hit_a.ogg", wav(100));  // appears later: the null stays
  EXPECT_EQ(captureStdout([&] { EXPECT_EQ(sound.getSound("hero_hit_a.ogg"), nullptr); }), "");
}

TEST(SoundManager, ASoundIsReadOnceAndServedFromTheCache) {
  setAudioDriver("dummy");
  TempDir dir;
  dir.write("beep.wav", wav(100));
  SoundManager sound(dir.str());
  Mix_Chunk* first = sound.getSound("beep.wav");
  ASSERT_NE(first, nullptr);
  // With the file gone, only the cache can still supply the chunk.
  fs::remove(dir.path() / "beep.wav");
  EXPECT_EQ(sound.getSound("beep.wav"), first);
  EXPECT_EQ(sound.sounds.size(), 1u);
}

TEST(SoundManager, PlayingUsesAFreeChannelEachTimeAndDropsTheThirtyThird) {
  setAudioDriver("dummy");
  TempDir dir;
  dir.write("long.wav", wav(3000));
  SoundManager sound(dir.str());
  Mix_Chunk* chunk = sound.getSound("long.wav");
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(sound.playSound(nullptr), -1);
  EXPECT_EQ(Mix_Playing(-1), 0);
  // A set drops repeats, so 32 entries prove 32 different channels.
  std::set<int> channels;
  for (int i = 0; i < 32; ++i) {
    int channel = sound.playSound(chunk);  // the same chunk on every channel
    ASSERT_GE(channel, 0) << i;
    channels.insert(channel);
  }
  EXPECT_EQ(channels.size(), 32u);
  EXPECT_EQ(Mix_Playing(-1), 32);
  EXPECT_EQ(sound.playSound(chunk), -1);  // all busy: not played, not reported
  Mix_HaltChannel(7);  // one free again: the next sound takes it
  EXPECT_EQ(sound.playSound(chunk), 7);
  EXPECT_EQ(sound.playSound(chunk), -1);
}

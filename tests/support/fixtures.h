// Shared test support: a scripted clock, the headless services, temporary
// directories and console capture.
#pragma once

#include "gameobjectmanager.h"
#include "screen.h"
#include "soundmanager.h"
#include "texturemanager.h"
#include "time.h"
#include "view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The shipped data directory of the source tree.
std::string sourceDataDir();

// A clock the test moves by hand; delays advance it and are recorded.
struct FakeClock {
  uint32_t now = 1000;
  std::vector<uint32_t> delays;
  Clock clock();
};

// A fresh empty directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file (creating parent directories) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The six start-up services on SDL's dummy drivers, over a data directory
// (the shipped one by default), with a scripted clock. Made in start-up order
// and released in reverse.
struct Services {
  explicit Services(const std::string& dataDir = sourceDataDir());
  ~Services();
  FakeClock fakeClock;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<::Time> time;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<TextureManager> textures;
  std::unique_ptr<GameObjectManager> objects;
  std::unique_ptr<View> view;

  // Ticks the frame clock by exactly `seconds` of frame time (ms granularity).
  void frame(float seconds);
};

// Runs f with standard output captured and returns what it printed.
template <class F>
std::string captureStdout(F&& f) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

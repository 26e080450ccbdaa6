// Shared test support: the headless services over the shipped data,
// temporary directories, reading files back and console capture.
#pragma once

#include "headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The shipped data directory of the source tree.
std::string sourceDataDir();

// A whole file, or "" when it cannot be read.
std::string slurp(const std::filesystem::path& p);

// The text of a test level, tests/levels/<file>, or "" when it cannot be read.
std::string testLevel(const std::string& file);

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

// The headless services over the shipped data directory by default.
struct Services : Headless {
  explicit Services(const std::string& dataDir = sourceDataDir()) : Headless(dataDir) {}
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

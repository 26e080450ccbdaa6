// Finds the shipped data directory for programs outside the test suite
// (benchmarks, fuzzers): $QB_DATA_DIR, else the first data/ holding wall.png
// above the executable, else "data".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline std::string findDataDir() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("QB_DATA_DIR")) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  for (fs::path dir = exe.parent_path(); !ec && !dir.empty() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    if (fs::exists(dir / "data" / "wall.png", ec)) return (dir / "data").string();
  }
  return "data";
}

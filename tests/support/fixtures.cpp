/*
 * Reads test inputs from the source tree as raw bytes and gives tests scratch directories, whose
 * files slurp can read back.
 */
#include "fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

std::string sourceDataDir() { return std::string(QB_SOURCE_DIR) + "/data"; }

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string testLevel(const std::string& file) { return slurp(std::string(QB_SOURCE_DIR) + "/tests/levels/" + file); }

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("qb-test-" + std::to_string(rd()));
    // False means the name is already taken, so another random number is tried; any other failure
    // throws and ends the loop.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
  auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
  return p;
}

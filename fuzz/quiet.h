// The level fuzzers' start-up: standard output silenced, then the data
// directory found.
#pragma once

#include "headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Every rejected level prints its line; keep the fuzzer's own output
// readable (QB_FUZZ_VERBOSE set keeps the game's lines). Done before the
// services start, which may print too: pass the result to Headless.
inline std::string quietDataDir() {
  if (std::getenv("QB_FUZZ_VERBOSE") == nullptr) {
    std::fflush(stdout);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
  }
  return findDataDir();
}

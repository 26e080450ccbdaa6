// A built program run as a child process, its status and console read back:
// for the tests that start the real executables.
#pragma once

#include "fixtures.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct Outcome {
  int status = -1;  // exit status, or -1 if it did not exit normally
  std::string out;
  std::string err;
  bool stopped = false;  // it overran its time and was sent the stop signal
};

// Every member has a default (the {} ones too), so a designated initializer
// names only what it changes.
struct Launch {
  std::string binary{};
  std::vector<std::string> args{};  // after the program's name
  // Applied in order over the test's own environment; a null value unsets
  // the variable.
  std::vector<std::pair<std::string, const char*>> env{};
  std::filesystem::path workDir{};  // empty: the run's directory
  bool closedStdout = false;  // standard output a pipe whose reader is gone
  std::vector<int> closedFds{};  // descriptors (0, 1, 2) it starts with closed
  int seconds = 30;           // then it gets stopSignal, and is waited for
  int stopSignal = SIGKILL;
};

// Runs it with standard output and error in dir/stdout.txt and
// dir/stderr.txt (unless closed), and waits for its end. It never dumps
// core, whatever signal ends it.
Outcome runProgram(const TempDir& dir, const Launch& launch);

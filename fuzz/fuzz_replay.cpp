// Feeds arbitrary bytes to the replay reader. It must refuse or accept every
// input without a crash, and whatever it accepts must be written by the
// recorder's formatter as text that reads back to the same log.
#include "replay.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ReplayLog first;
  try {
    first = parseReplay(input);
  } catch (const ReplayError& e) {
    // Every refusal names its line.
    if (std::string_view(e.what()).substr(0, 5) != "line ") std::abort();
    return 0;
  }
  std::string written = formatHeader(first.seed, first.printFrames);
  for (const ReplayFrame& f : first.frames) written += formatFrame(f);
  written += formatEnd(first.frames.size(), first.finalHash, first.exited);
  ReplayLog second;
  try {
    second = parseReplay(written);
  } catch (const ReplayError& e) {
    std::fprintf(stderr, "written text is refused: %s\n%s\n", e.what(), written.c_str());
    std::abort();
  }
  if (second.seed != first.seed || second.printFrames != first.printFrames || second.frames != first.frames ||
      second.finalHash != first.finalHash || second.exited != first.exited) {
    std::fprintf(stderr, "written text reads back as another log:\n%s\n", written.c_str());
    std::abort();
  }
  return 0;
}

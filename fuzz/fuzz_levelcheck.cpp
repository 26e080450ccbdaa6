// Feeds arbitrary bytes to the level checker. Whatever it says must hold
// together: positions inside the file, problems in line order, a clean level
// has one hero and an enemy, and a byte that is no tile is always reported.
#include "levelcheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const levelcheck::Report r = levelcheck::check(input);
  size_t lastLine = 0, lastColumn = 0;
  for (const levelcheck::Problem& p : r.problems) {
    if (p.line < 1 || p.column < 1 || p.message.empty()) fail("a position or message is missing");
    if (p.line > (r.height > 0 ? r.height : 1)) fail("a problem past the last line");
    if (p.line < lastLine || (p.line == lastLine && p.column < lastColumn)) fail("problems out of order");
    lastLine = p.line;
    lastColumn = p.column;
  }
  if (r.ok() && (r.heroes != 1 || r.enemies == 0 || r.width == 0)) fail("a clean level without its actors");
  for (char c : input) {
    if (c != '=' && c != 'x' && c != '@' && c != ' ' && c != '\n' && c != '\r' && r.ok()) {
      fail("an unknown byte passed");
    }
  }
  return 0;
}

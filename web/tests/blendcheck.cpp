// Built and run by web/Makefile: the page's window blend against
// blendRowScalar (SDL's own result, which blit_test holds it to) on random
// rows; any difference fails the build.
#include "blit.h"
#include "../windowblend.h"

#include <cstdio>
#include <random>
#include <vector>

int main() {
  std::mt19937 gen(17);
  const Uint32 alphas[] = {0, 255, 1, 254, 128};
  long differ = 0, pixels = 0;
  for (int round = 0; round < 20000; ++round) {
    const int width = static_cast<int>(gen() % 40);
    const int rows = 1 + static_cast<int>(gen() % 3);
    std::vector<Uint32> src(static_cast<size_t>(width * rows)), dst(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
      Uint32 s = gen();
      // Whole runs of clear and opaque pixels take the loop's short cuts.
      const Uint32 pick = gen() % 8;
      if (pick < 5) s = (s & 0x00ffffffu) | (alphas[pick] << 24);
      src[i] = s;
      dst[i] = round % 2 ? (gen() | 0xff000000u) : gen();
    }
    if (round % 3 == 0)
      for (auto& s : src) s = (s & 0x00ffffffu) | (alphas[round % 5] << 24);
    std::vector<Uint32> want = dst, got = dst;
    for (int y = 0; y < rows; ++y) blendRowScalar(&src[static_cast<size_t>(y * width)], &want[static_cast<size_t>(y * width)], width, false);
    blendRectOnWindow(src.data(), width, got.data(), width, width, rows);
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
    pixels += static_cast<long>(got.size());
  }
  std::printf("window blend: %ld pixels, %ld differ from blendRowScalar\n", pixels, differ);
  return differ == 0 ? 0 : 1;
}

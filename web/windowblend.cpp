// blit.cpp's SSE2 loop builds a 32-bit multiply out of 16-bit ones, which
// SSE2 lacks and wasm SIMD has: the same arithmetic, four pixels at a time,
// with wasm's own multiply. web/tests/blendcheck.cpp holds it to
// blendRowScalar at build time.
#include "windowblend.h"

#include "blit.h"

#include <wasm_simd128.h>

void blendRectOnWindow(const Uint32* src, int srcPitch, Uint32* dst, int dstPitch, int width, int rows) {
  const v128_t low = wasm_i32x4_splat(0xff);
  const v128_t redBlue = wasm_i32x4_splat(0xff00ff);
  const v128_t green = wasm_i32x4_splat(0xff00);
  for (int y = 0; y < rows; ++y) {
    const Uint32* s = src + y * srcPitch;
    Uint32* d = dst + y * dstPitch;
    int i = 0;
    for (; i + 4 <= width; i += 4) {
      const v128_t sv = wasm_v128_load(s + i);
      const v128_t a = wasm_u32x4_shr(sv, 24);
      if (!wasm_v128_any_true(a)) continue;  // four transparent pixels
      const v128_t opaque = wasm_i32x4_eq(a, low);
      if (wasm_i32x4_all_true(opaque)) {  // four opaque ones: a copy
        wasm_v128_store(d + i, sv);
        continue;
      }
      const v128_t dv = wasm_v128_load(d + i);
      const v128_t d1 = wasm_v128_and(dv, redBlue);
      const v128_t p1 = wasm_i32x4_mul(wasm_i32x4_sub(wasm_v128_and(sv, redBlue), d1), a);
      const v128_t rb = wasm_v128_and(wasm_i32x4_add(d1, wasm_u32x4_shr(p1, 8)), redBlue);
      const v128_t d2 = wasm_v128_and(dv, green);
      const v128_t p2 = wasm_i32x4_mul(wasm_i32x4_sub(wasm_v128_and(sv, green), d2), a);
      const v128_t g = wasm_v128_and(wasm_i32x4_add(d2, wasm_u32x4_shr(p2, 8)), green);
      const v128_t top =
          wasm_i32x4_add(a, wasm_u32x4_shr(wasm_i32x4_mul(wasm_u32x4_shr(dv, 24), wasm_v128_xor(a, low)), 8));
      v128_t out = wasm_v128_or(wasm_v128_or(rb, g), wasm_i32x4_shl(top, 24));
      out = wasm_v128_bitselect(sv, out, opaque);
      out = wasm_v128_bitselect(dv, out, wasm_i32x4_eq(a, wasm_i32x4_splat(0)));
      wasm_v128_store(d + i, out);
    }
    if (i < width) blendRowScalar(s + i, d + i, width - i, false);
  }
}

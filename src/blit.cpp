#include "blit.h"

#include "platform.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr Uint32 kXrgbR = 0x00ff0000, kXrgbG = 0x0000ff00, kXrgbB = 0x000000ff;

}  // namespace

// What the fast path draws: SDL_image's 32-bit images (red in the low byte,
// alpha on top, no per-surface alpha) onto a 32-bit window without alpha in
// x-red-green-blue order, the pair SDL blends one pixel at a time. Images
// already in the window's order (SDL_ttf's text) take SDL's own faster
// path, which rounds differently: they stay with SDL.
bool ownBlend(const SDL_Surface* src, const SDL_Surface* dst) {
  const SDL_PixelFormat* s = src->format;
  const SDL_PixelFormat* d = dst->format;
  if (s->BytesPerPixel != 4 || d->BytesPerPixel != 4) return false;
  if ((src->flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY | SDL_RLEACCEL)) != SDL_SRCALPHA) return false;
  if (platform::surfaceAlpha(src) != SDL_ALPHA_OPAQUE) return false;
  if (s->Amask != 0xff000000u || s->Rmask != kXrgbB || s->Gmask != kXrgbG || s->Bmask != kXrgbR) return false;
  return d->Amask == 0 && d->Rmask == kXrgbR && d->Gmask == kXrgbG && d->Bmask == kXrgbB;
}

namespace {

inline Uint32 swapped(Uint32 p) { return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16); }

#if defined(__SSE2__)
// x * a modulo 2^32 in each 32-bit lane, a < 256 held in both 16-bit halves.
inline __m128i mul32(__m128i x, __m128i a16) {
  return _mm_add_epi32(_mm_mullo_epi16(x, a16), _mm_slli_epi32(_mm_mulhi_epu16(x, a16), 16));
}
#endif

}  // namespace

// SDL's own blend for this pair, in its own arithmetic: red and blue
// together in one 32-bit word, green alone, each d + ((s - d) * a >> 8) in
// unsigned 32-bit (so a negative blue borrows from red, as in SDL), an
// opaque pixel copied, a transparent one left alone; the top byte becomes
// a + (top * (255 - a) >> 8).
void blendRowScalar(const Uint32* src, Uint32* dst, int n, bool swapRB) {
  for (int i = 0; i < n; ++i) {
    Uint32 s = src[i];
    const Uint32 a = s >> 24;
    if (a == 0) continue;
    if (swapRB) s = swapped(s);
    if (a == 255) {
      dst[i] = s;
      continue;
    }
    const Uint32 d = dst[i];
    const Uint32 d1 = d & 0xff00ff;
    const Uint32 rb = (d1 + (((s & 0xff00ff) - d1) * a >> 8)) & 0xff00ff;
    const Uint32 d2 = d & 0xff00;
    const Uint32 g = (d2 + (((s & 0xff00) - d2) * a >> 8)) & 0xff00;
    const Uint32 top = a + ((d >> 24) * (a ^ 0xff) >> 8);
    dst[i] = rb | g | (top << 24);
  }
}

#if defined(__SSE2__)
namespace {

// Four pixels at a time, the same arithmetic as the scalar blend.
void blendRowSse2(const Uint32* src, Uint32* dst, int n, bool swapRB) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi32(0xff);
  const __m128i redBlue = _mm_set1_epi32(0xff00ff);
  const __m128i green = _mm_set1_epi32(0xff00);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i a = _mm_srli_epi32(s, 24);
    const __m128i clear = _mm_cmpeq_epi32(a, zero);
    if (_mm_movemask_epi8(clear) == 0xffff) continue;  // four transparent pixels
    if (swapRB) {
      s = _mm_or_si128(_mm_andnot_si128(redBlue, s),
                       _mm_or_si128(_mm_and_si128(_mm_srli_epi32(s, 16), low),
                                    _mm_slli_epi32(_mm_and_si128(s, low), 16)));
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i d1 = _mm_and_si128(d, redBlue);
    const __m128i p1 = mul32(_mm_sub_epi32(_mm_and_si128(s, redBlue), d1), a16);
    const __m128i rb = _mm_and_si128(_mm_add_epi32(d1, _mm_srli_epi32(p1, 8)), redBlue);
    const __m128i d2 = _mm_and_si128(d, green);
    const __m128i p2 = mul32(_mm_sub_epi32(_mm_and_si128(s, green), d2), a16);
    const __m128i g = _mm_and_si128(_mm_add_epi32(d2, _mm_srli_epi32(p2, 8)), green);
    const __m128i top = _mm_add_epi32(a, _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(d, 24), _mm_xor_si128(a, low)), 8));
    __m128i out = _mm_or_si128(_mm_or_si128(rb, g), _mm_slli_epi32(top, 24));
    const __m128i opaque = _mm_cmpeq_epi32(a, low);
    out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
    out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  if (i < n) blendRowScalar(src + i, dst + i, n - i, swapRB);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) inline __m256i mul32x8(__m256i x, __m256i a16) {
  return _mm256_add_epi32(_mm256_mullo_epi16(x, a16), _mm256_slli_epi32(_mm256_mulhi_epu16(x, a16), 16));
}

// The same steps eight pixels at a time, where the processor has AVX2.
__attribute__((target("avx2"))) void blendRowAvx2(const Uint32* src, Uint32* dst, int n, bool swapRB) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_set1_epi32(0xff);
  const __m256i redBlue = _mm256_set1_epi32(0xff00ff);
  const __m256i green = _mm256_set1_epi32(0xff00);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i a = _mm256_srli_epi32(s, 24);
    const __m256i clear = _mm256_cmpeq_epi32(a, zero);
    if (_mm256_movemask_epi8(clear) == -1) continue;  // eight transparent pixels
    if (swapRB) {
      s = _mm256_or_si256(_mm256_andnot_si256(redBlue, s),
                          _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(s, 16), low),
                                          _mm256_slli_epi32(_mm256_and_si256(s, low), 16)));
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256i a16 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    const __m256i d1 = _mm256_and_si256(d, redBlue);
    const __m256i p1 = mul32x8(_mm256_sub_epi32(_mm256_and_si256(s, redBlue), d1), a16);
    const __m256i rb = _mm256_and_si256(_mm256_add_epi32(d1, _mm256_srli_epi32(p1, 8)), redBlue);
    const __m256i d2 = _mm256_and_si256(d, green);
    const __m256i p2 = mul32x8(_mm256_sub_epi32(_mm256_and_si256(s, green), d2), a16);
    const __m256i g = _mm256_and_si256(_mm256_add_epi32(d2, _mm256_srli_epi32(p2, 8)), green);
    const __m256i top = _mm256_add_epi32(a, _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(d, 24), _mm256_xor_si256(a, low)), 8));
    __m256i out = _mm256_or_si256(_mm256_or_si256(rb, g), _mm256_slli_epi32(top, 24));
    const __m256i opaque = _mm256_cmpeq_epi32(a, low);
    out = _mm256_or_si256(_mm256_and_si256(opaque, s), _mm256_andnot_si256(opaque, out));
    out = _mm256_or_si256(_mm256_and_si256(clear, d), _mm256_andnot_si256(clear, out));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  if (i < n) blendRowSse2(src + i, dst + i, n - i, swapRB);
}

// Rows of an image, src and dst stepping by their pitch (in pixels).
__attribute__((target("avx2"))) void blendRectAvx2(const Uint32* src, int srcPitch, Uint32* dst, int dstPitch,
                                                   int width, int rows) {
  for (int y = 0; y < rows; ++y) blendRowAvx2(src + y * srcPitch, dst + y * dstPitch, width, true);
}
#endif

void blendRectSse2(const Uint32* src, int srcPitch, Uint32* dst, int dstPitch, int width, int rows) {
  for (int y = 0; y < rows; ++y) blendRowSse2(src + y * srcPitch, dst + y * dstPitch, width, true);
}

}  // namespace

void blendRowFast(const Uint32* src, Uint32* dst, int n, bool swapRB) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) {
    blendRowAvx2(src, dst, n, swapRB);
    return;
  }
#endif
  blendRowSse2(src, dst, n, swapRB);
}
#else
void blendRowFast(const Uint32* src, Uint32* dst, int n, bool swapRB) { blendRowScalar(src, dst, n, swapRB); }
#endif

namespace {

// The image's rows through the fastest loop this processor has.
void blendRect(const Uint32* src, int srcPitch, Uint32* dst, int dstPitch, int width, int rows) {
#if defined(__SSE2__)
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) {
    blendRectAvx2(src, srcPitch, dst, dstPitch, width, rows);
    return;
  }
#endif
  blendRectSse2(src, srcPitch, dst, dstPitch, width, rows);
#else
  for (int y = 0; y < rows; ++y) blendRowScalar(src + y * srcPitch, dst + y * dstPitch, width, true);
#endif
}

}  // namespace

int blitImage(SDL_Surface* src, SDL_Surface* dst, SDL_Rect* at) {
  if (src == nullptr || dst == nullptr || at == nullptr || !ownBlend(src, dst)) {
    return SDL_UpperBlit(src, nullptr, dst, at);
  }
  // Clip to the destination's clip rectangle, as SDL_UpperBlit does.
  const SDL_Rect& clip = dst->clip_rect;
  const int left = std::max<int>(at->x, clip.x);
  const int top = std::max<int>(at->y, clip.y);
  const int right = std::min<int>(at->x + src->w, clip.x + clip.w);
  const int bottom = std::min<int>(at->y + src->h, clip.y + clip.h);
  if (right <= left || bottom <= top) {
    at->x = static_cast<Sint16>(left);
    at->y = static_cast<Sint16>(top);
    at->w = 0;
    at->h = 0;
    return 0;
  }
  const bool lockDst = SDL_MUSTLOCK(dst);
  const bool lockSrc = SDL_MUSTLOCK(src);
  if (lockDst && SDL_LockSurface(dst) < 0) return SDL_UpperBlit(src, nullptr, dst, at);
  if (lockSrc && SDL_LockSurface(src) < 0) {
    if (lockDst) SDL_UnlockSurface(dst);
    return SDL_UpperBlit(src, nullptr, dst, at);
  }
  const int width = right - left;
  const int sx = left - at->x;
  const int sy = top - at->y;
  // 32-bit surfaces: their pitch is a whole number of pixels.
  const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + sy * src->pitch) + sx;
  auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + top * dst->pitch) + left;
  blendRect(s, src->pitch / 4, d, dst->pitch / 4, width, bottom - top);
  if (lockSrc) SDL_UnlockSurface(src);
  if (lockDst) SDL_UnlockSurface(dst);
  at->x = static_cast<Sint16>(left);
  at->y = static_cast<Sint16>(top);
  at->w = static_cast<Uint16>(width);
  at->h = static_cast<Uint16>(bottom - top);
  return 0;
}


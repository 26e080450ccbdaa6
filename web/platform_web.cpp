// The browser side of platform.h (Emscripten 3.1.6, its SDL 1.2 in
// JavaScript), and the window's drawing. web.sh compiles this in place of
// src/platform.cpp.
#include "platform.h"
#include "windowblend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// The browser draws the canvas as it likes; there is no renderer to choose.
void beforeVideoStarts() {}

namespace {

// Emscripten's SDL keeps its key table in SDL 2's numbering (ASCII, and
// scan code + 1024 for keys without a character) and names keys by the
// browser's key codes. A bindings file names SDL 1.2 key numbers, so the
// keys are copied across: SDL 1.2 number, Emscripten's number.
constexpr int kScan = 1 << 10;
constexpr std::pair<int, int> kKeys[] = {
    {273, 82 | kScan},  {274, 81 | kScan},  {275, 79 | kScan},  {276, 80 | kScan},  // arrows
    {277, 73 | kScan},  {278, 74 | kScan},  {279, 77 | kScan},  {280, 75 | kScan},
    {281, 78 | kScan},                                                               // insert..page down
    {256, 98 | kScan},  {257, 89 | kScan},  {258, 90 | kScan},  {259, 91 | kScan},  // keypad 0-3
    {260, 92 | kScan},  {261, 93 | kScan},  {262, 94 | kScan},  {263, 95 | kScan},  // keypad 4-7
    {264, 96 | kScan},  {265, 97 | kScan},  {266, 99 | kScan},  {267, 84 | kScan},  // 8, 9, . /
    {268, 85 | kScan},  {269, 86 | kScan},  {270, 87 | kScan},                      // * - +
    {300, 83 | kScan},  {301, 57 | kScan},                                           // num, caps lock
    {303, 229 | kScan}, {304, 225 | kScan}, {305, 228 | kScan}, {306, 224 | kScan},  // shift, ctrl
    {307, 230 | kScan}, {308, 226 | kScan}, {311, 227 | kScan}, {312, 231 | kScan},  // alt, super
    {316, 316},                                                                      // print
    // Punctuation whose browser key code is not its character.
    {59, 186}, {61, 187}, {45, 189},
};
constexpr int kFirstFunctionKey = 282;  // F1..F12 are 58..69 + 1024, F13..F15 104..106

struct TextGlyph {
  int minx, maxx, advance;
};
struct TextKerning {
  int first, second, delta;
};
#include "textmetrics.inc"
// Where the browser's line (its font size high, drawn from the bottom) sits
// in SDL_ttf's taller one, so the letters stand where the desktop draws them.
constexpr int kTextTop = 4;

// SDL_ttf's width of a line of printable ASCII (web/textmetrics.cpp says how
// it is laid out); nothing for other text, which keeps the browser's width.
std::optional<int> desktopTextWidth(const char* text) {
  int x = 0, minx = 0, maxx = 0, prev = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const int c = static_cast<unsigned char>(*p);
    if (c < 32 || c > 126) return std::nullopt;
    for (const TextKerning& k : kTextKerning)
      if (k.first == prev && k.second == c) x += k.delta;
    const TextGlyph& g = kTextGlyphs[c - 32];
    minx = std::min(minx, x + g.minx);
    maxx = std::max(maxx, x + std::max(g.advance, g.maxx));
    x += g.advance;
    prev = c;
  }
  return maxx - minx;
}

// The time of the browser's last turn, ms.
double& lastTurn() {
  static double at = 0;
  return at;
}

}  // namespace

// Waits for the browser's next picture (and as many more as the wait asks):
// the page is drawn and answers while the game waits, paced by the display.
EM_ASYNC_JS(void, waitForAnimationFrames, (double until), {
  await new Promise(function(resolve) {
    function step() {
      if (performance.now() >= until - 2) resolve(); else requestAnimationFrame(step);
    }
    requestAnimationFrame(step);
  });
});

// Draws text on a surface's canvas as Emscripten's TTF_RenderText does,
// with its baseline where SDL_ttf's would be.
EM_JS(void, drawText, (intptr_t surface, intptr_t font, const char* text, int r, int g, int b, int top), {
  var surfData = SDL.surfaces[surface];
  var fontData = SDL.fonts[font];
  var ctx = surfData.ctx;
  ctx.save();
  ctx.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
  ctx.font = SDL.makeFontString(fontData.size, fontData.name);
  ctx.textBaseline = 'bottom';
  ctx.fillText(UTF8ToString(text), 0, top + fontData.size);
  ctx.restore();
  // The window is drawn from the surfaces' pixels (see SDL_UpperBlit below).
  HEAPU8.set(ctx.getImageData(0, 0, surfData.width, surfData.height).data, surfData.buffer);
});

std::span<const Uint8> keyState() {
  static std::array<Uint8, 512> table{};  // SDL 1.2's SDLK_LAST entries
  const Uint8* browser = SDL_GetKeyboardState(nullptr);
  if (browser == nullptr) return {};
  table.fill(0);
  for (int k = 0; k < 128; ++k) table[static_cast<size_t>(k)] = browser[k];
  for (const auto& [sdl12, code] : kKeys) table[static_cast<size_t>(sdl12)] |= browser[code];
  for (int f = 0; f < 15; ++f) {
    const int code = (f < 12 ? 58 + f : 104 + f - 12) | kScan;
    table[static_cast<size_t>(kFirstFunctionKey + f)] = browser[code];
  }
  return {table.data(), table.size()};
}

void delay(uint32_t ms) {
  waitForAnimationFrames(emscripten_get_now() + ms);
  lastTurn() = emscripten_get_now();
}

void framePresented() {
  // A page that keeps the browser waiting is frozen to its player (and
  // flagged as not answering); a replay plays as fast as it can between turns.
  const double now = emscripten_get_now();
  if (now - lastTurn() < 50) return;
  emscripten_sleep(0);
  lastTurn() = emscripten_get_now();
}

// Emscripten's SDL copies the whole canvas out on a lock and back on the
// unlock, and refuses a fill on a locked surface; the window's fills (see
// SDL_FillRect below) work on its pixels directly, so there is nothing to lock.
void lockSurface(SDL_Surface*) {}

void unlockSurface(SDL_Surface*) {}

// Emscripten's SDL keeps the surface's alpha with its canvas.
EM_JS(int, canvasAlpha, (intptr_t surface), { return SDL.surfaces[surface].alpha; });

Uint8 surfaceAlpha(const SDL_Surface* surface) {
  return static_cast<Uint8>(canvasAlpha(reinterpret_cast<intptr_t>(surface)));
}

// Every surface of Emscripten's SDL is in the canvas's byte order, the one
// the window is drawn in (see SDL_UpperBlit below): there is no faster
// format to convert to, so images stay as loaded.
SDL_Surface* displayFormat(SDL_Surface*) { return nullptr; }

// Its SDL_ttf draws with the browser's canvas text (UTF-8 included, under
// the font's file name), at sizes of its own. A message's size is part of
// the game's state and places it, so the text is drawn into a surface of the
// size the desktop's SDL_ttf gives it, from a table web.sh measures off the
// font, straight onto that surface's canvas.
SDL_Surface* renderText(TTF_Font* font, const char* utf8, SDL_Color colour) {
  if (font == nullptr) return nullptr;
  int width = 0;
  if (const auto desktop = desktopTextWidth(utf8)) {
    width = *desktop;
  } else if (TTF_SizeUTF8(font, utf8, &width, nullptr) != 0) {
    return nullptr;
  }
  if (width <= 0) return nullptr;  // as SDL_ttf: "Text has zero width"
  SDL_Surface* sized = SDL_CreateRGBSurface(SDL_SWSURFACE | SDL_SRCALPHA, width, kTextHeight, 32,
                                            0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000);
  if (sized == nullptr) return nullptr;
  drawText(reinterpret_cast<intptr_t>(sized), reinterpret_cast<intptr_t>(font), utf8, colour.r,
           colour.g, colour.b, kTextTop);
  return sized;
}

// Its libc++ has no floating-point to_chars/from_chars: the shortest %g that
// reads back the same, and strtof (correctly rounded) behind the grammar
// from_chars accepts, so both builds take and write the same texts.
std::string shortestFloat(float value) {
  char buf[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  return buf;
}

bool parseFloat(std::string_view text, float& value) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;  // (inf and nan are never a frame time)
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
    if (exponent == 0) return false;
  }
  if (i != text.size()) return false;
  const std::string copy(text);
  errno = 0;
  const float parsed = std::strtof(copy.c_str(), nullptr);
  if (errno == ERANGE) return false;
  value = parsed;
  return true;
}

}  // namespace platform


// The window is drawn in wasm memory and handed to the page's canvas once a
// frame. Emscripten's SDL makes every surface a canvas and every blit or fill
// a canvas call: a thousand sprites a frame cost ~1 us each there, against a
// fraction of that for the game's own blend (blit.cpp's arithmetic, see
// windowblend.cpp) on pixels in memory.
// So blits and fills onto the window are done here on its pixels, from the
// source surfaces' pixels, which Emscripten's SDL keeps beside their canvases
// (images and blits onto them copy the canvas there; the text and the fills
// here do the same); SDL_Flip puts the pixels on the canvas. Other surfaces
// are drawn by Emscripten's SDL as before.
namespace {

// SDL 1.2 makes a surface without an alpha mask opaque, its pixels black;
// Emscripten's SDL gives it an alpha mask of its own and leaves its canvas
// clear, so the menus' darkening (black at a surface alpha) showed nothing.
EM_JS(int, jsCreateRGBSurface,
      (Uint32 flags, int width, int height, Uint32 rmask, Uint32 gmask, Uint32 bmask, Uint32 amask), {
  var surface = SDL.makeSurface(width, height, flags, false, 'CreateRGBSurface', rmask, gmask, bmask, amask);
  if (surface && !amask) {
    var ctx = SDL.surfaces[surface].ctx;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, width, height);
  }
  return surface;
});

EM_JS(int, jsBlit, (intptr_t src, const SDL_Rect* srcrect, intptr_t dst, SDL_Rect* dstrect), {
  return SDL.blitSurface(src, srcrect, dst, dstrect, false);
});

EM_JS(void, jsFill, (intptr_t surface, const SDL_Rect* rect, Uint32 color), {
  var surfData = SDL.surfaces[surface];
  var r = rect ? SDL.loadRect(rect) : { x: 0, y: 0, w: surfData.width, h: surfData.height };
  if (surfData.clipRect) r = SDL.intersectionOfRects(surfData.clipRect, r);
  surfData.ctx.save();
  surfData.ctx.fillStyle = SDL.translateColorToCSSRGBA(color);
  surfData.ctx.fillRect(r.x, r.y, r.w, r.h);
  surfData.ctx.restore();
});

// Undoes the lock count of an SDL_LockSurface used only to copy the canvas
// into the surface's pixels (as Emscripten's own IMG_Load does).
EM_JS(void, releaseCopyLock, (intptr_t surface), { SDL.surfaces[surface].locked--; });

EM_JS(void, putOnCanvas, (intptr_t surface), {
  var surfData = SDL.surfaces[surface];
  if (!surfData.frame) surfData.frame = surfData.ctx.createImageData(surfData.width, surfData.height);
  var bytes = surfData.width * surfData.height * 4;
  surfData.frame.data.set(HEAPU8.subarray(surfData.buffer, surfData.buffer + bytes));
  surfData.ctx.putImageData(surfData.frame, 0, 0);
});

void copyCanvasToPixels(SDL_Surface* surface) {
  SDL_LockSurface(surface);
  releaseCopyLock(reinterpret_cast<intptr_t>(surface));
}

// The window's pixels when dst is the window, else null. A hardware surface
// has none until locked: the first lock copies the canvas (opaque black).
Uint32* windowPixels(SDL_Surface* dst) {
  if (dst == nullptr || dst != SDL_GetVideoSurface()) return nullptr;
  if (dst->pixels == nullptr) copyCanvasToPixels(dst);
  return static_cast<Uint32*>(dst->pixels);
}

const Uint32* sourcePixels(SDL_Surface* src) {
  if (src->pixels == nullptr) copyCanvasToPixels(src);
  return static_cast<const Uint32*>(src->pixels);
}

// The source's rows blended onto the window's as blit.cpp blends (both are
// in the canvas's byte order, so red and blue stay put). A surface alpha
// (the menus' darkening) scales each pixel's alpha first.
void blendOntoWindow(const Uint32* s, int srcPitch, Uint32* d, int dstPitch, int w, int h, Uint32 alpha) {
  if (alpha == SDL_ALPHA_OPAQUE) {
    blendRectOnWindow(s, srcPitch, d, dstPitch, w, h);
    return;
  }
  std::vector<Uint32> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Uint32 p = s[y * srcPitch + x];
      row[static_cast<size_t>(x)] = (p & 0x00ffffffu) | (((p >> 24) * alpha / 255) << 24);
    }
    blendRectOnWindow(row.data(), w, d + y * dstPitch, dstPitch, w, 1);
  }
}

}  // namespace

extern "C" {

SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int /*depth: always 32 here*/,
                                  Uint32 rmask, Uint32 gmask, Uint32 bmask, Uint32 amask) {
  return reinterpret_cast<SDL_Surface*>(jsCreateRGBSurface(flags, width, height, rmask, gmask, bmask, amask));
}

// SDL 1.2's SDL_UpperBlit: the source rectangle clipped to the source, the
// destination to its clip rectangle (the whole window: the game sets none),
// and dstrect set to the part drawn.
int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  Uint32* window = src != nullptr ? windowPixels(dst) : nullptr;
  if (window == nullptr) {
    if (src == nullptr || dst == nullptr) return -1;
    return jsBlit(reinterpret_cast<intptr_t>(src), srcrect, reinterpret_cast<intptr_t>(dst), dstrect);
  }
  SDL_Rect whole{0, 0, 0, 0};
  if (dstrect == nullptr) dstrect = &whole;
  int sx = 0, sy = 0, w = src->w, h = src->h;
  if (srcrect != nullptr) {
    sx = srcrect->x;
    w = srcrect->w;
    if (sx < 0) {
      w += sx;
      dstrect->x -= sx;
      sx = 0;
    }
    w = std::min(w, src->w - sx);
    sy = srcrect->y;
    h = srcrect->h;
    if (sy < 0) {
      h += sy;
      dstrect->y -= sy;
      sy = 0;
    }
    h = std::min(h, src->h - sy);
  }
  if (const int dx = -dstrect->x; dx > 0) {
    w -= dx;
    dstrect->x = 0;
    sx += dx;
  }
  w = std::min(w, dst->w - dstrect->x);
  if (const int dy = -dstrect->y; dy > 0) {
    h -= dy;
    dstrect->y = 0;
    sy += dy;
  }
  h = std::min(h, dst->h - dstrect->y);
  if (w <= 0 || h <= 0) {
    dstrect->w = dstrect->h = 0;
    return 0;
  }
  dstrect->w = w;
  dstrect->h = h;
  // 32-bit surfaces: their pitch is a whole number of pixels.
  const Uint32* s = sourcePixels(src) + sy * (src->pitch / 4) + sx;
  Uint32* d = window + dstrect->y * (dst->pitch / 4) + dstrect->x;
  blendOntoWindow(s, src->pitch / 4, d, dst->pitch / 4, w, h, platform::surfaceAlpha(src));
  return 0;
}

// SDL's fill: the pixels replaced by the colour, the rectangle clipped.
int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color) {
  if (dst == nullptr) return -1;
  Uint32* window = windowPixels(dst);
  if (window == nullptr) {
    jsFill(reinterpret_cast<intptr_t>(dst), rect, color);
    copyCanvasToPixels(dst);
    return 0;
  }
  const int left = rect ? std::max(rect->x, 0) : 0;
  const int top = rect ? std::max(rect->y, 0) : 0;
  const int right = rect ? std::min(rect->x + rect->w, dst->w) : dst->w;
  const int bottom = rect ? std::min(rect->y + rect->h, dst->h) : dst->h;
  for (int y = top; y < bottom; ++y) {
    Uint32* row = window + y * (dst->pitch / 4);
    std::fill(row + left, row + std::max(left, right), color);
  }
  return 0;
}

// The frame onto the page's canvas, opaque as Emscripten's SDL makes the
// window (the blend keeps the window's alpha byte as SDL keeps a pixel's).
int SDL_Flip(SDL_Surface* screen) {
  Uint32* window = windowPixels(screen);
  if (window == nullptr) return 0;
  const size_t count = static_cast<size_t>(screen->h) * static_cast<size_t>(screen->pitch / 4);
  for (size_t i = 0; i < count; ++i) window[i] |= 0xff000000u;
  putOnCanvas(reinterpret_cast<intptr_t>(screen));
  return 0;
}

}  // extern "C"

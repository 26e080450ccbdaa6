// The browser side of platform.h (Emscripten 3.1.6, its SDL 1.2 in
// JavaScript), and of blit.h. web.sh compiles this in place of
// src/platform.cpp and src/blit.cpp.
#include "blit.h"
#include "platform.h"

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

namespace platform {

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
// unlock, and refuses a fill on a locked surface; its fills draw on the
// canvas itself, so there is nothing to lock.
void lockSurface(SDL_Surface*) {}

void unlockSurface(SDL_Surface*) {}

// Every surface of Emscripten's SDL is a canvas and a blit is a drawImage:
// there is no faster format to convert to, so images stay as loaded.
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

// Every surface is a canvas, and a blit is the browser's drawImage with its
// own blend; the desktop's blend of SDL 1.2 pixel formats has nothing to do
// here. The view's sprites onto the window (a thousand a frame in a chain)
// go straight to drawImage: SDL_UpperBlit in JavaScript makes three objects
// a blit on top, for the collector to take back.
EM_JS(void, drawOnScreen, (intptr_t src, intptr_t dst, int sx, int sy, int w, int h, int dx, int dy), {
  var s = SDL.surfaces[src];
  var ctx = SDL.surfaces[dst].ctx;
  if (s.alpha === 255) {
    ctx.drawImage(s.canvas, sx, sy, w, h, dx, dy, w, h);
  } else {
    var alpha = ctx.globalAlpha;
    ctx.globalAlpha = s.alpha / 255;
    ctx.drawImage(s.canvas, sx, sy, w, h, dx, dy, w, h);
    ctx.globalAlpha = alpha;
  }
});

extern "C" {

bool ownBlend(const SDL_Surface*, const SDL_Surface*) { return false; }

int blitImage(SDL_Surface* src, SDL_Surface* dst, SDL_Rect* at) {
  if (src == nullptr || dst == nullptr || at == nullptr || dst != SDL_GetVideoSurface()) {
    return SDL_UpperBlit(src, nullptr, dst, at);
  }
  // Clipped to the window, as SDL_UpperBlit does (the game sets no clip
  // rectangle), and `at` set to the part drawn.
  const int left = std::max(at->x, 0);
  const int top = std::max(at->y, 0);
  const int right = std::min(at->x + src->w, dst->w);
  const int bottom = std::min(at->y + src->h, dst->h);
  const int w = std::max(0, right - left);
  const int h = std::max(0, bottom - top);
  if (w > 0 && h > 0) {
    drawOnScreen(reinterpret_cast<intptr_t>(src), reinterpret_cast<intptr_t>(dst), left - at->x, top - at->y, w, h,
                 left, top);
  }
  at->x = left;
  at->y = top;
  at->w = w;
  at->h = h;
  return 0;
}

}  // extern "C"

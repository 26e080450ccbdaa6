/* LD_PRELOAD shim for the game's start-up: logs, on CLOCK_MONOTONIC, the
 * start and end of the calls that open SDL, the window, the mixer, the font
 * and the images, and of every SDL_Flip, one line each ("NAME START END"), to
 * the file named by $QB_SHIM_LOG; and "ctor TIME" when it is loaded. Not
 * part of the game. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>
#include <dlfcn.h>
#include <stdio.h>

#include "shimlog.h"

static int depth; /* SDL_Init calls SDL_InitSubSystem: only the outer call is logged */

static void note(const char* name, unsigned flags, long long t0) {
  if (flags != 0) fprintf(log_file(), "%s_%x %lld %lld\n", name, flags, t0, now_ns());
  else fprintf(log_file(), "%s %lld %lld\n", name, t0, now_ns());
  fflush(out);
}

__attribute__((constructor)) static void loaded(void) {
  fprintf(log_file(), "ctor %lld\n", now_ns());
  fflush(out);
}

#define REAL(ret, name, params) \
  static ret(*real) params;     \
  if (real == NULL) real = (ret(*) params)dlsym(RTLD_NEXT, #name)

int SDL_Init(Uint32 f) {
  REAL(int, SDL_Init, (Uint32));
  long long t0 = now_ns();
  ++depth;
  int r = real(f);
  --depth;
  note("SDL_Init", f, t0);
  return r;
}
int SDL_InitSubSystem(Uint32 f) {
  REAL(int, SDL_InitSubSystem, (Uint32));
  long long t0 = now_ns();
  ++depth;
  int r = real(f);
  --depth;
  if (depth == 0) note("SDL_InitSubSystem", f, t0);
  return r;
}
SDL_Surface* SDL_SetVideoMode(int w, int h, int bpp, Uint32 f) {
  REAL(SDL_Surface*, SDL_SetVideoMode, (int, int, int, Uint32));
  long long t0 = now_ns();
  SDL_Surface* r = real(w, h, bpp, f);
  note("SDL_SetVideoMode", 0, t0);
  return r;
}
int Mix_OpenAudio(int freq, Uint16 format, int channels, int chunk) {
  REAL(int, Mix_OpenAudio, (int, Uint16, int, int));
  long long t0 = now_ns();
  int r = real(freq, format, channels, chunk);
  note("Mix_OpenAudio", 0, t0);
  return r;
}
Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
  REAL(Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops*, int));
  long long t0 = now_ns();
  Mix_Chunk* r = real(src, freesrc);
  note("Mix_LoadWAV_RW", 0, t0);
  return r;
}
TTF_Font* TTF_OpenFont(const char* file, int size) {
  REAL(TTF_Font*, TTF_OpenFont, (const char*, int));
  long long t0 = now_ns();
  TTF_Font* r = real(file, size);
  note("TTF_OpenFont", 0, t0);
  return r;
}
SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
  REAL(SDL_Surface*, TTF_RenderUTF8_Blended, (TTF_Font*, const char*, SDL_Color));
  long long t0 = now_ns();
  SDL_Surface* r = real(font, text, fg);
  note("TTF_RenderUTF8_Blended", 0, t0);
  return r;
}
SDL_Surface* IMG_Load(const char* file) {
  REAL(SDL_Surface*, IMG_Load, (const char*));
  long long t0 = now_ns();
  SDL_Surface* r = real(file);
  note("IMG_Load", 0, t0);
  return r;
}
int SDL_Flip(SDL_Surface* screen) {
  REAL(int, SDL_Flip, (SDL_Surface*));
  long long t0 = now_ns();
  int r = real(screen);
  note("SDL_Flip", 0, t0);
  return r;
}

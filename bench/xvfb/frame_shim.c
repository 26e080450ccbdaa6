/* LD_PRELOAD shim for measuring the game's frames in a real window: logs, on
 * CLOCK_MONOTONIC, the start and end of every SDL_Flip and SDL_Delay and the
 * number of SDL_UpperBlit calls since the previous flip, one line each, to
 * the file named by $QB_SHIM_LOG. Not part of the game. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL/SDL.h>
#include <dlfcn.h>
#include <stdio.h>

#include "shimlog.h"

static long blits;

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  static int (*real)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
  if (real == NULL) real = (int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*))dlsym(RTLD_NEXT, "SDL_UpperBlit");
  ++blits;
  return real(src, srcrect, dst, dstrect);
}

int SDL_Flip(SDL_Surface* screen) {
  static int (*real)(SDL_Surface*);
  if (real == NULL) real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
  const long long t0 = now_ns();
  const int r = real(screen);
  const long long t1 = now_ns();
  fprintf(log_file(), "flip %lld %lld %ld\n", t0, t1, blits);
  fflush(out);
  blits = 0;
  return r;
}

void SDL_Delay(Uint32 ms) {
  static void (*real)(Uint32);
  if (real == NULL) real = (void (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Delay");
  const long long t0 = now_ns();
  real(ms);
  fprintf(log_file(), "delay %lld %lld %u\n", t0, now_ns(), ms);
}

/* The floor of the real window: a bare SDL 1.2 program that opens the
 * game's 640 x 480 window the same way, and each frame blits SPRITES copies
 * of one image (a 16 x 16 particle by default) over a copy of the background,
 * then flips. Prints the flip's and the frame's times and the resident size:
 *   bare FRAMES SPRITES [IMAGE [BACKGROUND]]
 *   -> bare sprites=N frames=N flip_us_p50=.. flip_us_p99=.. work_us_p50=..
 *      work_us_max=.. rss_kb=..
 * The sprites lie on one spot, as a crowd that converged. Not part of the game. */
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int cmp(const void* a, const void* b) {
  long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

static long rss_kb(void) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  if (f == NULL) return -1;
  while (fgets(line, sizeof line, f) != NULL) {
    if (strncmp(line, "VmRSS:", 6) == 0) kb = atol(line + 6);
  }
  fclose(f);
  return kb;
}

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 300;
  int sprites = argc > 2 ? atoi(argv[2]) : 0;
  const char* image = argc > 3 ? argv[3] : "data/particle_red_16.png";
  const char* back = argc > 4 ? argv[4] : "data/background.png";
  if (frames < 1) frames = 1;
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
  SDL_Surface* screen = SDL_SetVideoMode(640, 480, 0, SDL_HWSURFACE | SDL_ANYFORMAT | SDL_DOUBLEBUF);
  if (screen == NULL) return 1;
  SDL_Surface* sprite = sprites > 0 ? IMG_Load(image) : NULL;
  SDL_Surface* loaded = IMG_Load(back);
  SDL_Surface* background = loaded != NULL ? SDL_DisplayFormat(loaded) : NULL;
  long long* flip = calloc((size_t)frames, sizeof *flip);
  long long* work = calloc((size_t)frames, sizeof *work);
  long long ready = now_ns();
  for (int f = 0; f < frames; ++f) {
    if (background != NULL) SDL_BlitSurface(background, NULL, screen, NULL);
    for (int i = 0; sprite != NULL && i < sprites; ++i) {
      SDL_Rect at = {(Sint16)(200 + i % 7), (Sint16)(160 + i % 5), 0, 0};
      SDL_BlitSurface(sprite, NULL, screen, &at);
    }
    long long t0 = now_ns();
    SDL_Flip(screen);
    long long t1 = now_ns();
    flip[f] = t1 - t0;
    work[f] = t0 - ready;
    SDL_PumpEvents();
    SDL_Delay(2);
    ready = now_ns();
  }
  long rss = rss_kb();
  qsort(flip, (size_t)frames, sizeof *flip, cmp);
  qsort(work, (size_t)frames, sizeof *work, cmp);
  printf("bare sprites=%d frames=%d flip_us_p50=%.0f flip_us_p99=%.0f work_us_p50=%.0f work_us_max=%.0f rss_kb=%ld\n",
         sprites, frames, flip[frames / 2] / 1e3, flip[frames * 99 / 100] / 1e3, work[frames / 2] / 1e3,
         work[frames - 1] / 1e3, rss);
  free(flip);
  free(work);
  return 0;
}

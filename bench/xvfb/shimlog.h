/* The shims' log: CLOCK_MONOTONIC in ns and the file named by $QB_SHIM_LOG
 * (/dev/null when unset), opened on first use. Each shim is one file built
 * on its own, so the header holds the definitions. */
#ifndef QB_SHIMLOG_H
#define QB_SHIMLOG_H

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE* out;

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static FILE* log_file(void) {
  if (out == NULL) {
    const char* path = getenv("QB_SHIM_LOG");
    out = fopen(path != NULL ? path : "/dev/null", "w");
  }
  return out;
}

#endif

#!/usr/bin/env bash
# Where the time to the first menu frame goes: the game (or several builds of
# it, one after another on the same display) started under Xvfb from the
# repository root with bench/xvfb/startup_shim.c preloaded; the clock starts
# just before exec. For each run, in ms from exec: the shim loaded (the
# dynamic libraries before it), each start-up call's start and length, the
# fade (the first twelve flips) and the first menu frame (the end of the
# 13th flip). ROUNDS (default 3) rounds, the games in turn.
#   bash bench/xvfb/startup.sh . build-bench/quibbleton [other/quibbleton ...]   (Release)
set -euo pipefail
root=$(realpath "${1:?repository root}")
shift
work=$(mktemp -d)
display=$((RANDOM % 800 + 150))
while [ -e "/tmp/.X$display-lock" ]; do display=$((RANDOM % 800 + 150)); done
Xvfb ":$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck disable=SC2046  # pkg-config gives several words on purpose
gcc -O2 -shared -fPIC -o "$work/shim.so" "$root/bench/xvfb/startup_shim.c" \
  $(pkg-config --cflags sdl SDL_image SDL_mixer SDL_ttf) -ldl
# exec after reading the clock, so the log's times count from exec.
cat >"$work/launch.c" <<'C'
#include <stdio.h>
#include <time.h>
#include <unistd.h>
int main(int argc, char** argv) {
  struct timespec t;
  (void)argc;
  clock_gettime(CLOCK_MONOTONIC, &t);
  fprintf(stderr, "exec %lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
  execv(argv[1], argv + 1);
  return 127;
}
C
gcc -O2 -o "$work/launch" "$work/launch.c"
sleep 1
cd "$root"
run=0
for round in $(seq 1 "${ROUNDS:-3}"); do
  for bin in "$@"; do
    run=$((run + 1))
    log="$work/log$run"
    env DISPLAY=":$display" SDL_AUDIODRIVER=dummy LD_PRELOAD="$work/shim.so" QB_SHIM_LOG="$log" \
      "$work/launch" "$(realpath "$bin")" >/dev/null 2>"$log.exec" &
    game=$!
    for _ in $(seq 1 200); do
      flips=$(grep -c '^SDL_Flip' "$log" 2>/dev/null) || flips=0
      [ "$flips" -ge 13 ] && break
      sleep 0.05
    done
    kill -TERM "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    awk -v bin="$bin" -v round="$round" -v exec0="$(awk '{ print $2 }' "$log.exec")" '
      function ms(t) { return (t - exec0) / 1e6 }
      $1 == "ctor" { line = line sprintf(" loaded=%.1f", ms($2)); next }
      $1 == "SDL_Flip" { f++; if (f == 1) first = $2; if (f == 12) fadeEnd = $3; if (f == 13) menu = $3; next }
      { line = line sprintf(" %s=%.1f+%.1f", $1, ms($2), ($3 - $2) / 1e6) }
      END { printf "startup round=%d bin=%s%s fade=%.1f..%.1f first_menu_frame=%.1f\n", round, bin, line, ms(first), ms(fadeEnd), ms(menu) }' "$log"
  done
done

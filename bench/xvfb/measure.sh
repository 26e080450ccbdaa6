#!/usr/bin/env bash
# The real-window measure of a chain: the game itself under Xvfb, with an
# LD_PRELOAD shim timing SDL_Flip and SDL_Delay on CLOCK_MONOTONIC. Prints
# the work per frame before the flip (from the end of the previous frame's
# flip and delay to the start of this flip) and the flip itself over the 40
# frames with the most work, with the blits SDL drew in them (the game draws
# its sprites with its own blend, which the shim cannot see), for two layouts:
#   around   a crowd of 3 and of 10 converging on the hero in the open, set
#            off one by one as they come (about 300 and 850 live particles);
#   stacked  a crowd of 3 and of 10 that has converged on one spot (a corner
#            outside the hero's pocket) and is set off at once: 300 and
#            1,000 live particles on one spot.
# A level's walls and background are most of the SDL blits.
# Then, on one display of its own, side by side:
#   present  the game at its main menu for 4 s against bench/xvfb/bare.c, a
#            bare SDL 1.2 program that only presents a 640 x 480 frame in the
#            same mode (the same presentation path as the game's): the flip
#            and the resident size;
#   crowd    bench_window (next to the game's binary: the game's own frame
#            with 300 enemies stacked and set off at once, ~30,000 sparks)
#            against bare.c blitting as many 16 x 16 particles and flipping:
#            the work, the flip and the worst frame.
#   bash bench/xvfb/measure.sh build-bench/quibbleton . [around|stacked|none]   (Release)
set -euo pipefail
bin=$(realpath "${1:?quibbleton binary}")
root=$(realpath "${2:?repository root}")
layouts=${3:-around stacked}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=${QB_SHIM_KEEP:-}  # a directory to keep the shim's logs in
# shellcheck disable=SC2046  # pkg-config gives several words on purpose
gcc -O2 -shared -fPIC -o "$work/frame_shim.so" "$root/bench/xvfb/frame_shim.c" $(pkg-config --cflags sdl) -ldl

# The levels are tests/levels/<layout>_<crowd>.txt:
# around: the hero in the middle with one enemy in reach; the others stand
# three tiles off diagonally (enemies close in on both axes at once) and walk
# into reach while the first is attacked, so the crowd bursts together
# around the hero. A crowd of ten has a second enemy in reach from the start.
# stacked: the hero in a one-tile pocket; the crowd in the room above and to
# the right creeps down and left into the room's corner next to the pocket
# (the last in 9.6 s) and stays there, all on one spot. Only with the hero
# pressed into the pocket's upper right corner is that spot in reach, so the
# whole crowd is tagged from the same frame and shakes from the same frame.

[ "$layouts" = none ] && layouts=""
for layout in $layouts; do
  for crowd in 3 10; do
    log="$work/shim-$layout-$crowd.log"
    case $layout in
      around|stacked) ;;
      *) echo "unknown layout: $layout" >&2; exit 2 ;;
    esac
    SHIM="$work/frame_shim.so" SHIM_LOG="$log" LEVEL="${layout}_$crowd" LAYOUT="$layout" CONVERGE=11 \
      bash "$root/bench/xvfb/chain_case.sh" "$bin" "$root" >/dev/null
    # Work before each flip and the flip; the 40 frames with the most work.
    awk -v layout="$layout" -v crowd="$crowd" '
      $1 == "delay" { ready = $3 }
      $1 == "flip" { if (ready > 0) { n++; work[n] = ($2 - ready) / 1e6; flip[n] = ($3 - $2) / 1e6; blits[n] = $4 } ready = $3 }
      END {
        # order the frames by work, busiest first
        for (i = 1; i <= n; i++) idx[i] = i
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (work[idx[j]] > work[idx[i]]) { t = idx[i]; idx[i] = idx[j]; idx[j] = t }
        k = (n < 40) ? n : 40
        for (i = 1; i <= k; i++) { w[i] = work[idx[i]]; f[i] = flip[idx[i]]; b += blits[idx[i]]; if (w[i] + f[i] > worst) worst = w[i] + f[i] }
        for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) { if (w[j] < w[i]) { t = w[i]; w[i] = w[j]; w[j] = t } if (f[j] < f[i]) { t = f[i]; f[i] = f[j]; f[j] = t } }
        printf "xvfb layout=%s crowd=%d frames=%d busiest=%d sdl_blits_mean=%.0f work_ms_p50=%.2f work_ms_max=%.2f flip_ms_p50=%.2f flip_ms_max=%.2f frame_ms_max=%.2f\n", layout, crowd, n, k, b / k, w[int((k + 1) / 2)], w[k], f[int((k + 1) / 2)], f[k], worst
      }' "$log"
    if [ -n "$keep" ]; then cp "$log" "$keep/"; fi
  done
done

# --- present and crowd, on one display of their own --------------------------
# shellcheck disable=SC2046
gcc -O2 -o "$work/bare" "$root/bench/xvfb/bare.c" $(pkg-config --cflags --libs sdl SDL_image)
display=$((RANDOM % 800 + 150))
while [ -e "/tmp/.X$display-lock" ]; do display=$((RANDOM % 800 + 150)); done
Xvfb ":$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
# The game chooses its presentation path itself; the bare program is given
# the same one (and, for reference, SDL's default).
same=(SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
(
  cd "$root"
  log="$work/menu.log"
  env DISPLAY=":$display" SDL_AUDIODRIVER=dummy LD_PRELOAD="$work/frame_shim.so" QB_SHIM_LOG="$log" "$bin" >/dev/null 2>&1 &
  game=$!
  sleep 4
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$game/status")
  kill -TERM "$game"
  wait "$game" 2>/dev/null || true
  awk -v rss="$rss" '$1 == "flip" { n++; d[n] = ($3 - $2) / 1e3 }
    END { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (d[j] < d[i]) { t = d[i]; d[i] = d[j]; d[j] = t }
          printf "present game flips=%d flip_us_p50=%.0f flip_us_p99=%.0f rss_kb=%s\n", n, d[int((n + 1) / 2)], d[int(n * 0.99)], rss }' "$log"
  env DISPLAY=":$display" "${same[@]}" "$work/bare" 300 0 | sed 's/^bare/present bare/'
  env DISPLAY=":$display" "$work/bare" 300 0 | sed 's/^bare/present bare_sdl_default/'
  window="$(dirname "$bin")/bench_window"
  if [ -x "$window" ]; then
    env DISPLAY=":$display" QB_DATA_DIR="$root/data" "$window" | grep '^window'
    (cd data && env DISPLAY=":$display" "${same[@]}" "$work/bare" 150 30000 particle_red_16.png background.png) |
      sed 's/^bare/window bare/'
  else
    echo "crowd: no $window (build with -DQB_BENCH=ON)"
  fi
)

#!/usr/bin/env bash
# The real-window measure of a chain: the game itself under Xvfb, with an
# LD_PRELOAD shim timing SDL_Flip and SDL_Delay on CLOCK_MONOTONIC and
# counting blits. Prints the work per frame before the flip (from the end of
# the previous frame's flip and delay to the start of this flip) over the 40
# frames that drew the most blits, with those blits, for two layouts:
#   around   a crowd of 3 and of 10 converging on the hero in the open, set
#            off one by one as they come (about 300 and 850 live particles);
#   stacked  a crowd of 3 and of 10 that has converged on one spot (a corner
#            outside the hero's pocket) and is set off at once: 300 and
#            1,000 live particles on one spot.
# A level's walls, background, hero and fragments are about 100 of the blits.
#   bash bench/xvfb/measure.sh build/quibbleton . [around|stacked]   (Release)
set -euo pipefail
bin=$(realpath "${1:?quibbleton binary}")
root=$(realpath "${2:?repository root}")
layouts=${3:-around stacked}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=${QB_SHIM_KEEP:-}  # a directory to keep the shim's logs in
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

for layout in $layouts; do
  for crowd in 3 10; do
    log="$work/shim-$layout-$crowd.log"
    case $layout in
      around|stacked) ;;
      *) echo "unknown layout: $layout" >&2; exit 2 ;;
    esac
    SHIM="$work/frame_shim.so" SHIM_LOG="$log" LEVEL="${layout}_$crowd" LAYOUT="$layout" CONVERGE=11 \
      bash "$root/bench/xvfb/chain_case.sh" "$bin" "$root" >/dev/null
    # Work before each flip; the 40 frames that drew the most blits.
    awk -v layout="$layout" -v crowd="$crowd" '
      $1 == "delay" { ready = $3 }
      $1 == "flip" { if (ready > 0) { n++; work[n] = ($2 - ready) / 1e6; blits[n] = $4 } ready = $3 }
      END {
        # order the frames by blits, busiest first
        for (i = 1; i <= n; i++) idx[i] = i
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (blits[idx[j]] > blits[idx[i]]) { t = idx[i]; idx[i] = idx[j]; idx[j] = t }
        k = (n < 40) ? n : 40
        for (i = 1; i <= k; i++) { w[i] = work[idx[i]]; b += blits[idx[i]] }
        for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (w[j] < w[i]) { t = w[i]; w[i] = w[j]; w[j] = t }
        printf "xvfb layout=%s crowd=%d frames=%d busiest=%d blits_mean=%.0f work_ms_p50=%.2f work_ms_max=%.2f\n", layout, crowd, n, k, b / k, w[int((k + 1) / 2)], w[k]
      }' "$log"
    if [ -n "$keep" ]; then cp "$log" "$keep/"; fi
  done
done

#!/usr/bin/env bash
# The real-window measure of a chain: the game itself under Xvfb, with an
# LD_PRELOAD shim timing SDL_Flip and SDL_Delay on CLOCK_MONOTONIC and
# counting blits. For a crowd of 3 and of 10 enemies converging on the hero
# (about 300 and 1,000 particles when they burst), prints the work per frame
# before the flip (from the end of the previous frame's flip and delay to
# the start of this flip) over the busiest frames, with the blits they drew.
#   bash bench/xvfb/measure.sh build/quibbleton .     (a Release build)
set -euo pipefail
bin=$(realpath "${1:?quibbleton binary}")
root=$(realpath "${2:?repository root}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=${QB_SHIM_KEEP:-}  # a directory to keep the shim's logs in
gcc -O2 -shared -fPIC -o "$work/frame_shim.so" "$root/bench/xvfb/frame_shim.c" $(pkg-config --cflags sdl) -ldl

# The hero in the middle with one enemy in reach; the others stand three
# tiles off diagonally (enemies close in on both axes at once) and walk into
# reach while the first is attacked, so the crowd bursts together around the
# hero. A crowd of ten has a second enemy in reach from the start.
level() {
  local ring=$1 rows=() r
  for r in $(seq 0 14); do rows[r]="=                  ="; done
  rows[0]="===================="; rows[14]="===================="
  put() { local c=$1 r=$2 ch=$3; rows[r]="${rows[r]:0:c}$ch${rows[r]:c+1}"; }
  put 9 7 @; put 10 7 x
  local spots=("11 6" "7 8" "7 6" "11 8" "10 5" "8 9" "8 5" "10 9" "8 7")
  local i
  for ((i = 0; i < ring; i++)); do put ${spots[i]} x; done
  printf '%s\n' "${rows[@]}"
}

for crowd in 3 10; do
  log="$work/shim-$crowd.log"
  SHIM="$work/frame_shim.so" SHIM_LOG="$log" LEVEL="$(level $((crowd - 1)))" \
    bash -c "source '$root/bench/xvfb/chain_case.sh'" "$root/tests/e2e/chain_case" "$bin" "$root" >/dev/null
  # Work before each flip; the 40 frames that drew the most blits.
  awk -v crowd="$crowd" '
    $1 == "delay" { ready = $3 }
    $1 == "flip" { if (ready > 0) { n++; work[n] = ($2 - ready) / 1e6; blits[n] = $4 } ready = $3 }
    END {
      # order the frames by blits, busiest first
      for (i = 1; i <= n; i++) idx[i] = i
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (blits[idx[j]] > blits[idx[i]]) { t = idx[i]; idx[i] = idx[j]; idx[j] = t }
      k = (n < 40) ? n : 40
      for (i = 1; i <= k; i++) { w[i] = work[idx[i]]; b += blits[idx[i]] }
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (w[j] < w[i]) { t = w[i]; w[i] = w[j]; w[j] = t }
      printf "xvfb crowd=%d frames=%d busiest=%d blits_mean=%.0f work_ms_p50=%.2f work_ms_max=%.2f\n", crowd, n, k, b / k, w[int((k + 1) / 2)], w[k]
    }' "$log"
  if [ -n "$keep" ]; then cp "$log" "$keep/"; fi
done

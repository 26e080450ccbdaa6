#!/usr/bin/env bash
# One game played by the screen player: its own Xvfb, the real game in a
# temporary directory with its own data/, the level chosen through the menus,
# then the player (tests/screen/screen_player) until "Well done!", the end of
# the energy or the cap. Prints the player's line, prefixed with the level
# and the seed:
#   map3 seed 4: cleared after 41.2 s, energy 312
#   bash tests/screen/play_one.sh QUIBBLETON SCREEN_PLAYER ROOT LEVEL SEED [CAP=120] [SHOTS_PREFIX]
# LEVEL counts from 1 in the level list (map1.txt is 1).
set -euo pipefail
game=$1 player=$(realpath "$2") root=$3 level=$4 seed=$5 cap=${6:-120} shots=${7:-}
source "$root/tests/e2e/helpers/harness.sh" "$game" "$root"
source "$QB_HELPERS/actors.sh"
qb_start_x
ACTORS_LEVEL=$level actors_start_level
[[ $QB_ORIGIN =~ ^\+([0-9]+)\+([0-9]+)$ ]] || qb_fail "no window origin: $QB_ORIGIN"
args=(--origin "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" --seed "$seed" --cap "$cap")
[ -z "$shots" ] || args+=(--shots "$QB_WORK/shot")
[ -z "${QB_SCREEN_TRACE:-}" ] || args+=(--trace "$QB_SCREEN_TRACE")
line=$("$player" "${args[@]}") || qb_fail "the screen player failed: $line"
name=$(cd "$QB_WORK/data" && ls map?.txt | sed -n "${level}p" | sed 's/\.txt$//')
echo "$name seed $seed: ${line#screen: }"
if [ -n "$shots" ]; then
  for f in start busiest; do
    [ -f "$QB_WORK/shot-$f.ppm" ] && convert "$QB_WORK/shot-$f.ppm" "$shots-$f.png"
  done
fi
qb_running && qb_term
qb_wait_exit 30

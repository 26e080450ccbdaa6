#!/usr/bin/env bash
# The screen player's table, by hand: every shipped level played RUNS times
# (seeds 1 to RUNS) by the player that sees only the screen, JOBS games at
# once, each on its own Xvfb; then one row per level: cleared runs, median
# time and energy left of the cleared runs, deaths and when. Fails when a
# level is cleared in fewer than 90 % of its runs (levels 1 and 2) or 60 %
# (the others), or in more than 20 points fewer than the level before.
#   bash tests/screen/table.sh QUIBBLETON SCREEN_PLAYER [RUNS=10] [JOBS=6] [CAP=120] [LEVEL...]
# QB_SCREEN_SHOTS=DIR keeps each level's pictures of seed 1 (the start and
# the busiest moment) as DIR/mapN-start.png and DIR/mapN-busiest.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
game=$(realpath "$1") player=$(realpath "$2") runs=${3:-10} jobs=${4:-6} cap=${5:-120}
shift $(($# < 5 ? $# : 5))
levels=("$@")
if [ ${#levels[@]} -eq 0 ]; then
  n=$(cd "$root/data" && ls map?.txt | wc -l)
  mapfile -t levels < <(seq 1 "$n")
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
shots=${QB_SCREEN_SHOTS:-}
[ -z "$shots" ] || mkdir -p "$shots"
for level in "${levels[@]}"; do
  for ((s = 1; s <= runs; s++)); do echo "$level $s"; done
done | xargs -P "$jobs" -n 2 sh -c '
  root=$0 game=$1 player=$2 shots=$3 cap=$4 out=$5 level=$6 seed=$7
  prefix=
  if [ -n "$shots" ] && [ "$seed" = 1 ]; then prefix="$shots/map$level"; fi
  bash "$root/tests/screen/play_one.sh" "$game" "$player" "$root" "$level" "$seed" "$cap" $prefix \
    >"$out/$level.$seed.log" 2>&1 || echo "map$level seed $seed: failed" >>"$out/$level.$seed.log"
  tail -n 1 "$out/$level.$seed.log"
' "$root" "$game" "$player" "$shots" "$cap" "$out"
python3 - "$out" <<'PY'
import glob, re, statistics, sys
rows = {}
for path in glob.glob(sys.argv[1] + "/*.log"):
    for line in open(path):
        m = re.match(r"(map\S+) seed (\d+): (cleared after ([\d.]+) s, energy (\d+)|died at ([\d.]+) s|unfinished after ([\d.]+) s, energy (\d+))", line)
        if not m:
            continue
        r = rows.setdefault(m.group(1), {"runs": 0, "t": [], "e": [], "deaths": [], "unfinished": 0})
        r["runs"] += 1
        if m.group(4):
            r["t"].append(float(m.group(4)))
            r["e"].append(int(m.group(5)))
        elif m.group(6):
            r["deaths"].append(float(m.group(6)))
        else:
            r["unfinished"] += 1
    if not any(re.match(r"map\S+ seed \d+: (cleared|died|unfinished)", l) for l in open(path)):
        print("no result in " + path + ":\n" + open(path).read()[-2000:], file=sys.stderr)
med = lambda v: f"{statistics.median(v):.1f}" if v else "-"
print("| level | cleared | median time | median energy left | deaths (s into the run) | unfinished |")
print("|---|---|---|---|---|---|")
bad, last = False, None
key = lambda name: (len(name), name)
for name in sorted(rows, key=key):
    r = rows[name]
    n, c = r["runs"], len(r["t"])
    deaths = ", ".join(f"{d:.0f}" for d in sorted(r["deaths"])) or "-"
    print(f"| {name} | {c}/{n} ({100 * c // n} %) | {med(r['t'])} s | {med(r['e'])} | {len(r['deaths'])}: {deaths} | {r['unfinished']} |")
    rate = c / n
    need = 0.9 if name in ("map1", "map2") else 0.6
    if rate < need:
        print(f"{name}: cleared in {100 * rate:.0f} % of the runs, fewer than {100 * need:.0f} %", file=sys.stderr)
        bad = True
    if last is not None and rate < last - 0.20 - 1e-9:
        print(f"{name}: {100 * (last - rate):.0f} points harder than the level before", file=sys.stderr)
        bad = True
    last = rate
sys.exit(1 if bad else 0)
PY

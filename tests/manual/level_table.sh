#!/usr/bin/env bash
# The full table of the shipped levels, by hand: every level played by the
# perfect and the human pilot over SEEDS seeds each (default 20), several
# playthroughs at a time, then one row per level and pilot: clears, median
# time and energy left of the cleared runs, the largest pile seen. Fails when
# the perfect pilot does not clear a level in some seed, when a pile of more
# than a few enemies stays together for 10 s in any run, when the human pilot
# clears a level in fewer than half its runs, or when its clear rate rises
# from one level to the next by more than 10 points.
#   bash tests/manual/level_table.sh [BUILD_DIR=build] [SEEDS=20] [JOBS=4]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
seeds=${2:-20}
jobs=${3:-4}
bin="$build/tests/levels_test"
[ -x "$bin" ] || { echo "no $bin: build the tests first" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
levels=$(cd "$root/data" && ls map?.txt | sed 's/\.txt$//')
for level in $levels; do
  for pilot in ThePerfectPilotClearsItInEverySeed TheHumanPilotClearsItInHalfTheSeeds; do
    for ((s = 1; s <= seeds; s++)); do echo "$level $pilot $s"; done
  done
done | xargs -P "$jobs" -n 3 sh -c '
  cd "$0" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QB_LEVEL_SEEDS=1 QB_LEVEL_FIRST_SEED=$5 \
    "$1" --gtest_filter="Shipped/EveryLevel.$4/$3" >"$2/$3.$4.$5.log" 2>&1 || true
' "$root" "$(realpath "$bin")" "$out"
status=0
python3 - "$out" <<'PY' || status=1
import glob, re, statistics, sys
rows = {}
bad = False
for path in glob.glob(sys.argv[1] + "/*.log"):
    for line in open(path):
        m = re.match(r"(\S+) (perfect|human) seed (\d+): (Well done!|Game Over!|unfinished) after ([\d.]+) s, "
                     r"energy (-?\d+), (\d+) set off by particles, largest pile (\d+), "
                     r"longest-lived pile of more than a few ([\d.]+) s", line)
        if not m:
            continue
        name, pilot, seed, end, t, e, chained, pile, held = m.groups()
        if float(held) >= 10.0:
            print(f"{name} {pilot} seed {seed}: a pile of {pile} stayed together {held} s", file=sys.stderr)
            bad = True
        if pilot == "perfect" and end != "Well done!":
            print(f"{name} perfect seed {seed}: {end}", file=sys.stderr)
            bad = True
        r = rows.setdefault((name, pilot), {"runs": 0, "cleared": 0, "t": [], "e": [], "pile": 0})
        r["runs"] += 1
        r["pile"] = max(r["pile"], int(pile))
        if end == "Well done!":
            r["cleared"] += 1
            r["t"].append(float(t))
            r["e"].append(float(e))
med = lambda v: statistics.median(v) if v else 0.0
print("| level | pilot | cleared | median time | median energy left | largest pile |")
print("|---|---|---|---|---|---|")
last = None
for name in sorted({k[0] for k in rows}):
    for pilot in ("perfect", "human"):
        r = rows.get((name, pilot))
        if not r:
            continue
        pct = 100 * r["cleared"] // r["runs"]
        print(f"| {name} | {pilot} | {r['cleared']}/{r['runs']} ({pct} %) | {med(r['t']):.1f} s | {med(r['e']):.0f} | {r['pile']} |")
        if pilot == "human":
            rate = r["cleared"] / r["runs"]
            if 2 * r["cleared"] < r["runs"]:
                print(f"{name}: the human pilot clears it in fewer than half the runs", file=sys.stderr)
                bad = True
            if last is not None and rate > last + 0.10:
                print(f"{name}: its clear rate is more than 10 points above the level before", file=sys.stderr)
                bad = True
            last = rate
sys.exit(1 if bad else 0)
PY
exit $status

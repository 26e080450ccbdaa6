# A first-timer's look at one shipped level through the real window, by hand
# (not a CTest case: it plays in real time). It starts level N of the list,
# keeps a screenshot of the first frame, then plays the way a newcomer does:
# holds fire while it wanders right, down, left, up, right and down for a
# second each, with a screenshot after each leg, and prints how it ended.
#   bash tests/manual/first_look.sh build/quibbleton . N OUTDIR
source "$(dirname "$0")/../e2e/helpers/harness.sh" "$1" "$2"
source "$QB_HELPERS/actors.sh"
level=${3:?level number, from 1}
out=$(realpath -m "${4:?directory for the screenshots}")
mkdir -p "$out"
qb_start_x
ACTORS_LEVEL=$level actors_start_level
flow_shot "$out/level${level}_start.png"
xdotool windowfocus "$QB_WID"
leg=0
for step in Right Down Left Up Right Down; do
  leg=$((leg + 1))
  xdotool keydown space keydown "$step"
  sleep 1.2
  xdotool keyup "$step"
  sleep 0.4
  flow_shot "$out/level${level}_leg${leg}_${step}.png"
  xdotool keyup space
  sleep 0.3
done
sleep 1
flow_shot "$out/level${level}_end.png"
echo "level $level: $(grep -cxF 'Enemy1 hit by particle.' "$QB_OUT" || true) set off by particles;" \
  "$(grep -oE 'Well done!|Game Over!' "$QB_OUT" | tr '\n' ' ')"
qb_term
qb_wait_exit 30
qb_pass

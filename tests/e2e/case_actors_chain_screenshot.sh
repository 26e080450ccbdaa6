# Mid-chain the screen is full of particles: the hero holds fire next to an
# enemy while three more creep into reach (the first of them about half a
# second after the attack began); the first burst sets the others
# off ("Enemy1 hit by particle."), and screenshots taken then show the
# sparks. With QB_KEEP_SHOT=<file> the screenshot is kept there.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/actors.sh"
actors_use_level chain
qb_start_x
actors_start_level space  # fire held from the first frame
# The baseline is the first picture of play the case saw: the hero and the
# enemies, before any burst.
before="$QB_WORK/before.ppm"
cp "$FLOW_LAST_SHOT" "$before"
qb_wait_stdout "Enemy1 hit by particle." 60
# The sparks of the first burst spread out over the next second of play, and
# the bursts it sets off follow. Screenshots are taken back to back in
# batches (grabbing is quick, counting is not) and counted afterwards, so
# even a busy machine catches sparks; the one with the most is kept.
# The baseline is counted after the first batch, so that nothing stands
# between seeing the line and the first screenshot.
glow_before= glow_mid=0 shots=0 start=$SECONDS
mid="$QB_WORK/mid.ppm"
while :; do
  batch=$SECONDS
  for ((i = 0; i < 12 && SECONDS - batch < 3; i++)); do flow_shot "$QB_WORK/shot$i.ppm"; done
  for ((j = 0; j < i; j++)); do
    shots=$((shots + 1))
    glow=$(actors_glow "$QB_WORK/shot$j.ppm")
    if [ "$glow" -gt "$glow_mid" ]; then glow_mid=$glow; cp "$QB_WORK/shot$j.ppm" "$mid"; fi
  done
  [ -n "$glow_before" ] || glow_before=$(actors_glow "$before")
  [ "$glow_mid" -le $((glow_before + 800)) ] || break
  [ $((SECONDS - start)) -le 60 ] || break
done
xdotool keyup space
if [ -n "${QB_KEEP_SHOT:-}" ]; then convert "$mid" "$QB_KEEP_SHOT"; fi
echo "glowing pixels: $glow_before before, $glow_mid mid-chain (best of $shots screenshots)"
[ "$glow_mid" -gt $((glow_before + 800)) ] || qb_fail "no sparks on screen: $glow_before before, $glow_mid mid-chain"
qb_term
qb_wait_exit 30
qb_pass

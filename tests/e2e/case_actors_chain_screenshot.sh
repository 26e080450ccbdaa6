# Mid-chain the screen is full of particles: the hero holds fire next to an
# enemy while three more creep into reach (the first of them about half a
# second after the attack began); the first burst sets the others
# off ("Enemy1 hit by particle."), and a screenshot taken then shows the
# sparks. With QB_KEEP_SHOT=<file> the screenshot is kept there.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/actors_helpers.sh"
rm -f "$QB_WORK"/data/map*.txt
cat >"$QB_WORK/data/map1.txt" <<'LEVEL'
====================
=                  =
=                  =
=                  =
=                  =
=         x        =
=                  =
=        @x  x     =
=                  =
=         x        =
=                  =
=                  =
=                  =
=                  =
====================
LEVEL
qb_start_x
actors_start_level space  # fire held from the first frame
before="$QB_WORK/before.png"
flow_shot "$before"
qb_wait_stdout "Enemy1 hit by particle." 30
# The sparks of the first burst spread out over the next few tenths of a
# second; a busy machine may be slow to take screenshots, so take a few at
# once and keep the one that shows the most of them.
for i in 1 2 3 4 5; do
  sleep 0.08
  flow_shot "$QB_WORK/shot$i.png"
done
glow_mid=0
mid="$QB_WORK/mid.png"
for i in 1 2 3 4 5; do
  glow=$(actors_glow "$QB_WORK/shot$i.png")
  if [ "$glow" -gt "$glow_mid" ]; then glow_mid=$glow; cp "$QB_WORK/shot$i.png" "$mid"; fi
done
glow_before=$(actors_glow "$before")
xdotool keyup space
if [ -n "${QB_KEEP_SHOT:-}" ]; then cp "$mid" "$QB_KEEP_SHOT"; fi
echo "glowing pixels: $glow_before before, $glow_mid mid-chain"
[ "$glow_mid" -gt $((glow_before + 800)) ] || qb_fail "no sparks on screen: $glow_before before, $glow_mid mid-chain"
qb_term
qb_wait_exit 30
qb_pass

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
sleep 0.35  # the sparks of the first burst spread out
mid="$QB_WORK/mid.png"
flow_shot "$mid"
xdotool keyup space
if [ -n "${QB_KEEP_SHOT:-}" ]; then cp "$mid" "$QB_KEEP_SHOT"; fi
glow_before=$(actors_glow "$before")
glow_mid=$(actors_glow "$mid")
echo "glowing pixels: $glow_before before, $glow_mid mid-chain"
[ "$glow_mid" -gt $((glow_before + 800)) ] || qb_fail "no sparks on screen: $glow_before before, $glow_mid mid-chain"
qb_term
qb_wait_exit 30
qb_pass

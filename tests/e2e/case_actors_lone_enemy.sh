# Holding fire beside a lone enemy: it is tagged and starts to shake; the hero
# steps back out of the burst, and the level is cleared ("Well done!").
# The energy bar tells when the enemy shakes: attacking it and its touch cost
# energy while it is tagged; once it explodes it can no longer be reached or
# touched, and the bar stands still with a little over 50 spent on the attack.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/actors_helpers.sh"
rm -f "$QB_WORK"/data/map*.txt
cat >"$QB_WORK/data/map1.txt" <<'LEVEL'
====================
=                  =
=                  =
=                  =
=                  =
=                  =
=                  =
=        @x        =
=                  =
=                  =
=                  =
=                  =
=                  =
=                  =
====================
LEVEL
qb_start_x
actors_start_level
xdotool keydown space  # tagged at once, shaking after about a second of attack
# Three readings in a row that agree, 50 or more below the full 500: the bar
# has stopped, not merely been read twice within one frame.
last=-1 same=0 start=$SECONDS
while :; do
  qb_running || qb_fail "the game ended during the attack"
  energy=$(flow_energy)
  if [ "$energy" -le 450 ] && [ "$energy" = "$last" ]; then same=$((same + 1)); else same=0; fi
  [ "$same" -lt 2 ] || break
  ! grep -qxF "add message text=Well done!" "$QB_OUT" || break  # read too slowly to see it shake
  last=$energy
  [ $((SECONDS - start)) -le 60 ] || qb_fail "the energy bar never stood still below 450 (last $energy)"
done
xdotool keyup space
xdotool keydown Left  # out of the way of the sparks, until the level is clear
qb_wait_stdout "add message text=Well done!" 60
xdotool keyup Left
if grep -qxF "add message text=Game Over!" "$QB_OUT"; then qb_fail "the hero ran out of energy"; fi
qb_term
qb_wait_exit 30
qb_pass

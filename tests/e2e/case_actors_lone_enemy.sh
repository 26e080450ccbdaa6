# Holding fire beside a lone enemy: it is tagged, shakes and bursts, and the
# level is cleared ("Well done!") with the hero still standing. A wall stands
# between them: the attack reaches through it (it finds enemies by distance,
# not by sight) and the sparks bounce off it, so the hero need not step back
# in time, however slowly a busy machine lets the case react. Pressing right
# against the wall keeps the hero within reach.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/actors.sh"
actors_use_level lone_enemy
qb_start_x
actors_start_level Right space  # against the wall, fire held, from the first frame
qb_wait_stdout "add message text=Well done!" 90
xdotool keyup space keyup Right
if grep -qxF "add message text=Game Over!" "$QB_OUT"; then qb_fail "the hero ran out of energy"; fi
qb_term
qb_wait_exit 30
qb_pass

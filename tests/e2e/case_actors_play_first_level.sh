# The first shipped level played through the real window: the hero stands
# and holds fire; the three enemies creep up one after another, each is
# tagged, explodes and bursts, and the level is cleared ("Well done!")
# without running out of energy.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/actors.sh"
qb_start_x
actors_start_level space
qb_wait_stdout "add message text=Well done!" 90
xdotool keyup space
if grep -qxF "add message text=Game Over!" "$QB_OUT"; then qb_fail "the hero ran out of energy"; fi
qb_term
qb_wait_exit 30
qb_pass

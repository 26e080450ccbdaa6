# The second shipped level (the pen) played through the real window: a
# player's script that looks at the screen tags the crowd through the wall,
# sets off the lone enemy beside it, and its burst sets the crowd off in turn
# ("Enemy1 hit by particle.", then "Well done!").
# A playthrough, not a CTest case: the script plays in real time, so on a
# loaded two-core machine it can fall behind the game and miss. Run it by hand:
#   bash tests/e2e/play_pen_level.sh build/quibbleton .
# (tests/levels_test.cpp clears every level deterministically.)
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/actors_helpers.sh"
qb_start_x
ACTORS_LEVEL=2 actors_start_level
python3 "$(dirname "$0")/actors_pen_pilot.py" "$QB_WID" || qb_fail "the pilot gave up"
qb_wait_stdout "add message text=Well done!" 20
grep -qxF "Enemy1 hit by particle." "$QB_OUT" || qb_fail "the crowd was not set off by a burst"
if grep -qxF "add message text=Game Over!" "$QB_OUT"; then qb_fail "the hero ran out of energy"; fi
qb_term
qb_wait_exit 30
qb_pass

# A hero ringed by enemies that never fights back runs out of energy: "Game
# Over!" once, and the level goes on.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/actors.sh"
actors_use_level ringed
qb_start_x
actors_start_level
qb_wait_stdout "add message text=Game Over!" 60
# Frames go on after it: the message, shown at y = 194, stays there for about
# two seconds of play and has risen out of its band (y 194 to 222) after
# about three. Its white text counts several hundred pixels there; the
# enemies' eyes that reach the band, a few dozen each.
white='r > 0.9 && g > 0.9 && b > 0.9'
flow_wait_count 240 194 160 28 "$white" '(( n > 300 ))' 60  # shown
flow_wait_count 240 194 160 28 "$white" '(( n < 200 ))' 60  # risen away
[ "$(grep -cxF "add message text=Game Over!" "$QB_OUT")" = 1 ] || qb_fail "Game Over! more than once"
qb_running || qb_fail "the game ended with the hero"
qb_term
qb_wait_exit 30
qb_pass

# A hero ringed by enemies that never fights back runs out of energy: "Game
# Over!" once, and the level goes on.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/actors_helpers.sh"
rm -f "$QB_WORK"/data/map*.txt
cat >"$QB_WORK/data/map1.txt" <<'LEVEL'
====================
=                  =
=                  =
=                  =
=                  =
=      xxxxx       =
=      x   x       =
=      x @ x       =
=      x   x       =
=      xxxxx       =
=                  =
=                  =
=                  =
=                  =
====================
LEVEL
qb_start_x
actors_start_level
qb_wait_stdout "add message text=Game Over!" 60
# Frames go on after it: the message, shown at y = 194, rises into the part
# of the window above the ring (y 30 to 150, where no enemy ever goes) after
# about 2.8 s of play and leaves it a second later.
flow_wait_count 200 30 240 120 'r > 0.9 && g > 0.9 && b > 0.9' '(( n > 100 ))' 60
[ "$(grep -cxF "add message text=Game Over!" "$QB_OUT")" = 1 ] || qb_fail "Game Over! more than once"
qb_running || qb_fail "the game ended with the hero"
qb_term
qb_wait_exit 30
qb_pass

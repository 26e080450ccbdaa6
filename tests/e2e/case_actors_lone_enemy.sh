# Holding fire beside a lone enemy: it is tagged and starts to shake; the hero
# steps back out of the burst, and the level is cleared ("Well done!").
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
qb_hold space 1.6   # tagged at once, shaking after about a second
qb_hold Left 0.5    # out of the way of the sparks
qb_wait_stdout "add message text=Well done!" 30
if grep -qxF "add message text=Game Over!" "$QB_OUT"; then qb_fail "the hero ran out of energy"; fi
qb_term
qb_wait_exit 30
qb_pass

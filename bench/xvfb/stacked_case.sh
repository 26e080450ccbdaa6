# A stacked chain in the real window under Xvfb, with frame_shim.so
# preloaded: sourced by measure.sh through bash -c, so that $0 names
# tests/e2e/. Environment: SHIM, SHIM_LOG, LEVEL (the level text), CONVERGE
# (seconds the crowd needs to reach its corner).
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/actors_helpers.sh"
rm -f "$QB_WORK"/data/map*.txt
printf '%s' "$LEVEL" >"$QB_WORK/data/map1.txt"
FLOW_GAME_ENV+=("LD_PRELOAD=$SHIM" "QB_SHIM_LOG=$SHIM_LOG")
qb_start_x
# The hero presses into its pocket's upper right corner from the first frame:
# only from there is the crowd's corner in reach.
actors_start_level Up Right
sleep "$CONVERGE"
# Fire until the whole crowd shakes (tag 50 at 50 a second), then let it burst
# and its sparks live out their second.
qb_hold space 1.3
sleep 2.5
xdotool keyup Up Right
qb_term
qb_wait_exit 30
qb_pass

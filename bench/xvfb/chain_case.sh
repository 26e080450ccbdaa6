# One chain in the real window under Xvfb, with frame_shim.so preloaded, run
# by measure.sh as an end-to-end case: bash chain_case.sh BINARY ROOT.
# Environment: SHIM (the shim), SHIM_LOG (its log), LEVEL (a test level's
# name: tests/levels/LEVEL.txt), LAYOUT (around or stacked, see measure.sh),
# CONVERGE (stacked: seconds the crowd needs to reach its corner).
source "$(dirname "$0")/../../tests/e2e/helpers/harness.sh" "$@"
source "$QB_HELPERS/actors.sh"
actors_use_level "$LEVEL"
FLOW_GAME_ENV+=("LD_PRELOAD=$SHIM" "QB_SHIM_LOG=$SHIM_LOG")
qb_start_x
if [ "$LAYOUT" = stacked ]; then
  # The hero presses into its pocket's upper right corner from the first
  # frame: only from there is the crowd's corner in reach.
  actors_start_level Up Right
  sleep "$CONVERGE"
  # Fire until the whole crowd shakes (tag 50 at 50 a second), then let it
  # burst and its sparks live out their second.
  qb_hold space 1.3
  sleep 2.5
  xdotool keyup Up Right
else
  # As actors_start_level, without waiting to see the energy bar: on a loaded
  # machine the crowd may be through before a screenshot shows it.
  qb_start_game "${FLOW_GAME_ENV[@]}"
  qb_wait_window
  flow_wait_menu
  qb_key Return                                     # "Play"
  flow_wait_region 170 134 200 26 '(( max > 200 ))'  # the level list is up
  xdotool windowfocus "$QB_WID"
  xdotool keydown space
  qb_key Return
  qb_wait_stdout "Enemy1 hit by particle." 30
  sleep 4  # the crowd shakes for a second, bursts, and its sparks live a second
  xdotool keyup space
fi
qb_term
qb_wait_exit 30
qb_pass

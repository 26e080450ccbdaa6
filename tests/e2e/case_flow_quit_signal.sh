# Closing the window (SIGTERM, which SDL turns into a quit request) ends the
# game through the top-level handler: "Unhandled exception: quitting", the
# window frozen for 2 s, status 0. In a menu and during play.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
qb_start_x
rm -f "$QB_WORK"/data/map*.txt
cp "$QB_LEVELS/hero_alone.txt" "$QB_WORK/data/map1.txt"

# expect_quitting: closes the window and checks the handler's line, then a
# wait of about 2 s, timed from when the game wrote the line, and status 0.
expect_quitting() {
  local start took
  qb_term
  qb_wait_stdout "Unhandled exception: quitting" 30
  start=$(qb_written "$QB_OUT")
  qb_wait_exit 30
  took=$(flow_elapsed "$start")
  qb_expect_status 0
  [ "$(cat "$QB_OUT")" = "Unhandled exception: quitting" ] || qb_fail "unexpected console output"
  awk -v t="$took" 'BEGIN { exit !(t >= 1.9 && t < 8) }' || qb_fail "ended ${took}s after the line, not about 2 s"
}

# In the main menu.
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_wait_window
flow_wait_menu
expect_quitting

# During play: Play, then the only level.
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_wait_window
flow_wait_menu
qb_key Return
flow_wait_row2_empty  # the one-level list is up
qb_key Return
flow_wait_play
expect_quitting
qb_pass

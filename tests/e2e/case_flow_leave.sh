# Leaving from the main menu: Escape, or "Exit" chosen, ends the game at once
# with status 0 and prints nothing. The window is the game's 640 x 480 one.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/flow_helpers.sh"
qb_start_x

# Escape at the main menu.
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_expect_window "$QB_TITLE" 640 480
flow_wait_menu
start=$(flow_now)
qb_key Escape
qb_wait_exit 10
took=$(flow_elapsed "$start")
qb_expect_status 0
qb_expect_empty "$QB_OUT"
qb_expect_empty "$QB_ERR"
# No 2 s wait as after an error: key held 0.15 s, then a pass or two.
awk -v t="$took" 'BEGIN { exit !(t < 1.5) }' || qb_fail "took ${took}s to end after Escape"

# "Exit": down to the second line, then Return.
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_wait_window
flow_wait_menu
qb_key Down
start=$(flow_now)
qb_key Return
qb_wait_exit 10
took=$(flow_elapsed "$start")
qb_expect_status 0
qb_expect_empty "$QB_OUT"
qb_expect_empty "$QB_ERR"
awk -v t="$took" 'BEGIN { exit !(t < 1.5) }' || qb_fail "took ${took}s to end after Exit"
qb_pass

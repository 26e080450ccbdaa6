# Leaving from the main menu: Escape, or "Exit" chosen, ends the game at once
# with status 0 and prints nothing. The window is the game's 640 x 480 one.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
qb_start_x

# "At once" is told apart from the 2 s wait that follows an error. Timed from
# the key's release to the exit, that is well under 1.5 s on an idle machine;
# when a busy machine makes it longer, the same wait is timed after a window
# close (the handler's path, which does wait 2 s), and leaving must still be
# shorter than that by a clear margin.
handler_wait=
expect_at_once() {
  local took=$1 what=$2
  awk -v t="$took" 'BEGIN { exit !(t < 1.5) }' && return 0
  if [ -z "$handler_wait" ]; then
    local run_out=$QB_OUT run_err=$QB_ERR start
    qb_start_game "${FLOW_GAME_ENV[@]}"
    qb_wait_window
    flow_wait_menu
    start=$(flow_now)
    qb_term
    qb_wait_stdout "Unhandled exception: quitting" 30
    qb_wait_exit 30
    handler_wait=$(flow_elapsed "$start")
    echo "leaving took ${took}s after $what; a window close took ${handler_wait}s to end"
    QB_OUT=$run_out QB_ERR=$run_err
  fi
  awk -v t="$took" -v h="$handler_wait" 'BEGIN { exit !(t < h - 0.25) }' ||
    qb_fail "took ${took}s to end after $what; a window close, which waits 2 s, took ${handler_wait}s"
}

# Escape at the main menu.
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_expect_window "$QB_TITLE" 640 480
flow_wait_menu
qb_key Escape
start=$(flow_now)
qb_wait_exit 30
took=$(flow_elapsed "$start")
qb_expect_status 0
qb_expect_empty "$QB_OUT"
qb_expect_empty "$QB_ERR"
expect_at_once "$took" Escape

# "Exit": down to the second line, then Return.
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_wait_window
flow_wait_menu
flow_select 1
qb_key Return
start=$(flow_now)
qb_wait_exit 30
took=$(flow_elapsed "$start")
qb_expect_status 0
qb_expect_empty "$QB_OUT"
qb_expect_empty "$QB_ERR"
expect_at_once "$took" Exit
qb_pass

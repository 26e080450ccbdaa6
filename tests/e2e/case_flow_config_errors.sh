# A configuration that is missing or does not bind every action ends the game
# through the top-level handler, after the main menu's fade: the reason, then
# a 2 s wait with the window open, status 0.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
qb_start_x

# wait_unhandled: waits for the handler's line and checks that the game then
# waits about 2 s, window open, before it ends with status 0. The wait is
# timed from when the game wrote the line, not from when the case saw it.
wait_unhandled() {
  local start took since=$SECONDS
  qb_wait_window
  until grep -q '^Unhandled exception: ' "$QB_OUT"; do
    qb_running || qb_fail "the game ended without the handler's line"
    sleep 0.05
    [ $((SECONDS - since)) -le 60 ] || qb_fail "no 'Unhandled exception: ' line within 60s"
  done
  start=$(qb_written "$QB_OUT")
  # Whether the window is still open can only be seen while the wait lasts.
  if awk -v t="$(flow_elapsed "$start")" 'BEGIN { exit !(t < 1.5) }' &&
     ! xdotool search --name "^${QB_TITLE}\$" >/dev/null; then
    qb_fail "the window closed before the wait"
  fi
  qb_wait_exit 30
  took=$(flow_elapsed "$start")
  qb_expect_status 0
  qb_expect_empty "$QB_ERR"
  awk -v t="$took" 'BEGIN { exit !(t >= 1.9 && t < 8) }' || qb_fail "ended ${took}s after the line, not about 2 s"
}

# expect_stdout LINE...: the run printed exactly these lines.
expect_stdout() {
  diff <(printf '%s\n' "$@") "$QB_OUT" >&2 || qb_fail "unexpected console output"
}

# No data/config.txt: the read failure names the file.
rm -f "$QB_WORK/data/config.txt"
qb_start_game "${FLOW_GAME_ENV[@]}"
wait_unhandled
[ "$(wc -l <"$QB_OUT")" = 1 ] || qb_fail "more than one line for the missing configuration"
grep -q '^Unhandled exception: .*data/config\.txt' "$QB_OUT" || qb_fail "the message does not name data/config.txt"

# A closing brace at the top level on line 4.
printf '; bindings\ninput {\n}\n}\n' >"$QB_WORK/data/config.txt"
qb_start_game "${FLOW_GAME_ENV[@]}"
wait_unhandled
expect_stdout "" "Parse error :Unexpected }, line 4" 'Unhandled exception: Error while laoding "data/config.txt"'

# Well formed, but "pause" has no binding.
{
  echo 'input {'
  for a in up:273 down:274 left:276 right:275 crouch:99 fire:32 escape:27 enter:13 volume_up:280 volume_down:281; do
    echo "  ${a%%:*} { method = KEY keycode = ${a##*:} }"
  done
  echo '}'
} >"$QB_WORK/data/config.txt"
qb_start_game "${FLOW_GAME_ENV[@]}"
wait_unhandled
expect_stdout 'Unhandled exception: Error while laoding "data/config.txt"'
qb_pass

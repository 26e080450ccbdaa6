# Starts of the installed launcher at the same time, with a player's own
# bindings and levels. A game in the main menu survives a second start (which
# plays and ends) and still opens its level list with the player's level,
# and keeps the player's bindings. Then rounds of three starts at once, each
# with bindings that leave a command unbound: every one of them must read
# the player's file, and so stop with the reader's error; one that dropped
# them would play on in its menu until killed. The run directories are in
# the state directory (no XDG_RUNTIME_DIR) or in the runtime directory, in
# turn. A start whose launcher is killed keeps its directory while its game
# plays.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
source "$QB_HELPERS/package.sh"
pkg_start_installed
installed=$PKG_DATA

# Escape moved to q, and one more level.
mkdir -p "$QB_WORK/config/quibbleton" "$QB_WORK/share/quibbleton/levels"
sed '/^   escape {/,/^   }/ s/keycode = 27/keycode = 113/' "$installed/config.txt" >"$QB_WORK/config/quibbleton/config.txt"
grep -q 'keycode = 113' "$QB_WORK/config/quibbleton/config.txt" || qb_fail "escape was not rebound in the fixture"
cp "$QB_LEVELS/players_own.txt" "$QB_WORK/share/quibbleton/levels/map1.txt"
player=(XDG_CONFIG_HOME="$QB_WORK/config" XDG_DATA_HOME="$QB_WORK/share")

for where in state runtime; do
  unset_runtime=()
  if [ "$where" = state ]; then unset_runtime=(-u XDG_RUNTIME_DIR); fi
  qb_start_game "${unset_runtime[@]}" "${FLOW_GAME_ENV[@]}" "${player[@]}"
  qb_wait_window
  flow_wait_menu
  # A second start, headless, to its main menu and out again.
  pkg_start "second-$where" "${unset_runtime[@]}" "${player[@]}" QUIBBLETON_RECORD="$QB_WORK/second-$where.replay"
  pkg_wait_passes "$QB_WORK/second-$where.replay"
  kill -TERM "$PKG_PID"
  pkg_wait 30
  [ "$PKG_STATUS" = 0 ] || qb_fail "second start ($where): status $PKG_STATUS: $(cat "$PKG_OUT")"
  # The first game: its list, its bindings.
  pkg_expect_players_game $((PKG_LEVELS + 1)) 15
  if grep -F 'filesystem error' "$QB_LOG"; then qb_fail "the first game lost its directory ($where)"; fi
  [ -z "$(find "$QB_WORK/state/quibbleton" "$QB_WORK/runtime" -name 'run.*')" ] ||
    qb_fail "a run directory stayed: $(find "$QB_WORK/state/quibbleton" "$QB_WORK/runtime" -name 'run.*')"
  echo "ok: a game in the menu survives a second start (run directories in the $where directory)"
done

# A start whose launcher is killed: its game plays on and keeps its run
# directory through a later start; once that game has gone, the next start
# sweeps the directory it left.
pkg_start killed "${player[@]}" QUIBBLETON_RECORD="$QB_WORK/killed.replay"
pkg_wait_passes "$QB_WORK/killed.replay"
game=$(cat "/proc/$PKG_PID/task/$PKG_PID/children")  # "PID " (no newline)
game=${game%% *}
[ -n "$game" ] || qb_fail "killed: no game under the launcher"
left=$(find "$QB_WORK/runtime/quibbleton" -mindepth 1 -maxdepth 1 -name 'run.*')
[ -n "$left" ] || qb_fail "killed: no run directory"
kill -KILL "$PKG_PID"
wait "$PKG_PID" 2>/dev/null || true
pkg_start after-kill "${player[@]}" QUIBBLETON_RECORD="$QB_WORK/after-kill.replay"
pkg_wait_passes "$QB_WORK/after-kill.replay"
kill -TERM "$PKG_PID"
pkg_wait 30
[ -d "$left/data" ] || qb_fail "killed: a later start removed the run directory of a game still playing"
kill -0 "$game" 2>/dev/null || qb_fail "killed: the game did not play on"
kill -TERM "$game"
since=$SECONDS
while [ -e "/proc/$game" ] && [ "$(sed -E 's/.*\) (.).*/\1/' "/proc/$game/stat" 2>/dev/null)" != Z ]; do
  [ $((SECONDS - since)) -le 30 ] || qb_fail "killed: the game did not end within 30s of TERM"
  sleep 0.1
done
pkg_start sweep "${player[@]}" QUIBBLETON_RECORD="$QB_WORK/sweep.replay"
pkg_wait_passes "$QB_WORK/sweep.replay"
[ ! -e "$left" ] || qb_fail "killed: the run directory its game left was not swept"
kill -TERM "$PKG_PID"
pkg_wait 30
echo "ok: a killed launcher's run directory lasts as long as its game"

# Three at once, from terminals (each console its own), bindings that leave
# volume_down unbound.
awk '/^   volume_down \{/ { skip = 1 } skip && /^   }/ { skip = 0; next } !skip' "$installed/config.txt" \
  >"$QB_WORK/config/quibbleton/config.txt"
! grep -q volume_down "$QB_WORK/config/quibbleton/config.txt" || qb_fail "volume_down is still in the fixture"
rounds=6
for ((round = 1; round <= rounds; round++)); do
  runtime="XDG_RUNTIME_DIR=$QB_WORK/runtime"
  if ((round % 2)); then runtime="XDG_RUNTIME_DIR="; fi
  pids=()
  for k in 1 2 3; do
    out="$QB_WORK/three-$round-$k.out"
    (cd "$QB_WORK/elsewhere" && exec timeout -s KILL 90 script -qec \
      "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=unix:path=$QB_WORK/no-session-bus \
       XDG_STATE_HOME=$QB_WORK/state XDG_CONFIG_HOME=$QB_WORK/config XDG_DATA_HOME=$QB_WORK/share $runtime \
       ${FLOW_GAME_ENV[*]} $PKG_LAUNCHER" "$out" >/dev/null 2>&1 </dev/null) &
    pids+=($!)
  done
  for k in 1 2 3; do
    status=0
    wait "${pids[$((k - 1))]}" || status=$?
    out="$QB_WORK/three-$round-$k.out"
    [ "$status" = 0 ] || qb_fail "round $round, start $k: status $status (137: it played on with other bindings): $(cat "$out")"
    grep -qE '^Unhandled exception: Error while laoding ".*config.txt"'$'\r''?$' "$out" ||
      qb_fail "round $round, start $k: the player's bindings were not read: $(cat "$out")"
    if grep -E '^quibbleton: |File exists' "$out"; then qb_fail "round $round, start $k: the launcher complained"; fi
  done
done
echo "ok: $rounds rounds of three starts at once, every one with the player's bindings"
qb_pass

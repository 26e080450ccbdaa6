# The installed game's launcher and its files: installed from this build
# under a temporary prefix and started from an unrelated directory; without a
# terminal the console goes to its log, replaced each run, and from a
# terminal it stays there; a player's own bindings and levels are used; a
# start-up failure that is not about sound is passed on as it is.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
source "$QB_HELPERS/package.sh"
pkg_start_installed

# No video: not a sound problem, so no second start; the status is the
# game's. The log is replaced: nothing of an earlier run stays in it.
mkdir -p "$(dirname "$QB_LOG")"
echo "a line of an earlier run" >"$QB_LOG"
status=0
(cd "$QB_WORK/elsewhere" && XDG_STATE_HOME="$QB_WORK/state" XDG_CONFIG_HOME="$QB_WORK/no-config" \
  XDG_DATA_HOME="$QB_WORK/no-data" SDL_VIDEODRIVER=nosuch "$PKG_LAUNCHER" \
  >"$QB_WORK/direct.out" 2>&1 </dev/null) || status=$?
[ "$status" = 1 ] || qb_fail "status $status without video, expected 1"
grep -qxF "Error: Couldn't initialize SDL" "$QB_LOG" || qb_fail "no error line in the log: $(cat "$QB_LOG")"
if grep -qF "earlier run" "$QB_LOG"; then qb_fail "the log kept an earlier run"; fi
if grep -qF "$PKG_SILENT_LINE" "$QB_LOG"; then qb_fail "the launcher restarted after a video failure"; fi
[ ! -s "$QB_WORK/direct.out" ] || qb_fail "the launcher printed outside its log: $(cat "$QB_WORK/direct.out")"

# A player's own bindings and levels: escape moved to q, one more level,
# listed after the shipped ones; the installed files stay as they are.
mkdir -p "$QB_WORK/config/quibbleton" "$QB_WORK/share/quibbleton/levels"
sed '/^   escape {/,/^   }/ s/keycode = 27/keycode = 113/' \
  "$PKG_DATA/config.txt" >"$QB_WORK/config/quibbleton/config.txt"
grep -q 'keycode = 113' "$QB_WORK/config/quibbleton/config.txt" || qb_fail "escape was not rebound in the fixture"
cp "$QB_LEVELS/players_own.txt" "$QB_WORK/share/quibbleton/levels/map1.txt"
qb_start_game "${FLOW_GAME_ENV[@]}" XDG_CONFIG_HOME="$QB_WORK/config" XDG_DATA_HOME="$QB_WORK/share"
qb_wait_window
flow_wait_menu
pkg_expect_players_game $((PKG_LEVELS + 1)) 10
grep -q 'keycode = 27' "$PKG_DATA/config.txt" ||
  qb_fail "the installed bindings were changed"

# From a terminal the console stays on the terminal and no log is written.
rm -f "$QB_LOG"
script -qec "cd '$QB_WORK/elsewhere' && XDG_STATE_HOME='$QB_WORK/state' XDG_CONFIG_HOME=/nonexistent SDL_VIDEODRIVER=nosuch '$PKG_LAUNCHER'" \
  "$QB_WORK/terminal.out" >/dev/null 2>&1 </dev/null || true
grep -qF "Error: Couldn't initialize SDL" "$QB_WORK/terminal.out" || qb_fail "nothing on the terminal: $(cat "$QB_WORK/terminal.out")"
[ ! -e "$QB_LOG" ] || qb_fail "a log was written although the game ran in a terminal"
qb_pass

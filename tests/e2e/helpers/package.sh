# Helpers of the cases that run an installed game, sourced after harness.sh
# and flow.sh.

# The launcher's line when the game could not open a sound device.
PKG_SILENT_LINE='quibbleton: no sound device could be opened; starting again without sound (SDL_AUDIODRIVER=dummy)'

# pkg_install: installs the build tree of $QB_BIN under $QB_WORK/prefix and
# prints the launcher's path.
pkg_install() {
  local build
  build=$(dirname "$QB_BIN")
  [ -f "$build/cmake_install.cmake" ] || qb_fail "$build is not a build tree"
  cmake --install "$build" --prefix "$QB_WORK/prefix" >"$QB_WORK/install.log" 2>&1 ||
    qb_fail "cmake --install failed: $(cat "$QB_WORK/install.log")"
  echo "$QB_WORK/prefix/games/quibbleton"
}

# pkg_start_installed: installs this build (pkg_install), or takes the
# launcher $QB_INSTALLED_LAUNCHER names (the package stage's
# /usr/games/quibbleton), has qb_start_game run it from there
# (qb_use_installed) and starts X. Sets PKG_LAUNCHER to the installed
# launcher, PKG_PREFIX to its prefix, PKG_DATA to the installed data/ and
# PKG_LEVELS to how many levels were installed (one at least).
pkg_start_installed() {
  if [ -n "${QB_INSTALLED_LAUNCHER:-}" ]; then
    PKG_LAUNCHER=$QB_INSTALLED_LAUNCHER
  else
    PKG_LAUNCHER=$(pkg_install)
  fi
  PKG_PREFIX=$(dirname "$(dirname "$PKG_LAUNCHER")")
  PKG_DATA="$PKG_PREFIX/share/games/quibbleton/data"
  qb_use_installed "$PKG_LAUNCHER"
  qb_start_x
  PKG_LEVELS=$(find "$PKG_DATA" -name 'map?.txt' | wc -l)
  [ "$PKG_LEVELS" -ge 1 ] || qb_fail "no levels installed"
}

# pkg_expect_level_list N: from the main menu (keys are read), opens the level
# list and checks that it shows N names, one a line of the menu: lines 0 to
# N-1 have text, line N has none. Lines are 32 px apart from y = 132.
pkg_expect_level_list() {
  local n=$1 i y
  qb_key Return
  flow_wait_levels  # past the fade, which still shows the main menu's "Play"
  for ((i = 0; i < n && i < 10; i++)); do
    y=$((132 + 32 * i))
    [ "$(flow_region_max 170 "$y" 300 28)" -gt 200 ] || qb_fail "no level name on line $i of the list"
  done
  if [ "$n" -lt 10 ]; then
    y=$((132 + 32 * n))
    [ "$(flow_region_max 170 "$y" 300 28)" -lt 90 ] || qb_fail "more than $n names in the level list"
  fi
}

# pkg_expect_players_game N SECONDS: from the main menu of a game started
# with the player's own bindings (escape moved to q): its level list shows N
# names, escape leaves it no more, q goes back and quits from the main menu,
# and the game ends within SECONDS with status 0.
pkg_expect_players_game() {
  pkg_expect_level_list "$1"
  qb_key Escape  # unbound now: the list stays (else the q below would quit)
  qb_key q       # back to the main menu
  flow_wait_region 170 196 300 28 '(( max < 90 ))'
  qb_key q       # quits from the main menu
  qb_wait_exit "$2"
  qb_expect_status 0
}

# Starts of the installed launcher made directly, as a player's session makes
# them, for what qb_start_game cannot give: several at once, standard output
# and error closed, planted files where the harness would write its own. Run
# after pkg_start_installed. Each is headless (dummy video and sound) unless
# its ENV-ARGS say otherwise, from $QB_WORK/elsewhere, with the harness's
# XDG directories and no terminal; stdin is /dev/null.

# The recorded session every headless start can play to its end by itself:
# the main menu, the level list, a level, the pause menu, Exit. It needs the
# installed levels alone (a player's level changes the list).
PKG_MENUS_REPLAY="$QB_ROOT/tests/replays/menus.replay"

# pkg_start [--closed] NAME [ENV-ARGS...]: starts the launcher in the
# background, in a process group of its own, with its output in
# $QB_WORK/NAME.out (--closed: standard output and error closed instead).
# ENV-ARGS are `env` arguments (-u NAME first, then NAME=value). TMPDIR is
# $QB_WORK/tmp, and no file may pass 200 MB. Sets PKG_PID (the launcher's
# pid, also its group's).
pkg_start() {
  local closed=
  if [ "$1" = --closed ]; then closed=1; shift; fi
  local name=$1; shift
  PKG_OUT="$QB_WORK/$name.out"
  : >"$PKG_OUT"
  (
    cd "$QB_WORK/elsewhere"
    mkdir -p "$QB_WORK/tmp"
    ulimit -f 204800
    exec >"$PKG_OUT" 2>&1 </dev/null
    if [ -n "$closed" ]; then exec >&- 2>&-; fi
    exec setsid env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TMPDIR="$QB_WORK/tmp" \
      DBUS_SESSION_BUS_ADDRESS="unix:path=$QB_WORK/no-session-bus" \
      XDG_STATE_HOME="$QB_WORK/state" XDG_CONFIG_HOME="$QB_WORK/no-config" \
      XDG_DATA_HOME="$QB_WORK/no-data" XDG_RUNTIME_DIR="$QB_WORK/runtime" \
      "${FLOW_GAME_ENV[@]}" env "$@" "$PKG_LAUNCHER"
  ) &
  PKG_PID=$!
}

# pkg_wait [TIMEOUT=60]: waits for the launcher of the last pkg_start to end
# and sets PKG_STATUS. Fails, after killing its whole group, when it outlives
# TIMEOUT or while any file under $QB_WORK passes 10 MB (a launcher that
# copies its own output into a file fills the disk).
pkg_wait() {
  local timeout=${1:-60} start=$SECONDS big
  while kill -0 "$PKG_PID" 2>/dev/null && [ "$(sed -E 's/.*\) (.).*/\1/' "/proc/$PKG_PID/stat" 2>/dev/null)" != Z ]; do
    big=$(find "$QB_WORK" -xdev -type f -size +10M -print -quit 2>/dev/null)
    if [ -n "$big" ]; then
      kill -KILL -- "-$PKG_PID" 2>/dev/null || true
      wait "$PKG_PID" 2>/dev/null || true
      qb_fail "$(basename "$PKG_OUT" .out): $big grew past 10 MB ($(du -h "$big" | cut -f1)) while the launcher ran"
    fi
    if [ $((SECONDS - start)) -gt "$timeout" ]; then
      kill -KILL -- "-$PKG_PID" 2>/dev/null || true
      wait "$PKG_PID" 2>/dev/null || true
      qb_fail "$(basename "$PKG_OUT" .out): the launcher did not end within ${timeout}s"
    fi
    sleep 0.2
  done
  PKG_STATUS=0
  wait "$PKG_PID" || PKG_STATUS=$?
  # Nothing it started outlives it.
  if kill -0 -- "-$PKG_PID" 2>/dev/null; then
    kill -KILL -- "-$PKG_PID" 2>/dev/null || true
    qb_fail "$(basename "$PKG_OUT" .out): processes of the launcher outlived it"
  fi
}

# pkg_run [--closed] NAME [ENV-ARGS...]: pkg_start, then pkg_wait.
pkg_run() { pkg_start "$@"; pkg_wait; }

# pkg_wait_passes FILE [TIMEOUT=60]: waits until the recording FILE (a
# start's QUIBBLETON_RECORD) holds a pass of the main loop: the game runs.
pkg_wait_passes() {
  local file=$1 timeout=${2:-60} start=$SECONDS
  until grep -q '^f ' "$file" 2>/dev/null; do
    [ $((SECONDS - start)) -le "$timeout" ] || qb_fail "no pass recorded in $(basename "$file") within ${timeout}s"
    sleep 0.1
  done
}

# pkg_installed_tree: a listing of the installed game's own directories,
# which no start may change.
pkg_installed_tree() {
  find "$PKG_PREFIX/games" "$PKG_PREFIX/lib/games/quibbleton" "$PKG_PREFIX/share/games/quibbleton" | sort
}

# pkg_launcher_lines FILE: the lines the launcher itself wrote in FILE.
pkg_launcher_lines() { grep '^quibbleton: ' "$1" || true; }

# pkg_expect_one_line FILE PATTERN: the launcher wrote exactly one line in
# FILE, and it matches the extended regular expression PATTERN.
pkg_expect_one_line() {
  local lines
  lines=$(pkg_launcher_lines "$1")
  [ "$(printf '%s' "$lines" | grep -c '')" = 1 ] && grep -qE -- "$2" <<<"$lines" ||
    qb_fail "expected one launcher line matching '$2' in $(basename "$1"), got: ${lines:-nothing}"
}

# End-to-end harness, sourced by every case_*.sh. A case is run as
#   bash case_x.sh <quibbleton-binary> <repo-root>
# and starts with:
#   source "$(dirname "$0")/harness.sh" "$@"
#
# Sourcing makes a temporary working directory $QB_WORK with its own copy of
# the shipped data in $QB_WORK/data (add or replace fixture files there before
# starting the game) and arranges for everything to be cleaned up on exit.
# Helpers fail the case (exit 1, printing the game's console) when what they
# wait for does not happen. Timeouts are generous: the machines are shared.
set -euo pipefail

QB_BIN=$(realpath "${1:?quibbleton binary}")
QB_ROOT=$(realpath "${2:?repository root}")
QB_CASE=$(basename "$0" .sh)
QB_TITLE='Quibbleton for Vornfest by drubo'
QB_WORK=$(mktemp -d "${TMPDIR:-/tmp}/qb-e2e-$QB_CASE.XXXXXX")
QB_XVFB_PID=
QB_GAME_PID=
QB_RUN=0
QB_STATUS=
QB_WID=
QB_INSTALLED=
cp -r "$QB_ROOT/data" "$QB_WORK/data"

# qb_cleanup: stops the game and Xvfb if they still run and removes the work
# directory. Runs by itself on exit.
qb_cleanup() {
  if [ -n "$QB_GAME_PID" ] && kill -0 "$QB_GAME_PID" 2>/dev/null; then
    kill -KILL "$QB_GAME_PID" 2>/dev/null || true
  fi
  if [ -n "$QB_XVFB_PID" ]; then
    kill -TERM "$QB_XVFB_PID" 2>/dev/null || true
    wait "$QB_XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$QB_WORK"
}
trap qb_cleanup EXIT

# qb_fail MESSAGE: ends the case as failed, after printing what the game said
# and keeping a screenshot in tests/e2e/artifacts/<case>/ when X is up.
qb_fail() {
  echo "FAIL [$QB_CASE]: $*" >&2
  if [ "$QB_RUN" -gt 0 ]; then
    echo "--- stdout of run $QB_RUN:" >&2; cat "$QB_OUT" >&2 || true
    echo "--- stderr of run $QB_RUN:" >&2; cat "$QB_ERR" >&2 || true
    if [ -n "$QB_INSTALLED" ]; then
      echo "--- the launcher's own output:" >&2; cat "$QB_LAUNCHER_OUT" >&2 || true
    fi
  fi
  if [ -n "$QB_XVFB_PID" ]; then
    local keep="$QB_ROOT/tests/e2e/artifacts/$QB_CASE"
    mkdir -p "$keep" && import -window root "$keep/failure.png" 2>/dev/null &&
      echo "screenshot: $keep/failure.png" >&2 || true
  fi
  exit 1
}

# qb_pass: ends the case as passed.
qb_pass() {
  echo "PASS [$QB_CASE]"
  exit 0
}

# qb_start_x: starts a private Xvfb (1024x768x24) on a display number it picks
# itself (-displayfd), so parallel cases never collide, and exports DISPLAY.
qb_start_x() {
  local fifo="$QB_WORK/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$QB_WORK/xvfb.log" 2>&1 &
  QB_XVFB_PID=$!
  local n
  read -r -t 30 n <"$fifo" || qb_fail "Xvfb did not start: $(cat "$QB_WORK/xvfb.log")"
  export DISPLAY=":$n"
}

# qb_use_installed LAUNCHER: from now on qb_start_game runs an installed
# game through its launcher (e.g. /usr/games/quibbleton) instead of the
# binary: from $QB_WORK/elsewhere, a directory with no data/, so the game
# must find its installed data, with XDG_STATE_HOME=$QB_WORK/state and no
# player's bindings or levels (XDG_CONFIG_HOME and XDG_DATA_HOME point at
# nothing unless the case passes them to qb_start_game). Its
# standard output is not a terminal, so the launcher sends the console to its
# log file: QB_OUT and QB_ERR both name that log ($QB_LOG), and whatever the
# launcher itself printed elsewhere goes to $QB_LAUNCHER_OUT (expected empty).
# $QB_WORK/data is not used.
qb_use_installed() {
  QB_INSTALLED=$(realpath "${1:?launcher}")
  QB_LOG="$QB_WORK/state/quibbleton/quibbleton.log"
  mkdir -p "$QB_WORK/elsewhere"
}

# qb_start_game [ENV-ARGS...]: starts the game in the background in $QB_WORK,
# capturing stdout in $QB_OUT, stderr in $QB_ERR and, once it ends, its exit
# status. ENV-ARGS are `env` arguments applied to the game only (NAME=value,
# -u NAME). The audio defaults to SDL's dummy driver, as test machines have no
# sound card; the video uses $DISPLAY. The game gets no D-Bus session bus: it
# stays off any desktop session, and SDL's attempt to launch a bus otherwise
# leaves a buffer behind that LeakSanitizer reports. Each start is a new run:
# the previous game must have ended.
qb_start_game() {
  if [ -n "$QB_GAME_PID" ] && qb_running; then
    qb_fail "qb_start_game: the previous run is still going"
  fi
  QB_RUN=$((QB_RUN + 1))
  QB_OUT="$QB_WORK/run$QB_RUN.stdout"
  QB_ERR="$QB_WORK/run$QB_RUN.stderr"
  QB_STATUS_FILE="$QB_WORK/run$QB_RUN.status"
  QB_STATUS=
  QB_WID=
  : >"$QB_OUT"; : >"$QB_ERR"
  if [ -n "$QB_INSTALLED" ]; then
    QB_LAUNCHER_OUT="$QB_WORK/run$QB_RUN.launcher"
    rm -f "$QB_OUT" "$QB_ERR"
    QB_OUT=$QB_LOG QB_ERR=$QB_LOG
    mkdir -p "$(dirname "$QB_LOG")"
    : >"$QB_LOG"
    (
      cd "$QB_WORK/elsewhere"
      export SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS="unix:path=$QB_WORK/no-session-bus"
      # The player's own files are the case's to give, not the machine's.
      export XDG_STATE_HOME="$QB_WORK/state" XDG_CONFIG_HOME="$QB_WORK/no-config" XDG_DATA_HOME="$QB_WORK/no-data"
      exec env "$@" "$QB_INSTALLED" >"$QB_LAUNCHER_OUT" 2>&1 </dev/null
    ) &
    QB_GAME_PID=$!  # the launcher: it passes signals on, or has become the game
    return 0
  fi
  (
    cd "$QB_WORK"
    export SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS="unix:path=$QB_WORK/no-session-bus"
    exec env "$@" "$QB_BIN" >"$QB_OUT" 2>"$QB_ERR" </dev/null
  ) &
  QB_GAME_PID=$!  # the subshell execs the game: this is the game's own pid
}

# qb_running: true while the game runs (an ended game not yet reaped counts
# as ended).
qb_running() {
  [ -r "/proc/$QB_GAME_PID/stat" ] || return 1
  local state
  state=$(sed -E 's/.*\) (.).*/\1/' "/proc/$QB_GAME_PID/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# qb_wait_exit [TIMEOUT=30]: waits for the game to end and sets QB_STATUS to
# its exit status (128+N when a signal N killed it).
qb_wait_exit() {
  local timeout=${1:-30} waited=0
  while qb_running; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -le $((timeout * 10)) ] || qb_fail "the game did not exit within ${timeout}s"
  done
  local rc=0
  wait "$QB_GAME_PID" || rc=$?
  QB_STATUS=$rc
  echo "$rc" >"$QB_STATUS_FILE"
}

# qb_expect_status CODE: the game ended (see qb_wait_exit) with this status.
qb_expect_status() {
  [ -n "$QB_STATUS" ] || qb_wait_exit
  [ "$QB_STATUS" = "$1" ] || qb_fail "exit status $QB_STATUS, expected $1"
}

# qb_wait_line FILE LINE [TIMEOUT=30]: waits until FILE ($QB_OUT or $QB_ERR)
# holds exactly LINE as one of its lines.
qb_wait_line() {
  local file=$1 line=$2 timeout=${3:-30} waited=0
  until grep -qxF -- "$line" "$file"; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -le $((timeout * 10)) ] || qb_fail "no line '$line' in $(basename "$file") within ${timeout}s"
  done
}

# qb_wait_stdout LINE [TIMEOUT]: waits for LINE on the game's standard output.
qb_wait_stdout() { qb_wait_line "$QB_OUT" "$@"; }

# qb_wait_stderr LINE [TIMEOUT]: waits for LINE on the game's standard error.
qb_wait_stderr() { qb_wait_line "$QB_ERR" "$@"; }

# qb_expect_empty FILE: FILE ($QB_OUT or $QB_ERR) is empty.
qb_expect_empty() {
  [ ! -s "$1" ] || qb_fail "$(basename "$1") is not empty"
}

# qb_wait_window [TIMEOUT=30]: waits for the game's window (found by its
# title) and sets QB_WID to its X window id.
qb_wait_window() {
  local timeout=${1:-30} waited=0
  until QB_WID=$(xdotool search --name "^${QB_TITLE}\$" 2>/dev/null | head -n 1) && [ -n "$QB_WID" ]; do
    qb_running || qb_fail "the game ended before its window appeared"
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -le $((timeout * 10)) ] || qb_fail "no window within ${timeout}s"
  done
}

# qb_expect_no_window: no window of the game exists on the display.
qb_expect_no_window() {
  if xdotool search --name "^${QB_TITLE}\$" >/dev/null 2>&1; then
    qb_fail "a game window exists"
  fi
}

# qb_window_geometry: prints the window's width and height ("640 480").
qb_window_geometry() {
  local WIDTH= HEIGHT= X= Y= SCREEN= WINDOW=
  eval "$(xdotool getwindowgeometry --shell "$QB_WID")"
  echo "$WIDTH $HEIGHT"
}

# qb_expect_window TITLE WIDTH HEIGHT: waits for the window, then checks its
# title and its size.
qb_expect_window() {
  [ -n "$QB_WID" ] || qb_wait_window
  local name size
  name=$(xdotool getwindowname "$QB_WID")
  [ "$name" = "$1" ] || qb_fail "window title '$name', expected '$1'"
  size=$(qb_window_geometry)
  [ "$size" = "$2 $3" ] || qb_fail "window size $size, expected $2 $3"
}

# qb_key KEY [HOLD=0.15]: focuses the window and presses KEY (an X keysym
# name: Return, Escape, Up, space, p, Prior, Next) for HOLD seconds, long
# enough for the game to see it held across a few frames.
qb_key() {
  local key=$1 hold=${2:-0.15}
  [ -n "$QB_WID" ] || qb_wait_window
  xdotool windowfocus "$QB_WID"
  xdotool keydown "$key"
  sleep "$hold"
  xdotool keyup "$key"
}

# qb_hold KEY SECONDS: holds KEY down for SECONDS.
qb_hold() { qb_key "$1" "$2"; }

# qb_term: sends SIGTERM, which SDL turns into a window-close request.
qb_term() { kill -TERM "$QB_GAME_PID"; }

# qb_screenshot FILE: saves the whole display as a PNG.
qb_screenshot() { import -window root "$1"; }

# qb_pixel FILE X Y: prints the colour at (X, Y) of a screenshot as "R G B"
# (0-255). Window-relative points: add the window's position from
# `xdotool getwindowgeometry --shell`.
qb_pixel() {
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
  echo
}

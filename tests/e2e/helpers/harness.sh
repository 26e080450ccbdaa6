# End-to-end harness, sourced by every case (tests/e2e/case_*.sh), by the
# installed game's case and by the by-hand tools. A case is run as
#   bash case_x.sh <quibbleton-binary> <repo-root>
# and starts with the harness from wherever the case lies, e.g.
#   source "$(dirname "$0")/helpers/harness.sh" "$@"
# then sources the helpers it needs from $QB_HELPERS (flow.sh, actors.sh,
# package.sh). The case's name (for messages and the failure screenshot) is
# its file name without .sh; a script may set QB_CASE before sourcing to
# name itself otherwise. The test levels lie in $QB_LEVELS (tests/levels/).
#
# Sourcing makes a temporary working directory $QB_WORK with its own copy of
# the shipped data in $QB_WORK/data (add or replace fixture files there before
# starting the game) and arranges for everything to be cleaned up on exit.
# Helpers fail the case (exit 1, printing the game's console) when what they
# wait for does not happen. Timeouts are generous: the machines are shared.
set -euo pipefail

QB_BIN=$(realpath "${1:?quibbleton binary}")
QB_ROOT=$(realpath "${2:?repository root}")
QB_HELPERS=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
QB_LEVELS=$(realpath "$QB_HELPERS/../../levels")
QB_CASE=${QB_CASE:-$(basename "$0" .sh)}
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

# qb_start_x: starts a private Xvfb (1024x768x24) and exports DISPLAY. The
# display number is drawn at random from a wide range rather than taken as
# the lowest free one: other users of the machine start servers of their own,
# and two servers that both believe they own one number (lock files can look
# stale across process namespaces) send each other's clients astray. A server
# that finds its number in use is replaced by one on another number.
qb_start_x() {
  local fifo="$QB_WORK/displayfd" try n
  mkfifo "$fifo"
  for try in 1 2 3 4 5 6 7 8; do
    n=$((1000 + (RANDOM * 32768 + RANDOM) % 30000))
    [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] || continue
    Xvfb ":$n" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$QB_WORK/xvfb.log" 2>&1 &
    QB_XVFB_PID=$!
    if read -r -t 30 _ <"$fifo" && kill -0 "$QB_XVFB_PID" 2>/dev/null &&
       ! grep -qi 'already running\|already active' "$QB_WORK/xvfb.log"; then
      export DISPLAY=":$n"
      return 0
    fi
    kill -TERM "$QB_XVFB_PID" 2>/dev/null || true
    wait "$QB_XVFB_PID" 2>/dev/null || true
    QB_XVFB_PID=
  done
  qb_fail "Xvfb did not start: $(cat "$QB_WORK/xvfb.log")"
}

# qb_use_installed LAUNCHER: from now on qb_start_game runs an installed
# game through its launcher (e.g. /usr/games/quibbleton) instead of the
# binary: from $QB_WORK/elsewhere, a directory with no data/, so the game
# must find its installed data, with XDG_STATE_HOME=$QB_WORK/state and no
# player's bindings or levels (XDG_CONFIG_HOME and XDG_DATA_HOME point at
# nothing unless the case passes them to qb_start_game) and
# XDG_RUNTIME_DIR=$QB_WORK/runtime. Its
# standard output is not a terminal, so the launcher sends the console to its
# log file: QB_OUT and QB_ERR both name that log ($QB_LOG), and whatever the
# launcher itself printed elsewhere goes to $QB_LAUNCHER_OUT (expected empty).
# $QB_WORK/data is not used.
qb_use_installed() {
  QB_INSTALLED=$(realpath "${1:?launcher}")
  QB_LOG="$QB_WORK/state/quibbleton/quibbleton.log"
  mkdir -p "$QB_WORK/elsewhere"
  mkdir -m 700 -p "$QB_WORK/runtime"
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
  QB_START_ARGS=("$@")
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
      export XDG_RUNTIME_DIR="$QB_WORK/runtime"
      exec env "$@" "$QB_INSTALLED" >"$QB_LAUNCHER_OUT" 2>&1 </dev/null
    ) &
    QB_GAME_PID=$!  # the launcher: it passes signals on, or has become the game
    return 0
  fi
  (
    cd "$QB_WORK"
    # Mesa's software GL, which draws the window under Xvfb, renders on one
    # thread per core by default: on a busy machine every frame then waits
    # for a dozen threads to be scheduled. One thread draws 640 x 480 easily.
    export LP_NUM_THREADS=0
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
# its exit status (128+N when a signal N killed it). It blocks in `wait`, so
# it returns the moment the game ends, however busy the machine; a watchdog
# ends a game that outlives the timeout.
qb_wait_exit() {
  local timeout=${1:-30} rc=0 fired watchdog fifo wake
  QB_WAITS=$((${QB_WAITS:-0} + 1))
  fired="$QB_WORK/wait$QB_WAITS.fired" fifo="$QB_WORK/wait$QB_WAITS.fifo"
  # The watchdog sleeps in `read` on a fifo of its own, not in a sleep
  # process that would outlive it (and hold the case's output open), and is
  # told to stand down through that fifo rather than killed: a subshell
  # killed before it has settled can still run this shell's exit trap.
  mkfifo "$fifo"
  (
    trap - EXIT
    exec 3<>"$fifo"
    if ! read -r -t "$timeout" -u 3; then
      : >"$fired"
      kill -KILL "$QB_GAME_PID" 2>/dev/null
    fi
  ) >/dev/null 2>&1 &
  watchdog=$!
  wait "$QB_GAME_PID" || rc=$?
  exec {wake}<>"$fifo"
  echo >&"$wake"
  wait "$watchdog" 2>/dev/null || true
  exec {wake}>&-
  [ ! -e "$fired" ] || qb_fail "the game did not exit within ${timeout}s"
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

# qb_written FILE: when FILE ($QB_OUT or $QB_ERR) was last written, in
# seconds since the epoch with fractions. The game writes each line as it
# goes, so once the line awaited is the last one, this is when the game got
# there, however late a busy machine let the case notice it.
qb_written() { stat -c %.9Y "$1"; }

# qb_expect_empty FILE: FILE ($QB_OUT or $QB_ERR) is empty.
qb_expect_empty() {
  [ ! -s "$1" ] || qb_fail "$(basename "$1") is not empty"
}

# The game's window, as SDL leaves it. Setting the video mode opens a window
# and then replaces it with the one the game draws in, at the same place and
# with the same title; on a loaded machine a search can find the first one
# just before it goes. So a window counts only while it answers, and one that
# has gone is looked up again.

# qb_find_window: looks the game's window up by its title. The first that
# answers becomes QB_WID and gets the keyboard focus, and its place on the
# display is noted in QB_ORIGIN. Status 1 when none answers.
qb_find_window() {
  local id X Y WIDTH HEIGHT SCREEN WINDOW
  for id in $(xdotool search --name "^${QB_TITLE}\$" 2>/dev/null); do
    X= Y=
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
    [[ $X =~ ^[0-9]+$ && $Y =~ ^[0-9]+$ ]] || continue
    QB_WID=$id
    QB_ORIGIN="+$X+$Y"  # where every window of the game opens (no window manager)
    xdotool windowfocus "$QB_WID" 2>/dev/null || true  # it may be gone already
    return 0
  done
  return 1
}

# qb_wait_window [TIMEOUT=30]: waits for the game's window and gives it the
# keyboard focus (qb_find_window). Once per window: every later focus change
# would make SDL forget the keys held down.
qb_wait_window() {
  local timeout=${1:-30} waited=0 retried=
  QB_WID=
  until qb_find_window; do
    if ! qb_running; then
      # On a heavily loaded machine SDL now and then fails to open the X
      # display that is plainly there (the cause is not known); the start
      # is tried once more, and says so.
      if [ -z "$retried" ] && grep -qxF "Error: Couldn't initialize SDL" "$QB_ERR" &&
         xdotool getdisplaygeometry >/dev/null 2>&1; then
        echo "run $QB_RUN could not open the display ($DISPLAY answers): starting the game again" >&2
        retried=1
        wait "$QB_GAME_PID" 2>/dev/null || true
        qb_start_game "${QB_START_ARGS[@]}"
        continue
      fi
      qb_fail "the game ended before its window appeared"
    fi
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -le $((timeout * 10)) ] || qb_fail "no window within ${timeout}s"
  done
}

# qb_window: makes sure QB_WID is the game's window as it is now: waits for
# one if there is none yet, or looks it up again if the one noted has gone.
qb_window() {
  if [ -n "$QB_WID" ] && xdotool getwindowgeometry "$QB_WID" >/dev/null 2>&1; then return 0; fi
  if [ -n "$QB_WID" ]; then
    qb_running || qb_fail "the game ended and its window with it"
    echo "run $QB_RUN: window $QB_WID has gone; looking the game's window up again" >&2
  fi
  qb_wait_window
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
  qb_window
  local name size
  name=$(xdotool getwindowname "$QB_WID")
  [ "$name" = "$1" ] || qb_fail "window title '$name', expected '$1'"
  size=$(qb_window_geometry)
  [ "$size" = "$2 $3" ] || qb_fail "window size $size, expected $2 $3"
}

# qb_key KEY [HOLD=0.5]: presses KEY in the focused window (an X keysym
# name: Return, Escape, Up, space, p, Prior, Next) for HOLD seconds. A press
# and its release that reach the game between two passes are never seen, and
# a pass can stall while the display is busy (a screenshot, a loaded
# machine), so the default hold spans many frames.
qb_key() {
  local key=$1 hold=${2:-0.5}
  qb_window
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

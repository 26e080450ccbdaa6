# Helpers of the game-flow cases, sourced after harness.sh. They read the
# game's window from screenshots of the whole display.

# Environment for every game these cases start: qb_start_game "${FLOW_GAME_ENV[@]}".
# Under the sanitizers the real X11 path leaves blocks behind in libraries we
# do not own (SDL2's D-Bus connection, the GL driver, unloaded at exit, so its
# stacks cannot even be named in a suppression). The leak checker is switched
# off for the game process only; address and undefined-behaviour reports
# still end it with a failure. The headless unit tests check our leaks.
FLOW_GAME_ENV=()
if [ -n "${ASAN_OPTIONS:-}" ]; then
  FLOW_GAME_ENV=("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0")
fi

# flow_window_origin: prints the window's top-left corner on the display ("X Y").
flow_window_origin() {
  local WIDTH= HEIGHT= X= Y= SCREEN= WINDOW=
  eval "$(xdotool getwindowgeometry --shell "$QB_WID")"
  echo "$X $Y"
}

# flow_shot FILE: a screenshot of the game's window only (640 x 480).
flow_shot() {
  local full="$QB_WORK/full-$$.png" x y
  read -r x y < <(flow_window_origin)
  qb_screenshot "$full"
  convert "$full" -crop "640x480+$x+$y" +repage "$1"
  rm -f "$full"
}

# flow_pixel X Y: the colour ("R G B") at window point (X, Y) right now.
flow_pixel() {
  local shot="$QB_WORK/pixel-$$.png"
  flow_shot "$shot"
  qb_pixel "$shot" "$1" "$2"
  rm -f "$shot"
}

# flow_wait_pixel X Y TEST [TIMEOUT=30]: waits until the colour at window
# point (X, Y) passes TEST, a bash expression over $r, $g and $b, e.g.
# '(( r > 200 && g < 60 ))'.
flow_wait_pixel() {
  local px=$1 py=$2 test=$3 timeout=${4:-30} start=$SECONDS r g b
  [ -n "$QB_WID" ] || qb_wait_window
  while :; do
    qb_running || qb_fail "the game ended while waiting for ($px, $py) to pass: $test"
    read -r r g b < <(flow_pixel "$px" "$py")
    if eval "$test"; then return 0; fi
    [ $((SECONDS - start)) -le "$timeout" ] || qb_fail "($px, $py) is $r $g $b, never passed: $test"
    sleep 0.1
  done
}

# flow_wait_menu [TIMEOUT]: waits until the main loop draws a menu over the
# background: the fade (which reads no input) has ended and keys are seen.
# The background is never black at the bottom left; the screen before the
# first pass is.
flow_wait_menu() { flow_wait_pixel 8 470 '(( r + g + b > 0 ))' "${1:-30}"; }

# flow_wait_play [TIMEOUT]: waits until a frame of play shows the energy bar
# (red at the start of its fill).
flow_wait_play() { flow_wait_pixel 80 13 '(( r > 200 && g < 60 && b < 60 ))' "${1:-30}"; }

# flow_now: seconds since the epoch, with fractions.
flow_now() { date +%s.%N; }

# flow_elapsed START: seconds since START (from flow_now), with fractions.
flow_elapsed() { awk -v now="$(flow_now)" -v start="$1" 'BEGIN { printf "%.3f\n", now - start }'; }

# flow_region_max X Y W H: the brightest channel value (0-255) in that
# rectangle of the window right now.
flow_region_max() {
  local shot="$QB_WORK/region-$$.png"
  flow_shot "$shot"
  convert "$shot" -crop "$3x$4+$1+$2" +repage -format '%[fx:round(255*maxima)]' info:
  echo
  rm -f "$shot"
}

# flow_wait_region X Y W H TEST [TIMEOUT=30]: waits until the brightest value
# $max in that rectangle passes TEST, e.g. '(( max > 200 ))' for white text.
flow_wait_region() {
  local rx=$1 ry=$2 rw=$3 rh=$4 test=$5 timeout=${6:-30} start=$SECONDS max
  [ -n "$QB_WID" ] || qb_wait_window
  while :; do
    qb_running || qb_fail "the game ended while waiting for ${rw}x${rh}+$rx+$ry to pass: $test"
    max=$(flow_region_max "$rx" "$ry" "$rw" "$rh")
    if eval "$test"; then return 0; fi
    [ $((SECONDS - start)) -le "$timeout" ] || qb_fail "${rw}x${rh}+$rx+$ry reached $max, never passed: $test"
    sleep 0.1
  done
}

# The second menu row (y 164 to 195): "Exit" in the main menu, the second
# level in the list. Waiting for it to fill or empty tells the menus apart.
flow_wait_row2_text() { flow_wait_region 170 166 200 26 '(( max > 200 ))' "${1:-30}"; }
flow_wait_row2_empty() { flow_wait_region 170 166 200 26 '(( max < 90 ))' "${1:-30}"; }

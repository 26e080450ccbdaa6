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

# flow_shot FILE: a screenshot of the game's window only (640 x 480). The
# format follows FILE's extension; the helpers below use uncompressed .ppm,
# which is quicker to write and read on a busy machine than .png. One grab of
# the display, cropped to the window as it is taken (grabbing the window
# itself by id can hang in ImageMagick). With no window manager every window
# of the game opens at the same place, which qb_wait_window notes in
# QB_ORIGIN.
flow_shot() {
  [ -n "${QB_ORIGIN:-}" ] || qb_window
  import -silent -window root -crop "640x480$QB_ORIGIN" +repage -depth 8 "$1"
}

# The last screenshot a flow_wait_* helper looked at (the first to pass its
# test, once it returns): a picture of the moment the wait ended.
FLOW_LAST_SHOT="$QB_WORK/last-wait.ppm"

# flow_pixel X Y: the colour ("R G B") at window point (X, Y) right now.
flow_pixel() {
  flow_shot "$FLOW_LAST_SHOT"
  qb_pixel "$FLOW_LAST_SHOT" "$1" "$2"
}

# flow_wait_pixel X Y TEST [TIMEOUT=30]: waits until the colour at window
# point (X, Y) passes TEST, a bash expression over $r, $g and $b, e.g.
# '(( r > 200 && g < 60 ))'.
flow_wait_pixel() {
  local px=$1 py=$2 test=$3 timeout=${4:-30} start=$SECONDS r g b
  qb_window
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

# flow_region_max X Y W H [SHOT]: the brightest channel value (0-255) in that
# rectangle of the window right now (or of the window screenshot SHOT).
flow_region_max() {
  local shot=${5:-}
  if [ -z "$shot" ]; then shot="$FLOW_LAST_SHOT"; flow_shot "$shot"; fi
  convert "$shot" -crop "$3x$4+$1+$2" +repage -format '%[fx:round(255*maxima)]' info:
  echo
}

# flow_region_count X Y W H FX [SHOT]: how many pixels of that rectangle of
# the window right now (or of the window screenshot SHOT) pass FX, an
# ImageMagick -fx test over r, g and b (0 to 1), e.g. 'r > 0.9 && g < 0.1'.
flow_region_count() {
  local shot=${6:-}
  if [ -z "$shot" ]; then shot="$FLOW_LAST_SHOT"; flow_shot "$shot"; fi
  convert "$shot" -crop "$3x$4+$1+$2" +repage -fx "($5) ? 1 : 0" -format '%[fx:round(mean*w*h)]' info:
  echo
}

# flow_wait_region X Y W H TEST [TIMEOUT=30]: waits until the brightest value
# $max in that rectangle passes TEST, e.g. '(( max > 200 ))' for white text.
# A fading picture passes such a test only in its first steps, so test for
# something the previous screen does not show.
flow_wait_region() {
  local rx=$1 ry=$2 rw=$3 rh=$4 test=$5 timeout=${6:-30} start=$SECONDS max
  qb_window
  while :; do
    qb_running || qb_fail "the game ended while waiting for ${rw}x${rh}+$rx+$ry to pass: $test"
    max=$(flow_region_max "$rx" "$ry" "$rw" "$rh")
    if eval "$test"; then return 0; fi
    [ $((SECONDS - start)) -le "$timeout" ] || qb_fail "${rw}x${rh}+$rx+$ry reached $max, never passed: $test"
    sleep 0.1
  done
}

# flow_wait_count X Y W H FX TEST [TIMEOUT=30]: waits until $n, the count of
# pixels in that rectangle that pass FX (see flow_region_count), passes TEST,
# e.g. '(( n > 100 ))'.
flow_wait_count() {
  local rx=$1 ry=$2 rw=$3 rh=$4 fx=$5 test=$6 timeout=${7:-30} start=$SECONDS n
  qb_window
  while :; do
    qb_running || qb_fail "the game ended while waiting for ${rw}x${rh}+$rx+$ry to pass: $test"
    n=$(flow_region_count "$rx" "$ry" "$rw" "$rh" "$fx")
    if eval "$test"; then return 0; fi
    [ $((SECONDS - start)) -le "$timeout" ] || qb_fail "${rw}x${rh}+$rx+$ry counted $n, never passed: $test"
    sleep 0.1
  done
}

# The second menu row (y 164 to 195): "Exit" in the main menu, the second
# level in the list. Waiting for it to fill or empty tells the menus apart.
flow_wait_row2_text() { flow_wait_region 170 166 200 26 '(( max > 200 ))' "${1:-30}"; }
flow_wait_row2_empty() { flow_wait_region 170 166 200 26 '(( max < 90 ))' "${1:-30}"; }

# flow_select ROW: presses Down until line ROW (from 0) of the menu on show
# is the selected one, line after line from the first. A selected line is
# drawn from x = 202 instead of 170, so its start (x 172 to 198) is dark.
# A press and release that both fall between two passes of the game are
# never seen (a busy machine can stall a pass), so a Down whose effect has
# not shown after a long wait is pressed again, as a player would.
flow_select() {
  local row i try y
  for ((row = 1; row <= $1; row++)); do
    y=$((134 + 32 * row))
    for try in 1 2 3; do
      qb_key Down
      i=0
      until [ "$(flow_region_max 172 "$y" 26 26)" -lt 90 ]; do
        qb_running || qb_fail "the game ended while line $row was being selected"
        i=$((i + 1))
        [ "$i" -le 20 ] || break
        sleep 0.5
      done
      [ "$i" -gt 20 ] || continue 2
      echo "line $row not selected yet: pressing Down again"
    done
    qb_fail "line $row never became the selected one"
  done
}

# flow_wait_levels [TIMEOUT]: waits until the level list is up, after its
# fade: its first line, selected, reaches past x = 250, where the main menu's
# "Play" (also selected, also at 202) has ended.
flow_wait_levels() { flow_wait_region 250 134 50 26 '(( max > 200 ))' "${1:-30}"; }


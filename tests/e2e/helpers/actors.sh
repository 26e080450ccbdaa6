# Helpers of the actors' cases, sourced after harness.sh: choose the level,
# start the game and its first level, and look at the particles on screen.
source "$QB_HELPERS/flow.sh"

# actors_use_level NAME: the test level tests/levels/NAME.txt becomes the
# only level of the game's data ($QB_WORK/data/map1.txt), so it heads the
# level list. The cases and tests/manual/record_mix.sh share the scenes.
actors_use_level() {
  local level="$QB_LEVELS/$1.txt"
  [ -f "$level" ] || qb_fail "no level $level"
  rm -f "$QB_WORK"/data/map*.txt
  cp "$level" "$QB_WORK/data/map1.txt"
}

# actors_start_level [KEY...]: starts the game, chooses "Play" and the first
# level of the list (the level $ACTORS_LEVEL, counted from 1, if set), and
# waits for the first frame of play (the energy bar). The KEYs (e.g. space
# for fire) are pressed before the level is chosen, so they are held from the
# level's first frame; the menus ignore them.
actors_start_level() {
  qb_start_game "${FLOW_GAME_ENV[@]}"
  qb_wait_window
  flow_wait_menu
  qb_key Return                                     # "Play"
  flow_wait_levels
  flow_select $((${ACTORS_LEVEL:-1} - 1))
  local key
  for key in "$@"; do xdotool keydown "$key"; done
  qb_key Return                                     # its first level
  flow_wait_play
}

# actors_glow FILE: how many pixels of a window screenshot (.ppm, as
# flow_shot writes it) glow green or red like the particles (the hero, happy
# enemies and fragments glow a little too). The energy bar at the top is left
# out. Counted in Python: ImageMagick's -fx takes seconds per picture, and on
# a busy machine the sparks are gone by the next one.
ACTORS_PYTHON=$(command -v /usr/bin/python3 || command -v python3)  # no shims: each call counts
actors_glow() {
  "$ACTORS_PYTHON" - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, pos = [], 0  # P6 header: magic, width, height, maxval
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b'#':
        pos = data.index(b'\n', pos)
        continue
    start = pos
    while not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
assert fields[0] == b'P6' and fields[3] == b'255', fields
w, h = int(fields[1]), int(fields[2])
px = data[pos + 1 + 3 * w * 24:]  # below the bar: rows 24 and down
n = 0
for r, g in zip(px[0::3], px[1::3]):
    # (g - r > 0.2 and g > 0.35) or (r - g > 0.2 and r > 0.45), in 0-255 steps
    if (g - r > 51 and g > 89) or (r - g > 51 and r > 114):
        n += 1
print(n)
PY
}

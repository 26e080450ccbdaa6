# A player rebinds keys by editing data/config.txt: after moving "escape" from
# Escape to q, Escape does nothing at the main menu and q leaves the game.
# Joystick bindings with no joystick plugged in start fine and read nothing.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
qb_start_x

config="$QB_WORK/data/config.txt"
# The shipped file with escape's key code changed and two of its joystick
# examples in force instead of key bindings.
awk '
  /^   escape \{/ { inEscape = 1 }
  inEscape && /keycode = 27/ { sub(/27/, "113"); inEscape = 0 }
  /^   fire \{/ { print "   fire { method = BUTTON joystick = 0 button = 0 }"; skip = 1; next }
  /^   left \{/ { print "   left { method = \"axis\" joystick = 0 axis = 0 dir = -1 threshold = 8000 }"; skip = 1; next }
  skip { if ($0 ~ /^   \}/) skip = 0; next }
  { print }
' "$QB_ROOT/data/config.txt" >"$config"
grep -q 'keycode = 113' "$config" || qb_fail "escape was not rebound in the fixture"
grep -q 'fire { method = BUTTON' "$config" || qb_fail "fire was not rebound in the fixture"

qb_start_game "${FLOW_GAME_ENV[@]}"
qb_wait_window
flow_wait_menu
qb_key Escape
qb_key Escape
# The game has read the keys pressed after the Escapes once it shows their
# effect, so it has had its chance to leave on Escape by then.
flow_select 1  # "Exit"
qb_running || qb_fail "Escape still left the game after it was rebound"
qb_key q
qb_wait_exit 30
qb_expect_status 0
qb_expect_empty "$QB_OUT"
qb_expect_empty "$QB_ERR"
qb_pass

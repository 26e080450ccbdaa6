# The player that sees only the screen (tests/screen/) clears the first
# shipped level through the real window: one run, seed 1. The full table of
# every level is by hand (ctest -C screen -L screen).
set -euo pipefail
game=$(realpath "$1") root=$(realpath "$2")
player="$(dirname "$game")/tests/screen_player"
[ -x "$player" ] || { echo "FAIL [screen player]: no $player" >&2; exit 1; }
line=$(bash "$root/tests/screen/play_one.sh" "$game" "$player" "$root" 1 1 90)
echo "$line"
case $line in
  "map1 seed 1: cleared after "*) echo "PASS [screen player]" ;;
  *) echo "FAIL [screen player]: $line" >&2; exit 1 ;;
esac

# Retakes the documentation screenshots in docs/screenshots/ through the real
# game under Xvfb, with the shipped data: the main menu, the level list, the
# first level in play (an enemy tagged by the attack) with its energy bar,
# and the pause menu over the darkened picture of play. Not a test; run it by hand after a build:
#   bash tests/manual/take_screenshots.sh build/quibbleton .
source "$(dirname "$0")/../e2e/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
out="$QB_ROOT/docs/screenshots"
mkdir -p "$out"
qb_start_x

qb_start_game "${FLOW_GAME_ENV[@]}"
qb_expect_window "$QB_TITLE" 640 480
flow_wait_menu
flow_shot "$out/main_menu.png"

qb_key Return
flow_wait_region 170 230 200 26 '(( max > 200 ))'  # a fourth level name: the list is up
flow_shot "$out/level_list.png"

qb_key Return
flow_wait_play
# The hero glides right and brakes beside the nearest enemy, and a short
# press of fire tags it (orange): too short to set it off, so the level
# goes on under the pause menu.
qb_hold Right 0.75
sleep 0.6
qb_key space 0.2
flow_shot "$out/playing.png"

qb_key p
flow_wait_region 170 228 300 26 '(( max > 200 ))'  # "Volume Up |: page up"
flow_shot "$out/pause_menu.png"

qb_term
qb_wait_exit 10
echo "screenshots in $out:"
ls -l "$out"

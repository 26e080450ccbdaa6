# The game as a player gets it from the package: run as
#   bash tests/e2e/installed/installed_game.sh /usr/games/quibbleton <repo-root>
# after the .deb is installed (CI does; it is not a CTest case). From an
# unrelated working directory the launcher starts the game with the window's
# title and size, the level list shows the installed levels, and the game
# quits from the main menu with status 0; then once more with an audio driver
# that cannot start, which the launcher survives by starting it silently.
source "$(dirname "$0")/../helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
source "$QB_HELPERS/package.sh"
qb_use_installed "$QB_BIN"
qb_start_x
data=$(dirname "$(dirname "$QB_INSTALLED")")/share/games/quibbleton/data
levels=$(find "$data" -name 'map?.txt' | wc -l)
[ "$levels" -ge 1 ] || qb_fail "no levels in $data"
[ -e "$data/Comfortaa Bold.ttf" ] || qb_fail "the font link is broken"

for audio in dummy nonexistent; do
  qb_start_game "${FLOW_GAME_ENV[@]}" SDL_AUDIODRIVER=$audio
  if [ "$audio" = nonexistent ]; then qb_wait_stderr "$PKG_SILENT_LINE" 30; fi
  qb_expect_window "$QB_TITLE" 640 480
  flow_wait_menu
  pkg_expect_level_list "$levels"
  qb_key Escape  # back to the main menu: two lines, the third row empty
  flow_wait_region 170 196 300 28 '(( max < 90 ))'
  flow_wait_region 170 132 300 28 '(( max > 200 ))'
  qb_key Escape  # quits
  qb_wait_exit 15
  qb_expect_status 0
  qb_expect_empty "$QB_LAUNCHER_OUT"
  echo "ok: installed game with SDL_AUDIODRIVER=$audio, $levels levels listed"
done
qb_pass

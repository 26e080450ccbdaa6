# The installed game's launcher without sound: installed from this build
# under a temporary prefix and started from an unrelated directory, it finds
# the installed data; when no sound device can be opened it says so in one
# line (in its log: there is no terminal) and starts the game again
# silently, which then plays.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
source "$QB_HELPERS/package.sh"
pkg_start_installed

# An audio driver that cannot start: the game stops, the launcher starts it
# again with the dummy driver, and the game plays.
qb_start_game "${FLOW_GAME_ENV[@]}" SDL_AUDIODRIVER=nonexistent
qb_wait_stderr "Error: SDL_Init ERROR" 30
qb_wait_stderr "$PKG_SILENT_LINE" 10
qb_expect_window "$QB_TITLE" 640 480
flow_wait_menu
pkg_expect_level_list "$PKG_LEVELS"
qb_term
qb_wait_stdout "Unhandled exception: quitting" 10
qb_wait_exit 10
qb_expect_status 0
[ "$(grep -cxF "$PKG_SILENT_LINE" "$QB_LOG")" = 1 ] || qb_fail "the launcher's line is not there exactly once"
qb_expect_empty "$QB_LAUNCHER_OUT"

# A device that cannot be opened (the mixer's own error): the same.
qb_start_game "${FLOW_GAME_ENV[@]}" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$QB_WORK/missing/out.raw"
qb_wait_stderr "Error: SoundManager ERROR: Mix_OpenAudio" 30
qb_wait_stderr "$PKG_SILENT_LINE" 10
qb_wait_window
flow_wait_menu
qb_key Escape  # quits from the main menu
qb_wait_exit 10
qb_expect_status 0

qb_pass

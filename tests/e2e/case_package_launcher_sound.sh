# The installed game's launcher without sound: installed from this build
# under a temporary prefix and started from an unrelated directory, it finds
# the installed data; when no sound device can be opened it says so in one
# line (in its log: there is no terminal) and starts the game again
# silently, which then plays. Any other failure at start-up, with a sound
# device that works, is passed on as it is: one start, its own status.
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

# Failures that are not about sound, with the disk driver as a device that
# opens: a replay that is not one, a recording that cannot be made, no video.
echo "not a replay" >"$QB_WORK/garbage.replay"
rows=(
  "QUIBBLETON_REPLAY=$QB_WORK/garbage.replay|Error: replay \"$QB_WORK/garbage.replay\" line 1: not a replay file (the first line must be \"quibbleton-replay 1\")"
  "QUIBBLETON_RECORD=$QB_WORK/missing/x.replay|Error: cannot record to \"$QB_WORK/missing/x.replay\": No such file or directory"
  "SDL_VIDEODRIVER=nosuch|Error: Couldn't initialize SDL"
)
for row in "${rows[@]}"; do
  IFS='|' read -r setting line <<<"$row"
  pkg_run not-sound SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$QB_WORK/out.raw" "$setting"
  [ "$PKG_STATUS" = 1 ] || qb_fail "$setting: status $PKG_STATUS, expected 1"
  [ "$(grep -c '^Error: ' "$QB_LOG")" = 1 ] && grep -qxF -- "$line" "$QB_LOG" ||
    qb_fail "$setting: not the one line '$line': $(cat "$QB_LOG")"
  if grep -F "$PKG_SILENT_LINE" "$QB_LOG"; then qb_fail "$setting: the launcher started the game again"; fi
  echo "ok: $setting is not a sound failure"
done

qb_pass

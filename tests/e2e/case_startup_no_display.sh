# With no display the game must not run unseen: it says why on standard error
# and ends with status 1 before any window exists.
source "$(dirname "$0")/helpers/harness.sh" "$@"

qb_start_game -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
qb_wait_exit 30
qb_expect_status 1
qb_wait_stderr "Error: Couldn't initialize SDL" 5
qb_expect_empty "$QB_OUT"
qb_pass

# Audio that cannot start ends the game with status 1 and the sound manager's
# message, even though the window could open.
source "$(dirname "$0")/helpers/harness.sh" "$@"
qb_start_x

# A driver that does not exist: SDL's audio part itself fails.
qb_start_game SDL_AUDIODRIVER=no_such_driver
qb_wait_exit 30
qb_expect_status 1
qb_wait_stderr "Error: SDL_Init ERROR" 5
qb_expect_empty "$QB_OUT"

# A device that cannot be opened: the disk driver with nowhere to write.
qb_start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$QB_WORK/missing/out.raw"
qb_wait_exit 30
qb_expect_status 1
qb_wait_stderr "Error: SoundManager ERROR: Mix_OpenAudio" 5
qb_expect_empty "$QB_OUT"
qb_pass

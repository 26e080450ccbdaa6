# Data files that are no data files end the game at once with their message:
# a FIFO as the configuration is refused without waiting for a writer (the
# handler's line, its 2 s wait, status 0), and a level swapped for a link to
# /dev/zero after it was listed is refused without reading it (the level's
# own line, status 1).
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
qb_start_x

data="$QB_WORK/data"

# The configuration is a FIFO nobody writes to.
mv "$data/config.txt" "$QB_WORK/config.txt"
mkfifo "$data/config.txt"
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_wait_window
qb_wait_stdout 'Unhandled exception: Cannot read "data/config.txt": Not a regular file (a FIFO)' 15
qb_wait_exit 10
qb_expect_status 0
[ "$(wc -l <"$QB_OUT")" = 1 ] || qb_fail "more than the handler's line"
qb_expect_empty "$QB_ERR"
rm "$data/config.txt"
mv "$QB_WORK/config.txt" "$data/config.txt"

# The only level is swapped for a link to /dev/zero once it is listed.
rm -f "$data"/map*.txt
cp "$QB_LEVELS/hero_alone.txt" "$data/map1.txt"
qb_start_game "${FLOW_GAME_ENV[@]}"
qb_wait_window
flow_wait_menu
qb_key Return                                      # Play
flow_wait_region 170 166 200 26 '(( max < 90 ))'   # "Exit" is gone: the list is up
[ "$(flow_region_max 200 134 200 26)" -gt 200 ] || qb_fail "the level is not listed"
rm "$data/map1.txt"
ln -s /dev/zero "$data/map1.txt"
qb_key Return                                      # the level is chosen
qb_wait_stdout 'Map file refused: "map1.txt": Not a regular file (a character device).' 15
qb_wait_exit 10
qb_expect_status 1
[ "$(wc -l <"$QB_OUT")" = 1 ] || qb_fail "more than the level's line"
qb_expect_empty "$QB_ERR"
qb_pass

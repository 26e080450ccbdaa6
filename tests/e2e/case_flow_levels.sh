# The level list: the files under data/ whose path ends like map?.txt, in the
# byte order of their full paths (so data/extra/map3.txt comes first). Which
# level each line loads shows in the line a bad level prints; a level with an
# unknown character ends the game with that line and status 1.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
qb_start_x

data="$QB_WORK/data"
rm -f "$data"/map*.txt
# tests/levels/listing/: each bad level has its own character at its own
# place: extra/map3.txt '#' at x=2, y=2; map1.txt '?' at x=1, y=1; mapB.txt
# a tab at x=1, y=0. map2.txt is playable; map10.txt, notes.txt and
# map1.txt.bak are not level files.
cp -r "$QB_LEVELS/listing/." "$data/"

# choose N: from the main menu, "Play", then the N-th line (from 0) of the list.
choose() {
  qb_start_game "${FLOW_GAME_ENV[@]}"
  qb_wait_window
  flow_wait_menu
  qb_key Return
  flow_wait_region 170 230 200 26 '(( max > 200 ))'  # the fourth name is up
  [ "$(flow_region_max 170 262 300 26)" -lt 90 ] || qb_fail "a fifth name in the list"
  flow_select "$1"
  qb_key Return
}

# expect_level_error LINE: the run prints LINE only and ends at once with 1.
expect_level_error() {
  qb_wait_stdout "$1" 30
  qb_wait_exit 30
  qb_expect_status 1
  [ "$(cat "$QB_OUT")" = "$1" ] || qb_fail "unexpected console output"
  qb_expect_empty "$QB_ERR"
}

choose 0
expect_level_error "Unknown char in map: '#' (x=2, y=2)."
choose 1
expect_level_error "Unknown char in map: '?' (x=1, y=1)."
choose 3
expect_level_error "Unknown char in map: '	' (x=1, y=0)."

# The third line is the playable level.
choose 2
flow_wait_play
qb_key Escape
flow_wait_region 170 228 300 26 '(( max > 200 ))'  # "Volume Up" row of the pause menu
qb_term
qb_wait_exit 30
qb_expect_status 0
qb_pass

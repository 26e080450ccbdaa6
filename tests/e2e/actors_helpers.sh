# Helpers of the actors' cases, sourced after harness.sh: start the game and
# its first level, and look at the particles on screen.
source "$(dirname "$0")/flow_helpers.sh"

# actors_start_level [KEY...]: starts the game, chooses "Play" and the first
# level of the list, and waits for the first frame of play (the energy bar).
# The KEYs (e.g. space for fire) are pressed before the level is chosen, so
# they are held from the level's first frame; the menus ignore them.
actors_start_level() {
  qb_start_game "${FLOW_GAME_ENV[@]}"
  qb_wait_window
  flow_wait_menu
  qb_key Return                                     # "Play"
  flow_wait_region 170 134 200 26 '(( max > 200 ))'  # the level list is up
  xdotool windowfocus "$QB_WID"
  local key
  for key in "$@"; do xdotool keydown "$key"; done
  qb_key Return                                     # its first level
  flow_wait_play
}

# actors_glow FILE: how many pixels of a window screenshot glow green or red
# like the particles (the hero, happy enemies and fragments glow a little
# too). The energy bar at the top is left out.
actors_glow() {
  convert "$1" -crop 640x456+0+24 +repage -fx '((g-r>0.2 && g>0.35) || (r-g>0.2 && r>0.45)) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
  echo
}

# Helpers of the cases that run an installed game, sourced after harness.sh
# and flow.sh.

# The launcher's line when the game could not open a sound device.
PKG_SILENT_LINE='quibbleton: no sound device could be opened; starting again without sound (SDL_AUDIODRIVER=dummy)'

# pkg_install: installs the build tree of $QB_BIN under $QB_WORK/prefix and
# prints the launcher's path.
pkg_install() {
  local build
  build=$(dirname "$QB_BIN")
  [ -f "$build/cmake_install.cmake" ] || qb_fail "$build is not a build tree"
  cmake --install "$build" --prefix "$QB_WORK/prefix" >"$QB_WORK/install.log" 2>&1 ||
    qb_fail "cmake --install failed: $(cat "$QB_WORK/install.log")"
  echo "$QB_WORK/prefix/games/quibbleton"
}

# pkg_start_installed: installs this build (pkg_install), has qb_start_game
# run it from there (qb_use_installed) and starts X. Sets PKG_LAUNCHER to the
# installed launcher and PKG_LEVELS to how many levels were installed (one at
# least).
pkg_start_installed() {
  PKG_LAUNCHER=$(pkg_install)
  qb_use_installed "$PKG_LAUNCHER"
  qb_start_x
  PKG_LEVELS=$(find "$QB_WORK/prefix/share/games/quibbleton/data" -name 'map?.txt' | wc -l)
  [ "$PKG_LEVELS" -ge 1 ] || qb_fail "no levels installed"
}

# pkg_expect_level_list N: from the main menu (keys are read), opens the level
# list and checks that it shows N names, one a line of the menu: lines 0 to
# N-1 have text, line N has none. Lines are 32 px apart from y = 132.
pkg_expect_level_list() {
  local n=$1 i y
  qb_key Return
  flow_wait_levels  # past the fade, which still shows the main menu's "Play"
  for ((i = 0; i < n && i < 10; i++)); do
    y=$((132 + 32 * i))
    [ "$(flow_region_max 170 "$y" 300 28)" -gt 200 ] || qb_fail "no level name on line $i of the list"
  done
  if [ "$n" -lt 10 ]; then
    y=$((132 + 32 * n))
    [ "$(flow_region_max 170 "$y" 300 28)" -lt 90 ] || qb_fail "more than $n names in the level list"
  fi
}

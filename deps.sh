#!/usr/bin/env bash
# Installs the Debian packages that are missing for one purpose and nothing
# else: `deps.sh play` (build and run the game), `deps.sh test` (also build
# and run every test, benchmark and fuzzer) or `deps.sh package` (build and
# check the Debian package), `deps.sh web` (build the web page) or `deps.sh
# webtest` (also check it in a browser). apt is left alone when all of
# them are already there; sudo is used only when not running as root.
set -euo pipefail

play=(cmake make g++ pkg-config
      libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev)
test=("${play[@]}" libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
      xvfb xdotool imagemagick x11-utils python3 libx11-dev libxtst-dev)
# The web page (web.sh): Emscripten, Python's web server, and the desktop
# SDL_ttf that measures the font for it; webtest adds the
# browser and node for the checks in web/tests/.
web=(emscripten make python3 g++ pkg-config libsdl1.2-compat-dev libsdl-ttf2.0-dev)
webtest=("${web[@]}" chromium nodejs npm)
package=("${play[@]}" dpkg-dev debhelper lintian desktop-file-utils appstream mandoc
         xvfb xdotool imagemagick x11-utils)

case "${1:-}" in
  play) wanted=("${play[@]}") ;;
  test) wanted=("${test[@]}") ;;
  package) wanted=("${package[@]}") ;;
  web) wanted=("${web[@]}") ;;
  webtest) wanted=("${webtest[@]}") ;;
  *) echo "usage: $0 play|test|package|web|webtest" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  # A node from elsewhere (NodeSource's) brings its own npm.
  [ "$pkg" = npm ] && command -v npm >/dev/null && continue
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "Missing packages: ${missing[*]} (run as root or install sudo)" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"

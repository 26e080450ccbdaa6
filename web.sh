#!/usr/bin/env bash
# The game as a web page.
#   ./web.sh build   installs what is missing and builds the page into build-web/site/
#   ./web.sh         builds it and serves it on http://127.0.0.1:8000/ (QB_WEB_PORT)
# build-web/site/ is a folder of static files: any web server can serve it.
set -euo pipefail
cd "$(dirname "$0")"
bash ./deps.sh web
# Debian's emcc finds its JavaScript modules (acorn) in Debian's folder,
# which a node from elsewhere does not search by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
make -f web/Makefile OUT=build-web -j "$(nproc)"
case "${1:-serve}" in
  build) exit 0 ;;
  serve) ;;
  *) echo "usage: $0 [build|serve]" >&2; exit 2 ;;
esac
port=${QB_WEB_PORT:-8000}
echo "Quibbleton is at http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"

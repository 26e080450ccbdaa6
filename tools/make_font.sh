#!/bin/sh
# Installs the game's font: Debian's DejaVu Sans Bold, unmodified, under the
# file name the game opens, with its licence beside it.
# Needs the Debian package fonts-dejavu-core (apt-get install -y fonts-dejavu-core).
# Run from anywhere: tools/make_font.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
src=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
lic=/usr/share/doc/fonts-dejavu-core/copyright
for f in "$src" "$lic"; do
    if [ ! -f "$f" ]; then
        echo "missing $f: apt-get install -y fonts-dejavu-core" >&2
        exit 1
    fi
done
mkdir -p "$data"
cp "$src" "$data/Comfortaa Bold.ttf"
cp "$lic" "$data/LICENSE-DejaVu.txt"
echo "font: $data/Comfortaa Bold.ttf (DejaVu Sans Bold), licence: $data/LICENSE-DejaVu.txt"

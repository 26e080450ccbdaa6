#!/bin/sh
# Installs the game's font: Debian's Roboto Condensed Bold, unmodified, under
# the file name the game opens, with its licence beside it.
# Condensed, because the pause menu's second column starts 150 px after the
# first at 24 points and "Volume Down " must end before it (138 px here; DejaVu
# Sans Bold needs 191 px and overprints the key hint).
# Needs the Debian package fonts-roboto-unhinted (apt-get install -y fonts-roboto-unhinted).
# Run from anywhere: tools/make_font.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
src=/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf
copyright=/usr/share/doc/fonts-roboto-unhinted/copyright
apache=/usr/share/common-licenses/Apache-2.0
for f in "$src" "$copyright" "$apache"; do
    if [ ! -f "$f" ]; then
        echo "missing $f: apt-get install -y fonts-roboto-unhinted" >&2
        exit 1
    fi
done
mkdir -p "$data"
cp "$src" "$data/Comfortaa Bold.ttf"
{
    cat "$copyright"
    printf '\n\n==== Apache License 2.0 (full text) ====\n\n'
    cat "$apache"
} >"$data/LICENSE-Roboto.txt"
rm -f "$data/LICENSE-DejaVu.txt"
echo "font: $data/Comfortaa Bold.ttf (Roboto Condensed Bold), licence: $data/LICENSE-Roboto.txt"

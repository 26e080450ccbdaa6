#!/bin/sh
# Regenerates every picture, sound and the font under data/, and the icons.
# Needs: python3 (standard library only), sox with libsox-fmt-all,
# vorbis-tools, fonts-roboto-unhinted. Output is deterministic: a rerun writes
# the same images and the same decoded sounds.
# Usage: tools/make_data.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/make_images.py" "$here/../data"
if [ -x "$here/make_sounds.sh" ]; then
    "$here/make_sounds.sh"
fi
"$here/make_font.sh"
python3 "$here/make_icons.py"

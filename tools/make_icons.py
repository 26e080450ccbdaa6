#!/usr/bin/env python3
"""Draws the desktop icons from the hero's red ball (Python 3 standard library only).

Run from anywhere:   python3 tools/make_icons.py [output-dir]
Default output dir:  dist/icons/ beside this tools/ directory; writes
hicolor/<N>x<N>/apps/quibbleton.png for N = 32, 48, 64, 128 and 256.

The ball is the very shader that draws data/redball.png (make_images.py),
sampled at N / 32 times its scale, so every size is drawn, not resized: the
rim and the glint stay crisp. The 32 px icon is the sprite itself.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_images  # noqa: E402

SIZES = (32, 48, 64, 128, 256)


def ball(size):
    scale = 32.0 / size
    return make_images.render(size, size, lambda x, y: make_images.redball_shader(x * scale, y * scale))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "dist", "icons")
    for size in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "quibbleton.png")
        make_images.write_png(path, size, size, ball(size), True)
        print("wrote", path)


if __name__ == "__main__":
    main()

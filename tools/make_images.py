#!/usr/bin/env python3
"""Draws every image the game reads from data/ (Python 3 standard library only).

Run from anywhere:   python3 tools/make_images.py [output-dir]
Default output dir:  data/ beside this tools/ directory.

Each sprite is a function from a point (x, y) in pixels to a straight-alpha
RGBA colour; it is sampled on a 6 x 6 grid inside every pixel and averaged
with premultiplied alpha, which gives anti-aliased edges without any image
library. Noise comes from an integer hash, so every run writes the same bytes.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# PNG output


def write_png(path, width, height, pixels, alpha):
    """pixels: list of rows, each a list of (r, g, b, a) floats in 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw.append(to_byte(r))
            raw.append(to_byte(g))
            raw.append(to_byte(b))
            if alpha:
                raw.append(to_byte(a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def to_byte(v):
    return max(0, min(255, int(round(v * 255.0))))


# ---------------------------------------------------------------------------
# Small maths helpers


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smoothstep(e0, e1, v):
    t = clamp((v - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def rgb(r, g, b):
    return (r / 255.0, g / 255.0, b / 255.0)


def hash01(*ints):
    """Deterministic integer hash to 0..1 (independent of Python's hash seed)."""
    h = 0x811C9DC5
    for v in ints:
        h ^= v & 0xFFFFFFFF
        h = (h * 0x01000193) & 0xFFFFFFFF
        h ^= h >> 15
        h = (h * 0x2C1B3C6D) & 0xFFFFFFFF
        h ^= h >> 12
    return h / 4294967295.0


def over(dst, colour, alpha):
    """Composite a straight-alpha colour with opacity alpha over dst (r,g,b,a)."""
    if alpha <= 0.0:
        return dst
    dr, dg, db, da = dst
    out_a = alpha + da * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    k = da * (1.0 - alpha)
    return (
        (colour[0] * alpha + dr * k) / out_a,
        (colour[1] * alpha + dg * k) / out_a,
        (colour[2] * alpha + db * k) / out_a,
        out_a,
    )


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    wx, wy = px - ax, py - ay
    t = clamp((wx * vx + wy * vy) / (vx * vx + vy * vy))
    dx, dy = wx - vx * t, wy - vy * t
    return math.hypot(dx, dy)


def polyline_dist(px, py, pts):
    return min(seg_dist(px, py, *pts[i], *pts[i + 1]) for i in range(len(pts) - 1))


def ellipse_sd(px, py, cx, cy, rx, ry):
    """Approximate signed distance to an ellipse (negative inside)."""
    nx, ny = (px - cx) / rx, (py - cy) / ry
    return (math.hypot(nx, ny) - 1.0) * min(rx, ry)


def smin(a, b, k):
    h = clamp(0.5 + 0.5 * (b - a) / k)
    return b + (a - b) * h - k * h * (1.0 - h)


def inside_polygon(px, py, pts):
    inside = False
    n = len(pts)
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def arc_dist(px, py, cx, cy, r, a0, a1):
    """Distance to a circular arc from angle a0 to a1 (radians, y down)."""
    ang = math.atan2(py - cy, px - cx)
    a = ang
    while a < a0:
        a += 2 * math.pi
    if a <= a1:
        return abs(math.hypot(px - cx, py - cy) - r)
    e0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
    e1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
    return min(math.hypot(px - e0[0], py - e0[1]), math.hypot(px - e1[0], py - e1[1]))


# ---------------------------------------------------------------------------
# Rasteriser


def render(width, height, shader, ss=6):
    rows = []
    inv = 1.0 / (ss * ss)
    offs = [(i + 0.5) / ss for i in range(ss)]
    for y in range(height):
        row = []
        for x in range(width):
            pr = pg = pb = pa = 0.0
            for oy in offs:
                for ox in offs:
                    r, g, b, a = shader(x + ox, y + oy)
                    pr += r * a
                    pg += g * a
                    pb += b * a
                    pa += a
            if pa > 0.0:
                row.append((pr / pa, pg / pa, pb / pa, pa * inv))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        rows.append(row)
    return rows


CLEAR = (0.0, 0.0, 0.0, 0.0)

# ---------------------------------------------------------------------------
# wall.png: 16 x 8 slate bricks in running bond. The period of the pattern is
# exactly 32 in both directions, so neighbouring tiles join without a seam.

BRICK_W, BRICK_H = 16, 8


def wall_pixels():
    mortar = rgb(34, 36, 46)
    base = rgb(104, 112, 134)
    rows = []
    for y in range(32):
        row = []
        brow = y // BRICK_H
        shift = 0 if brow % 2 == 0 else BRICK_W // 2
        for x in range(32):
            lx = (x + shift) % 32  # position in the shifted row, wraps at 32
            bcol = lx // BRICK_W
            bx = lx % BRICK_W
            by = y % BRICK_H
            if by == 0 or bx == 0:
                n = (hash01(x, y, 7) - 0.5) * 0.04
                c = tuple(clamp(v + n) for v in mortar)
                row.append(c + (1.0,))
                continue
            # per-brick tint; the brick id wraps with the tile so it repeats.
            bid = (brow * 2 + bcol) % 8
            tone = (hash01(bid, 11) - 0.5) * 0.16
            warm = (hash01(bid, 23) - 0.5) * 0.06
            c = (base[0] + tone + warm, base[1] + tone, base[2] + tone - warm)
            # bevel: lit from the top left
            if by == 1:
                c = tuple(v + 0.12 for v in c)
            elif by == BRICK_H - 1:
                c = tuple(v - 0.12 for v in c)
            if bx == 1:
                c = tuple(v + 0.07 for v in c)
            elif bx == BRICK_W - 1:
                c = tuple(v - 0.09 for v in c)
            # grain and a few pits
            n = (hash01(x, y, 3) - 0.5) * 0.07
            if hash01(x, y, 5) > 0.93:
                n -= 0.08
            c = tuple(clamp(v + n) for v in c)
            row.append(c + (1.0,))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------
# redball.png: the hero


def redball_shader(x, y):
    cx, cy, r = 16.0, 16.0, 15.2
    dx, dy = x - cx, y - cy
    d = math.hypot(dx, dy)
    if d > r:
        return CLEAR
    # sphere normal, light from the upper left and slightly in front
    nx, ny = dx / r, dy / r
    nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
    lx, ly, lz = -0.45, -0.55, 0.70
    ll = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / ll, ly / ll, lz / ll
    diff = max(0.0, nx * lx + ny * ly + nz * lz)
    dark = rgb(90, 0, 8)
    mid = rgb(215, 28, 30)
    light = rgb(255, 110, 90)
    if diff < 0.6:
        c = mix(dark, mid, diff / 0.6)
    else:
        c = mix(mid, light, (diff - 0.6) / 0.4)
    # reflected light from below keeps the shadow side round
    bounce = smoothstep(0.3, 1.0, ny) * smoothstep(0.75, 0.95, d / r) * 0.25
    c = mix(c, rgb(255, 70, 60), bounce)
    # specular highlight
    hx, hy, hz = lx, ly, lz + 1.0
    hl = math.sqrt(hx * hx + hy * hy + hz * hz)
    glint = max(0.0, (nx * hx + ny * hy + nz * hz) / hl) ** 40
    c = mix(c, (1.0, 1.0, 1.0), clamp(glint * 1.1))
    # thin dark rim so the ball reads on any background
    rim = smoothstep(r - 1.3, r - 0.3, d)
    c = mix(c, rgb(60, 0, 6), rim * 0.8)
    return tuple(clamp(v) for v in c) + (1.0,)


# ---------------------------------------------------------------------------
# Enemies: one slime body, three moods.


def blob_sd(x, y):
    head = math.hypot(x - 16.0, y - 14.5) - 12.5
    base = ellipse_sd(x, y, 16.0, 23.5, 14.6, 6.8)
    return smin(head, base, 4.0)


def body_shade(x, y, sd, dark, mid, light):
    """Soft dome shading for the slime body."""
    # pseudo height from the distance to the edge
    h = clamp(-sd / 9.0)
    ny = (y - 16.0) / 15.0
    nx = (x - 16.0) / 15.0
    lit = clamp(0.55 + 0.55 * h - 0.35 * ny - 0.25 * nx)
    if lit < 0.6:
        c = mix(dark, mid, lit / 0.6)
    else:
        c = mix(mid, light, (lit - 0.6) / 0.4)
    return c


def eye(x, y, cx, cy, rx, ry, px, py, pr, c, white=rgb(250, 252, 245), pupil=rgb(20, 22, 30)):
    if ellipse_sd(x, y, cx, cy, rx, ry) < 0.0:
        c = white
        if math.hypot(x - px, y - py) < pr:
            c = pupil
            if math.hypot(x - (px - pr * 0.35), y - (py - pr * 0.4)) < pr * 0.35:
                c = (1.0, 1.0, 1.0)
    return c


def blob_common(x, y, dark, mid, light, outline):
    sd = blob_sd(x, y)
    if sd > 0.0:
        return None, sd
    c = body_shade(x, y, sd, dark, mid, light)
    # glossy spot on the upper left of the head
    g = ellipse_sd(x, y, 9.5, 7.0, 3.2, 2.0)
    if g < 0.0:
        c = mix(c, (1.0, 1.0, 1.0), 0.55)
    # outline
    if sd > -1.2:
        c = mix(c, outline, 0.85)
    return c, sd


def enemy_happy(x, y):
    c, sd = blob_common(x, y, rgb(8, 90, 70), rgb(30, 185, 130), rgb(150, 250, 190), rgb(5, 50, 40))
    if c is None:
        return CLEAR
    c = eye(x, y, 11.0, 14.0, 3.3, 3.8, 11.8, 14.6, 1.9, c)
    c = eye(x, y, 21.0, 14.0, 3.3, 3.8, 21.8, 14.6, 1.9, c)
    # wide smile
    if arc_dist(x, y, 16.0, 18.0, 6.0, math.radians(25), math.radians(155)) < 1.05:
        c = rgb(10, 45, 35)
    # rosy cheeks
    for cx in (7.0, 25.0):
        if ellipse_sd(x, y, cx, 20.0, 2.2, 1.3) < 0.0:
            c = mix(c, rgb(255, 120, 150), 0.7)
    return c + (1.0,)


def enemy_tagged(x, y):
    c, sd = blob_common(x, y, rgb(150, 55, 0), rgb(245, 150, 20), rgb(255, 235, 120), rgb(90, 30, 0))
    if c is None:
        # sweat drop that pokes out beside the head
        return sweat(x, y)
    # big frightened eyes with small pupils glancing up
    c = eye(x, y, 11.0, 14.5, 3.6, 4.2, 11.5, 13.4, 1.3, c)
    c = eye(x, y, 21.0, 14.5, 3.6, 4.2, 20.5, 13.4, 1.3, c)
    # eyebrows raised in the middle
    brow = rgb(70, 25, 0)
    if seg_dist(x, y, 7.0, 9.4, 13.2, 7.0) < 0.95 or seg_dist(x, y, 25.0, 9.4, 18.8, 7.0) < 0.95:
        c = brow
    # wobbly worried mouth
    pts = [(10.5, 23.5), (12.5, 22.0), (14.5, 23.5), (16.5, 22.0), (18.5, 23.5), (20.5, 22.0), (21.8, 23.2)]
    if polyline_dist(x, y, pts) < 0.9:
        c = brow
    s = sweat(x, y)
    if s[3] > 0.0:
        c = s[:3]
    return c + (1.0,)


def sweat(x, y):
    # a drop: circle with a point on top, on the upper right of the head
    cx, cy, r = 26.3, 8.2, 2.1
    d = math.hypot(x - cx, y - cy)
    tip = inside_polygon(x, y, [(cx - r * 0.95, cy - 0.4), (cx + 0.3, cy - 5.0), (cx + r * 0.95, cy - 0.4)])
    if d < r or tip:
        c = rgb(150, 220, 255)
        if d < r and math.hypot(x - (cx - 0.7), y - (cy - 0.2)) < 0.8:
            c = (1.0, 1.0, 1.0)
        edge = d > r - 0.6 and not tip
        if edge:
            c = rgb(40, 110, 200)
        return c + (1.0,)
    return CLEAR


CRACKS = [
    [(3.0, 21.0), (7.0, 19.5), (8.5, 22.5), (11.5, 21.5)],
    [(29.0, 20.0), (25.5, 18.5), (24.5, 21.5), (21.5, 21.0)],
    [(16.5, 2.2), (15.0, 5.0), (17.5, 7.0), (16.0, 9.0)],
    [(6.0, 7.0), (8.0, 9.0)],
    [(26.5, 7.5), (24.0, 9.5)],
    [(10.0, 29.8), (11.5, 27.5), (10.5, 26.0)],
    [(22.0, 29.8), (21.0, 27.5), (22.5, 26.0)],
]


def enemy_exploding(x, y):
    sd = blob_sd(x, y)
    if sd > 0.0:
        # heat haze just outside the body
        g = math.exp(-sd / 0.9) * 0.75
        if g < 0.02:
            return CLEAR
        return rgb(255, 120, 30) + (g,)
    # white-hot core fading to red at the skin
    h = clamp(-sd / 10.0)
    if h > 0.45:
        c = mix(rgb(255, 210, 90), rgb(255, 252, 235), (h - 0.45) / 0.55)
    else:
        c = mix(rgb(225, 40, 20), rgb(255, 210, 90), h / 0.45)
    # glowing cracks with dark edges
    cd = min(polyline_dist(x, y, p) for p in CRACKS)
    if cd < 1.2:
        c = rgb(120, 10, 5)
    if cd < 0.45:
        c = rgb(255, 255, 200)
    if sd > -1.2:
        c = mix(c, rgb(130, 10, 0), 0.8)
    # eyes squeezed shut: > <
    dark = rgb(90, 5, 0)
    if polyline_dist(x, y, [(7.5, 10.5), (12.5, 13.0), (7.5, 15.5)]) < 1.0:
        c = dark
    if polyline_dist(x, y, [(24.5, 10.5), (19.5, 13.0), (24.5, 15.5)]) < 1.0:
        c = dark
    # screaming mouth
    m = ellipse_sd(x, y, 16.0, 21.5, 4.6, 5.4)
    if m < 0.0:
        c = rgb(70, 0, 0)
        if ellipse_sd(x, y, 16.0, 24.6, 2.6, 1.6) < 0.0:
            c = rgb(255, 90, 70)  # tongue
        if m > -0.9:
            c = dark
    return c + (1.0,)


# ---------------------------------------------------------------------------
# energy_fragment.png: a cyan crystal with a sparkle

GEM = [(5.0, 2.0), (11.0, 2.0), (14.2, 6.0), (8.0, 14.6), (1.8, 6.0)]


def energy_fragment(x, y):
    c = CLEAR
    inside = inside_polygon(x, y, GEM)
    edge = min(seg_dist(x, y, *GEM[i], *GEM[(i + 1) % len(GEM)]) for i in range(len(GEM)))
    if not inside:
        # cool glow around the stone
        g = math.exp(-edge / 0.8) * 0.6
        c = rgb(120, 240, 255) + (g,)
    else:
        # facets: crown (above y=6) split into three, pavilion into two
        if y < 6.0:
            if x < 5.0 + (y - 2.0) * -0.8 + 0.0 and x < 6.0:
                col = rgb(150, 250, 255)
            elif x > 11.0 - (y - 2.0) * -0.8 and x > 10.0:
                col = rgb(30, 170, 220)
            else:
                col = rgb(200, 255, 255)
            # facet lines from the table corners to the girdle
            if seg_dist(x, y, 5.0, 2.0, 6.5, 6.0) < 0.35 or seg_dist(x, y, 11.0, 2.0, 9.5, 6.0) < 0.35:
                col = rgb(90, 220, 245)
        else:
            if x < 8.0 - (y - 6.0) * 0.1:
                col = rgb(60, 215, 245)
            else:
                col = rgb(15, 120, 195)
            if seg_dist(x, y, 6.5, 6.0, 8.0, 14.6) < 0.35 or seg_dist(x, y, 9.5, 6.0, 8.0, 14.6) < 0.35:
                col = rgb(110, 235, 255)
        if seg_dist(x, y, 1.8, 6.0, 14.2, 6.0) < 0.4:
            col = rgb(230, 255, 255)  # girdle catches the light
        if edge < 0.7:
            col = rgb(0, 80, 130)
        c = col + (1.0,)
    # four-point sparkle on the upper left of the crown
    sx, sy = 4.6, 3.4
    dx, dy = abs(x - sx), abs(y - sy)
    star = max(math.exp(-dy / 0.35) * math.exp(-dx / 1.3), math.exp(-dx / 0.35) * math.exp(-dy / 1.3))
    star = clamp(star * 1.4)
    if star > 0.02:
        c = over(c, (1.0, 1.0, 1.0), star)
    return c


# ---------------------------------------------------------------------------
# Particles: a hot spark that shrinks and fades over four frames. They must
# read as danger and never as the hero: not its crimson and not the slimes'
# colours, but electric colours with a white-hot core and a star of rays. The "red" spark is a hot magenta-pink, the "green"
# one an acid green.

PARTICLE_FRAMES = [
    # (glow radius, ray length, opacity, size of the white core)
    (3.6, 10.0, 1.00, 1.20),
    (3.1, 8.5, 0.92, 1.00),
    (2.4, 6.5, 0.78, 0.80),
    (1.9, 4.5, 0.58, 0.60),
]

SPARK_RED = rgb(255, 40, 150)
SPARK_GREEN = rgb(120, 255, 40)


def particle_shader(colour, frame):
    glow_r, ray, peak, core_size = PARTICLE_FRAMES[frame]
    deep = tuple(v * 0.55 for v in colour)

    def shader(x, y):
        dx, dy = x - 8.0, y - 8.0
        d2 = dx * dx + dy * dy
        glow = clamp(1.6 * math.exp(-d2 / (glow_r * glow_r)))
        # a four-point star: thin bright rays along the axes, fainter ones on
        # the diagonals
        rays = 1.8 * max(math.exp(-abs(dy) / 0.7) * math.exp(-abs(dx) / (ray * 0.55)),
                         math.exp(-abs(dx) / 0.7) * math.exp(-abs(dy) / (ray * 0.55)))
        u, v = (dx + dy) * 0.7071, (dx - dy) * 0.7071
        rays = max(rays, 0.8 * max(math.exp(-abs(v) / 0.55) * math.exp(-abs(u) / (ray * 0.32)),
                                   math.exp(-abs(u) / 0.55) * math.exp(-abs(v) / (ray * 0.32))))
        i = max(glow, rays)
        a = clamp(1.4 * i) * peak
        if a < 0.004:
            return CLEAR
        # white-hot middle, the spark's colour around it, deeper where faint
        core = clamp(1.8 * math.exp(-d2 / (glow_r * glow_r * 0.25 * core_size)))
        c = mix(deep, colour, smoothstep(0.0, 0.45, i))
        c = mix(c, (1.0, 1.0, 1.0), core)
        return c + (a,)

    return shader


# ---------------------------------------------------------------------------
# background.png: a dark night-blue gradient, a faint diamond lattice, a soft
# vignette and a little dither so the gradient shows no bands.


def background_pixels(width=640, height=480):
    top = rgb(16, 20, 40)
    bottom = rgb(28, 18, 44)
    rows = []
    period = 40.0
    for y in range(height):
        t = y / (height - 1)
        base = mix(top, bottom, t)
        row = []
        for x in range(width):
            u = (x + y) / period
            v = (x - y) / period
            fu = abs(u - math.floor(u) - 0.5)
            fv = abs(v - math.floor(v) - 0.5)
            # lines where either coordinate is near a half period
            line = max(smoothstep(0.47, 0.5, fu), smoothstep(0.47, 0.5, fv))
            dx = (x - width / 2) / (width / 2)
            dy = (y - height / 2) / (height / 2)
            vig = 1.0 - 0.35 * smoothstep(0.3, 1.4, math.hypot(dx, dy))
            glow = 0.06 * math.exp(-((dx + 0.3) ** 2 + (dy + 0.4) ** 2) / 0.5)
            c = tuple(v_ * vig + glow * k for v_, k in zip(base, (0.5, 0.6, 1.0)))
            c = tuple(v_ + line * 0.022 for v_ in c)
            n = (hash01(x, y, 99) - 0.5) / 255.0 * 1.5
            row.append(tuple(clamp(v_ + n) for v_ in c) + (1.0,))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    os.makedirs(out, exist_ok=True)

    def save(name, w, h, px, alpha=True):
        write_png(os.path.join(out, name), w, h, px, alpha)
        print("wrote", os.path.join(out, name))

    save("wall.png", 32, 32, wall_pixels(), alpha=False)
    save("redball.png", 32, 32, render(32, 32, redball_shader))
    save("enemy1_happy.png", 32, 32, render(32, 32, enemy_happy))
    save("enemy1_tagged.png", 32, 32, render(32, 32, enemy_tagged))
    save("enemy1_exploding.png", 32, 32, render(32, 32, enemy_exploding))
    save("energy_fragment.png", 16, 16, render(16, 16, energy_fragment, ss=8))
    suffix = ["", "_b", "_c", "_d"]
    for name, colour in (("green", SPARK_GREEN), ("red", SPARK_RED)):
        for frame in range(4):
            save("particle_%s_16%s.png" % (name, suffix[frame]), 16, 16,
                 render(16, 16, particle_shader(colour, frame), ss=8))
    save("background.png", 640, 480, background_pixels(), alpha=False)


if __name__ == "__main__":
    main()

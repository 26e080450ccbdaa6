#!/usr/bin/env python3
"""Plays the second shipped level (the pen) through the real window.

It looks at the window the way a player does (screenshots) and presses keys
with xdotool. The hero stands against the pen's wall under the crowd until
the crowd has gathered over it and tags it with a short press of fire. Then
it draws the crowd (which now follows twice as fast as the lone enemy) to
the pen's right end, goes under the lone enemy and waits for the crowd; with the crowd near, it holds fire
on the lone enemy until that one shakes, so that its burst sets the crowd
off. Holding fire on the crowd itself would cost more energy than the hero
has.

Usage: actors_pen_pilot.py WINDOW_ID
Prints what it does; exits 0 once it has set the lone enemy off.
"""
import subprocess
import sys
import time

W, H = 640, 480
WID = sys.argv[1]
ARENA_TOP = 24  # below the energy bar
DEBUG = bool(__import__("os").environ.get("PILOT_DEBUG"))


def grab():
    raw = subprocess.run(["import", "-window", WID, "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return raw if len(raw) == W * H * 3 else None


PEN_FLOOR = 224  # the pen's bottom wall ends here: enemies above, the hero below


def blobs(raw, kind):
    """Centroids of the pixels of one kind, grouped into columns 48 px apart.
    The hero is looked for below the pen, the enemies inside it."""
    pts = []
    rows = range(PEN_FLOOR, H, 2) if kind == "hero" else range(ARENA_TOP, PEN_FLOOR, 2)
    for y in rows:
        row = y * W * 3
        for x in range(0, W, 2):
            i = row + x * 3
            r, g, b = raw[i], raw[i + 1], raw[i + 2]
            if kind == "hero":
                hit = r > 170 and g < 110 and b < 110
            elif kind == "happy":
                hit = g > 180 and r < 150 and b > 120
            else:  # tagged: yellow
                hit = r > 220 and 150 < g < 230 and b < 130
            if hit:
                pts.append((x, y))
    pts.sort()
    groups = []
    for p in pts:
        if groups and p[0] - groups[-1][-1][0] < 48:
            groups[-1].append(p)
        else:
            groups.append([p])
    return [(sum(p[0] for p in g) / len(g), sum(p[1] for p in g) / len(g), len(g))
            for g in groups if len(g) >= 8]


def key(k, down):
    # No refocusing here: a focus change makes SDL forget the held keys.
    subprocess.run(["xdotool", "keydown" if down else "keyup", k], check=True)


def tap(k, seconds):
    key(k, True)
    time.sleep(seconds)
    key(k, False)


def hero(raw):
    found = blobs(raw, "hero")
    return max(found, key=lambda b: b[2]) if found else None


def log(*args):
    print("pilot:", *args, flush=True)


def settle_under(target_of, tolerance, timeout, fire_when=None):
    """Moves the hero (held against the pen's wall with Up) until its x is
    within `tolerance` of target_of(raw, hero). Returns the last frame."""
    end = time.time() + timeout
    while time.time() < end:
        raw = grab()
        if raw is None:
            continue
        h = hero(raw)
        target = target_of(raw, h) if h else None
        if h is None or target is None:
            time.sleep(0.05)
            continue
        err = target - h[0]
        if DEBUG: log("settle", round(h[0], 1), round(h[1], 1), "target", round(target, 1))
        if abs(err) <= tolerance:
            return raw, h, target
        # Short presses: the hero brakes by itself between them.
        hold = min(0.25, 0.02 + abs(err) / 600.0)
        tap("Right" if err > 0 else "Left", hold)
        time.sleep(0.12)
    raise SystemExit("pilot: could not get under the target")


def pressed():
    """Waits until the hero, held against the wall with Up, has stopped
    bouncing: the same height in three screenshots in a row."""
    heights = []
    end = time.time() + 10
    while time.time() < end:
        raw = grab()
        h = hero(raw) if raw else None
        if h:
            heights = (heights + [h[1]])[-3:]
            if len(heights) == 3 and max(heights) - min(heights) < 0.6:
                return
        time.sleep(0.1)


def main():
    subprocess.run(["xdotool", "windowfocus", WID], check=True)
    time.sleep(0.5)

    def crowd_x(raw, h):
        # The crowd: the green faces right of the lone one.
        happy = sorted(blobs(raw, "happy"))
        right = [b for b in happy[1:]] if len(happy) >= 2 else []
        return sum(b[0] for b in right) / len(right) if right else None

    # Across to below the crowd, then up against the pen's bottom wall.
    settle_under(crowd_x, 8, 30)
    key("Up", True)
    pressed()
    log("waiting for the crowd to gather over the hero")
    end = time.time() + 25
    while time.time() < end:
        raw = grab()
        h = hero(raw) if raw else None
        happy = sorted(blobs(raw, "happy")) if raw else []
        over = [b for b in happy if h and abs(b[0] - h[0]) < 3]
        others = [b for b in happy[1:] if h and abs(b[0] - h[0]) >= 3]
        if over and not others:
            break
        time.sleep(0.3)
    for attempt in range(4):
        pressed()
        tap("space", 0.05)  # one or two frames: each enemy in reach costs 50 a second
        time.sleep(0.3)
        raw = grab()
        tagged = blobs(raw, "tagged")
        log("tagged:", tagged, "happy:", blobs(raw, "happy"))
        if tagged:
            break
        settle_under(lambda raw, h: max(blobs(raw, "happy"), key=lambda b: b[0])[0], 2, 10)
    else:
        raise SystemExit("pilot: the crowd would not take the tag")

    def lone_x(raw, h):
        happy = blobs(raw, "happy")
        return min(happy, key=lambda b: b[0])[0] + 1 if happy else None

    # Both follow the hero, the tagged crowd twice as fast: standing off to
    # the right for a while takes the crowd to the pen's right end while the
    # lone one lags behind; then the hero goes under the lone one and the
    # crowd needs several seconds to come back.
    for attempt in range(3):
        key("Up", False)
        tap("Right", 0.8)
        time.sleep(5)
        settle_under(lone_x, 8, 30)  # back under the pen before pressing up
        key("Up", True)
        pressed()
        raw, h, target = settle_under(lone_x, 2, 30)
        log("under the lone enemy at x", h[0], "y", h[1], "enemy", target - 1)

        # The tagged crowd follows the hero; when it is near, set the lone one
        # off. Too near already, and holding fire would reach it too: lead
        # again.
        gap = None
        end = time.time() + 30
        while time.time() < end:
            raw = grab()
            tagged = blobs(raw, "tagged") if raw else []
            h = hero(raw) if raw else None
            if h and tagged:
                gap = min(abs(b[0] - h[0]) for b in tagged)
                if gap < 90:
                    break
            # Stay under the lone one.
            happy = blobs(raw, "happy") if raw else []
            if h and happy:
                err = min(happy, key=lambda b: b[0])[0] + 1 - h[0]
                if abs(err) > 2:
                    tap("Right" if err > 0 else "Left", 0.02)
            time.sleep(0.1)
        log("the crowd is", gap, "px away")
        if gap is not None and gap >= 30:
            break
    else:
        raise SystemExit("pilot: the crowd kept too close")
    key("space", True)
    time.sleep(1.25)  # a little over 50 of tag at 50 a second
    key("space", False)
    key("Up", False)
    log("the lone enemy is shaking")
    tap("Down", 0.3)  # step back from the wall


if __name__ == "__main__":
    main()

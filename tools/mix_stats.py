#!/usr/bin/env python3
"""Levels of a recorded mix: raw 44100 Hz signed 16-bit little-endian stereo,
as SDL's disk audio driver writes it (SDL_AUDIODRIVER=disk,
SDL_DISKAUDIOFILE=FILE).

Usage: python3 tools/mix_stats.py FILE

Prints the length, the peak in dBFS, the number of clipped samples (at the
ends of the 16-bit range, where the mixer's clamping puts them), the RMS of
the whole file and of its loudest 50 ms, and the times of the first clips.
Python 3 standard library only.
"""

import array
import math
import sys

RATE = 44100
FULL = 32768.0


def db(v):
    return 20.0 * math.log10(v) if v > 0 else float("-inf")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    samples = array.array("h")
    with open(sys.argv[1], "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    n = len(samples)
    if n == 0:
        sys.exit("no samples")
    peak = max(max(samples), -min(samples))
    clipped = [i for i, s in enumerate(samples) if s >= 32767 or s <= -32768]
    total = sum(float(s) * s for s in samples)
    win = RATE // 20 * 2  # 50 ms of stereo samples
    loudest, at = 0.0, 0
    for start in range(0, n - win + 1, win // 2):
        e = sum(float(s) * s for s in samples[start:start + win])
        if e > loudest:
            loudest, at = e, start
    print("length       %.2f s" % (n / 2 / RATE))
    print("peak         %.2f dBFS (%d)" % (db(peak / FULL), peak))
    print("clipped      %d samples" % len(clipped))
    print("rms          %.2f dBFS" % db(math.sqrt(total / n) / FULL))
    print("loudest 50ms %.2f dBFS RMS at %.2f s" % (db(math.sqrt(loudest / win) / FULL), at / 2 / RATE))
    if clipped:
        times = sorted({round(i / 2 / RATE, 1) for i in clipped})
        print("clips at     " + " ".join("%.1f" % t for t in times[:20]) + (" ..." if len(times) > 20 else "") + " s")


if __name__ == "__main__":
    main()

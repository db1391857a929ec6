#!/usr/bin/env python3
"""Draws the revision tab's gear icon (24 x 24, grey on white) into this folder as gear.png."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from png_file import write_png  # noqa: E402

N = 24
TEETH = 8


def inside(x, y):
    dx, dy = x - N / 2, y - N / 2
    r = math.hypot(dx, dy)
    if r < 3.5:
        return False
    angle = (math.atan2(dy, dx) / (2 * math.pi) * TEETH) % 1.0
    outer = 11.0 if 0.25 < angle < 0.75 else 8.0
    return r <= outer


def main():
    pixels = []
    for y in range(N):
        row = []
        for x in range(N):
            row.append((80, 80, 80) if inside(x + 0.5, y + 0.5) else (255, 255, 255))
        pixels.append(row)
    write_png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "gear.png"), N, pixels)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the revision tab's gear icon (24 x 24, grey on white) into this folder as gear.png."""
import math
import os
import struct
import zlib

N = 24
TEETH = 8


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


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
    png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "gear.png"), pixels)


if __name__ == "__main__":
    main()

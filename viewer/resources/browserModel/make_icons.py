#!/usr/bin/env python3
"""Draws the model browsers' 20 x 20 icons (plain shapes) into this folder as PNG files."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_file import write_png  # noqa: E402

N = 20


def canvas():
    return [[(0, 0, 0, 0)] * N for _ in range(N)]


def rect(px, x0, y0, x1, y1, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y][x] = c


def frame(px, x0, y0, x1, y1, c):
    rect(px, x0, y0, x1, y0 + 1, c)
    rect(px, x0, y1 - 1, x1, y1, c)
    rect(px, x0, y0, x0 + 1, y1, c)
    rect(px, x1 - 1, y0, x1, y1, c)


def disc(px, cx, cy, r, c):
    for y in range(N):
        for x in range(N):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                px[y][x] = c


BLUE, ORANGE, GREEN, GRAY = (63, 69, 115, 255), (224, 130, 40, 255), (60, 150, 70, 255), (120, 120, 120, 255)
RED, YELLOW, TEAL, PURPLE = (190, 60, 60, 255), (235, 200, 40, 255), (40, 140, 150, 255), (130, 70, 160, 255)
BROWN, OCHRE = (120, 60, 10, 255), (90, 70, 20, 255)


def refresh_ring(px, c):
    """The ring of the refresh arrow: radii 5 to 7 about the middle, the upper right quarter open."""
    for y in range(N):
        for x in range(N):
            d = ((x + 0.5 - 10) ** 2 + (y + 0.5 - 10) ** 2) ** 0.5
            if 5 <= d <= 7 and not (x > 10 and y < 10):
                px[y][x] = c


def folder(c):
    return [(rect, 2, 4, 9, 6, c), (rect, 2, 6, 18, 16, c), (frame, 2, 6, 18, 16, OCHRE)]


# Each icon as the shapes drawn on an empty canvas in order: (shape, its arguments).
ICONS = {
    "entity": [(rect, 4, 4, 16, 16, ORANGE), (frame, 4, 4, 16, 16, BROWN)],
    "db": [(rect, 4, y0, 16, y0 + 4, BLUE) for y0 in (3, 8, 13)],
    "geom": [(rect, 10 - ((y - 4) // 2 + 1), y, 10 + ((y - 4) // 2 + 1), y + 1, GREEN)
             for y in range(4, 16)],
    "model": [(rect, 3, 3, 17, 17, BLUE), (rect, 6, 6, 14, 14, (150, 160, 220, 255))],
    "modelFold": folder(BLUE),
    "device": [(frame, 2, 3, 18, 14, GRAY), (rect, 3, 4, 17, 13, (200, 210, 230, 255)),
               (rect, 8, 14, 12, 16, GRAY), (rect, 5, 16, 15, 17, GRAY)],
    "view": [(rect, 3, 6, 14, 15, TEAL)]
    + [(rect, 14, y, 17 - abs(y - 10) // 2, y + 1, TEAL) for y in range(6, 15)],
    "material": [(disc, 10, 10, 7, RED), (disc, 8, 8, 2, (250, 200, 200, 255))],
    "materialsFold": folder(RED),
    "light": [(disc, 10, 9, 6, YELLOW), (rect, 8, 15, 12, 18, GRAY)],
    "linetype": [(rect, x0, 9, x0 + 4, 11, BLUE) for x0 in (2, 8, 14)],
    "linetypes": folder(TEAL),
    "txtstyle": [(rect, 4, 3, 16, 6, PURPLE), (rect, 8, 6, 12, 17, PURPLE)],
    "txtstylesFold": folder(PURPLE),
    "image": [(frame, 2, 3, 18, 17, GRAY), (rect, 3, 4, 17, 16, (180, 215, 240, 255))]
    + [(rect, 3 + (15 - y), y, 3 + 2 * (y - 8) + (15 - y), y + 1, GREEN) for y in range(9, 16)],
    "imagesFold": folder(GREEN),
    "block": [(rect, 3, 3, 10, 10, ORANGE), (rect, 10, 10, 17, 17, ORANGE),
              (frame, 3, 3, 17, 17, BROWN)],
    "layer": [(rect, 3, 5, 17, 8, TEAL), (rect, 3, 9, 17, 12, BLUE), (rect, 3, 13, 17, 16, PURPLE)],
    "layers": folder(YELLOW),
    "refresh": [(refresh_ring, BLUE), (rect, 11, 2, 15, 6, BLUE)],
    "apply": [(rect, 4 + i, 10 + i, 6 + i, 12 + i, GREEN) for i in range(5)]
    + [(rect, 8 + i, 13 - i, 10 + i, 15 - i, GREEN) for i in range(9)],
}


def draw(shapes):
    """A canvas with the shapes drawn on it in order."""
    px = canvas()
    for shape, *args in shapes:
        shape(px, *args)
    return px


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, shapes in ICONS.items():
        write_png(os.path.join(here, name + ".png"), N, draw(shapes))

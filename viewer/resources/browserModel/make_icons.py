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


def folder(c):
    px = canvas()
    rect(px, 2, 4, 9, 6, c)
    rect(px, 2, 6, 18, 16, c)
    frame(px, 2, 6, 18, 16, (90, 70, 20, 255))
    return px


BLUE, ORANGE, GREEN, GRAY = (63, 69, 115, 255), (224, 130, 40, 255), (60, 150, 70, 255), (120, 120, 120, 255)
RED, YELLOW, TEAL, PURPLE = (190, 60, 60, 255), (235, 200, 40, 255), (40, 140, 150, 255), (130, 70, 160, 255)


def entity():
    px = canvas()
    rect(px, 4, 4, 16, 16, ORANGE)
    frame(px, 4, 4, 16, 16, (120, 60, 10, 255))
    return px


def db():
    px = canvas()
    for y0 in (3, 8, 13):
        rect(px, 4, y0, 16, y0 + 4, BLUE)
    return px


def geom():
    px = canvas()
    for y in range(4, 16):
        half = (y - 4) // 2 + 1
        rect(px, 10 - half, y, 10 + half, y + 1, GREEN)
    return px


def model():
    px = canvas()
    rect(px, 3, 3, 17, 17, BLUE)
    rect(px, 6, 6, 14, 14, (150, 160, 220, 255))
    return px


def device():
    px = canvas()
    frame(px, 2, 3, 18, 14, GRAY)
    rect(px, 3, 4, 17, 13, (200, 210, 230, 255))
    rect(px, 8, 14, 12, 16, GRAY)
    rect(px, 5, 16, 15, 17, GRAY)
    return px


def view():
    px = canvas()
    rect(px, 3, 6, 14, 15, TEAL)
    for y in range(6, 15):
        w = abs(y - 10) if y != 10 else 0
        rect(px, 14, 6 + w // 2 if False else y, 17 - w // 2, y + 1, TEAL)
    return px


def material():
    px = canvas()
    disc(px, 10, 10, 7, RED)
    disc(px, 8, 8, 2, (250, 200, 200, 255))
    return px


def light():
    px = canvas()
    disc(px, 10, 9, 6, YELLOW)
    rect(px, 8, 15, 12, 18, GRAY)
    return px


def linetype():
    px = canvas()
    for x0 in (2, 8, 14):
        rect(px, x0, 9, x0 + 4, 11, BLUE)
    return px


def txtstyle():
    px = canvas()
    rect(px, 4, 3, 16, 6, PURPLE)
    rect(px, 8, 6, 12, 17, PURPLE)
    return px


def image():
    px = canvas()
    frame(px, 2, 3, 18, 17, GRAY)
    rect(px, 3, 4, 17, 16, (180, 215, 240, 255))
    for y in range(9, 16):
        rect(px, 3 + (15 - y), y, 3 + 2 * (y - 8) + (15 - y), y + 1, GREEN)
    return px


def block():
    px = canvas()
    rect(px, 3, 3, 10, 10, ORANGE)
    rect(px, 10, 10, 17, 17, ORANGE)
    frame(px, 3, 3, 17, 17, (120, 60, 10, 255))
    return px


def layer():
    px = canvas()
    rect(px, 3, 5, 17, 8, TEAL)
    rect(px, 3, 9, 17, 12, BLUE)
    rect(px, 3, 13, 17, 16, PURPLE)
    return px


def refresh():
    px = canvas()
    for y in range(N):
        for x in range(N):
            d = ((x + 0.5 - 10) ** 2 + (y + 0.5 - 10) ** 2) ** 0.5
            if 5 <= d <= 7 and not (x > 10 and y < 10):
                px[y][x] = BLUE
    rect(px, 11, 2, 15, 6, BLUE)
    return px


def apply_():
    px = canvas()
    for i in range(5):
        rect(px, 4 + i, 10 + i, 6 + i, 12 + i, GREEN)
    for i in range(9):
        rect(px, 8 + i, 13 - i, 10 + i, 15 - i, GREEN)
    return px


ICONS = {
    "entity": entity, "db": db, "geom": geom, "model": model,
    "modelFold": lambda: folder(BLUE), "device": device, "view": view, "material": material,
    "materialsFold": lambda: folder(RED), "light": light, "linetype": linetype,
    "linetypes": lambda: folder(TEAL), "txtstyle": txtstyle,
    "txtstylesFold": lambda: folder(PURPLE), "image": image,
    "imagesFold": lambda: folder(GREEN), "block": block, "layer": layer,
    "layers": lambda: folder(YELLOW), "refresh": refresh, "apply": apply_,
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in ICONS.items():
        write_png(os.path.join(here, name + ".png"), N, draw())

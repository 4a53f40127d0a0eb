#!/usr/bin/env python3
"""Draws the instrument's angle unit into bundles/common/: unit_angle.png (128 x 64) and its
"-pad" twin at twice the size, a degree sign in white on a transparent ground.

The other unit and hold labels are text drawn by tools/font_atlas/regenerate.sh. A degree sign
set as text is a fifth of its line, high above the middle, and beside "HOLD" it reads as a stray
dot; so this one is drawn as a shape: a bold ring whose top stands on the capitals' line of the
labels beside it (HOLD's capitals run from row 19 to 43 of 64) and whose height is three
quarters of theirs, as a degree sign beside large figures.

Run from anywhere: python3 tools/make_angle_unit.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_skins import coverage, write_png  # noqa: E402

BUNDLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bundles", "common")

# In pixels of the 128 x 64 picture; the pad's is twice the size.
WIDTH, HEIGHT = 128, 64
CAP_TOP = 19
OUTER_RADIUS = 9.5
STROKE = 4.5


def degree(x, y):
    """Signed distance (pixels, negative inside) of the ring around the middle of the top."""
    centre_x, centre_y = WIDTH / 2, CAP_TOP + OUTER_RADIUS
    middle = OUTER_RADIUS - STROKE / 2
    return abs(math.hypot(x - centre_x, y - centre_y) - middle) - STROKE / 2


def draw(scale):
    rows = []
    for row in range(HEIGHT * scale):
        line = bytearray()
        for column in range(WIDTH * scale):
            x = (column + 0.5) / scale
            y = (row + 0.5) / scale
            alpha = coverage(degree(x, y) * scale)
            line += bytes((255, 255, 255, round(alpha * 255)))
        rows.append(bytes(line))
    return rows


def main():
    for scale, suffix in ((1, ""), (2, "-pad")):
        write_png(os.path.join(BUNDLE, "unit_angle" + suffix + ".png"), WIDTH * scale,
                  HEIGHT * scale, draw(scale))


if __name__ == "__main__":
    main()

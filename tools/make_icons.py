#!/usr/bin/env python3
"""Draws the shell's bar icons into bundles/common/: the three tab bar items
(uitabbar_item_zelvora.png: a compass needle in a ring, for the magnetic field;
uitabbar_item_kantrel.png: an arrow with motion lines, for the acceleration;
uitabbar_item_help.png: an "i" in a ring, for the manual) at 30 points, the settings
button (settings.png: a gear) and the glyph of the bars' refresh button (system_item_refresh.png:
a circular arrow turning clockwise) at 20 points, each at scale 1 and as "@2x". White shapes on a
transparent ground, anti-aliased by their signed distances, as the skins are drawn; the bars
draw them in the colour of their titles.

Run from anywhere: python3 tools/make_icons.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_skins import coverage, segment_distance, triangle_distance, write_png  # noqa: E402

BUNDLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bundles", "common")


def ring(x, y, radius, width):
    return abs(math.hypot(x, y) - radius) - width / 2


def stroke(x, y, ax, ay, bx, by, width):
    return segment_distance(x, y, ax, ay, bx, by) - width / 2


def needle(x, y):
    """A diamond needle from lower left to upper right, inside a ring."""
    north = triangle_distance(x, y, [(-2.5, -2.5), (2.5, 2.5), (8.5, -8.5)])
    south = triangle_distance(x, y, [(-2.5, -2.5), (2.5, 2.5), (-8.5, 8.5)])
    return min(ring(x, y, 13, 2.2), north, south)


def arrow(x, y):
    """An arrow to the right with two motion lines behind it."""
    shaft = stroke(x, y, -4, 0, 6, 0, 3.2)
    head = triangle_distance(x, y, [(4, -7), (4, 7), (13, 0)])
    lines = min(stroke(x, y, -13, -6, -6, -6, 2.2), stroke(x, y, -13, 6, -6, 6, 2.2),
                stroke(x, y, -11, 0, -8, 0, 2.2))
    return min(shaft, head, lines)


def information(x, y):
    """An "i" in a ring."""
    dot = math.hypot(x, y + 6) - 2.0
    bar = stroke(x, y, 0, -1.5, 0, 7, 3.2)
    return min(ring(x, y, 13, 2.2), dot, bar)


def gear(x, y):
    """A ring with eight teeth around a hole."""
    radius = math.hypot(x, y)
    angle = math.atan2(y, x)
    sector = (angle + math.pi / 8) % (math.pi / 4) - math.pi / 8
    tooth = max(abs(radius * math.sin(sector)) - 1.6, radius - 9.5)
    body = radius - 7.2
    return max(min(body, tooth), 3.2 - radius)


def refresh(x, y):
    """A ring open between twelve and two o'clock, its head at twelve pointing along the turn."""
    radius, width = 6.0, 2.2
    gap_start, gap_end = -math.pi / 2, -math.pi / 6
    angle = math.atan2(y, x)
    if gap_start < angle < gap_end:
        ends = [(radius * math.cos(a), radius * math.sin(a)) for a in (gap_start, gap_end)]
        arc = min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    else:
        arc = abs(math.hypot(x, y) - radius) - width / 2
    head = triangle_distance(x, y, [(-0.5, -radius - 3.5), (-0.5, -radius + 3.5), (4, -radius)])
    return min(arc, head)


ICONS = {
    "uitabbar_item_zelvora": (needle, 30),
    "uitabbar_item_kantrel": (arrow, 30),
    "uitabbar_item_help": (information, 30),
    "settings": (gear, 20),
    "system_item_refresh": (refresh, 20),
}


def draw(shape, points, scale):
    size = points * scale
    rows = []
    for row in range(size):
        line = bytearray()
        for column in range(size):
            # The shape is drawn in points around the middle; distances go back to pixels.
            x = (column + 0.5) / scale - points / 2
            y = (row + 0.5) / scale - points / 2
            alpha = coverage(shape(x, y) * scale)
            line += bytes((255, 255, 255, round(alpha * 255)))
        rows.append(bytes(line))
    return size, rows


def main():
    for name, (shape, points) in ICONS.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            size, rows = draw(shape, points, scale)
            write_png(os.path.join(BUNDLE, name + suffix + ".png"), size, size, rows)


if __name__ == "__main__":
    main()

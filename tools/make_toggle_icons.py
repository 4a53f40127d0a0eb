#!/usr/bin/env python3
"""Draws the full-screen toggles into bundles/common/ (or the folder given): toggleFull.png, the
toolbar's "enter full screen" item (four corners pointing out), and toggleNormal.png, the overlay
that leads back (four corners pointing in). Both are 30 points square, white strokes on a faint
dark disc so that they read over the instrument and over the navigation bar, each with an "@2x"
twin drawn from the same shapes at twice the pixels.

Usage: make_toggle_icons.py [OUTPUT_DIRECTORY]

Only the standard library is used (the PNG writer and distance helpers of make_skins.py); the
output is checked in.
"""

import math
import os
import sys

from make_skins import coverage, segment_distance, write_png

POINTS = 30
STROKE = 1.25  # half the stroke width, in points
DISC_ALPHA = 0.35
# One corner as (corner point, arm end, arm end) in points, for the top-left; the other three are
# its mirror images.
CORNERS = {
    "toggleFull": ((6.5, 6.5), (13.0, 6.5), (6.5, 13.0)),
    "toggleNormal": ((10.5, 10.5), (5.0, 10.5), (10.5, 5.0)),
}


def mirrored(corner):
    for flip_x in (False, True):
        for flip_y in (False, True):
            yield [((POINTS - x) if flip_x else x, (POINTS - y) if flip_y else y)
                   for x, y in corner]


def pixel_rgba(shape, x, y, pixel):
    """Straight RGBA of the point (x, y) in points; pixel is a pixel's size in points."""
    centre = POINTS / 2
    disc = coverage((math.hypot(x - centre, y - centre) - (centre - 0.5)) / pixel) * DISC_ALPHA
    stroke = 0.0
    for (cx, cy), (ax, ay), (bx, by) in mirrored(CORNERS[shape]):
        distance = min(segment_distance(x, y, cx, cy, ax, ay),
                       segment_distance(x, y, cx, cy, bx, by)) - STROKE
        stroke = max(stroke, coverage(distance / pixel))
    # White stroke over the black disc.
    alpha = stroke + disc * (1 - stroke)
    white = stroke / alpha if alpha > 0 else 0.0
    return bytes((round(255 * white),) * 3 + (round(255 * alpha),))


def draw(shape, scale, path):
    size = POINTS * scale
    pixel = 1.0 / scale
    rows = [b"".join(pixel_rgba(shape, (column + 0.5) * pixel, (row + 0.5) * pixel, pixel)
                     for column in range(size)) for row in range(size)]
    write_png(path, size, size, rows)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "bundles", "common")
    for shape in CORNERS:
        draw(shape, 1, os.path.join(folder, shape + ".png"))
        draw(shape, 2, os.path.join(folder, shape + "@2x.png"))


if __name__ == "__main__":
    main()

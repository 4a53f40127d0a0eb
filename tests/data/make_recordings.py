#!/usr/bin/env python3
"""Writes the one-minute sensor recordings of the whole-program runs, in the format that
`sensor-monitor --record` writes and the replay source reads (platform/motion/SensorRecording.h).

held-then-turned.rec: the device of tests/tools/instrument_frame/upright.rec (held upright,
tilted a little right) lying still for the first 30 seconds, so that a run that draws its
frames within them sees the same readings whatever the machine's speed; then the same turn
as upright.rec (30 degrees about the vertical over three seconds), then swaying slowly
about that heading and tilting back and forth until the minute is over. Accelerometer and
heading at 50 a second, a location fix every second on a slow walk due east (course 90
degrees): the longitude grows by the walking speed, the latitude stays.

held-then-turned-no-field.rec: the same without the heading lines, as from a device without
a magnetometer.

Run it from anywhere: python3 tests/data/make_recordings.py. With --check it writes nothing and
fails when a committed recording differs from what it would write (a test runs that).
"""

import math
import os
import sys

START = 1000.0
RATE = 50
STILL = 30.0
TURN = 3.0
LENGTH = 60.0
# The walk: due east along the parallel of LATITUDE at WALK_SPEED, from LONGITUDE.
LATITUDE = 47.0
LONGITUDE = 8.5
WALK_SPEED = 1.2  # metres per second
WALK_COURSE = 90.0  # degrees clockwise from north
METRES_PER_DEGREE = 111195.0  # of latitude, on the sphere of the mean Earth radius


def number(value, places=3):
    # Three decimals, written in their shortest form ("0.25", "-40.0").
    return repr(round(value, places) + 0.0)


def pose(elapsed):
    """The field's angle about the vertical (degrees) and the sideways tilt at a time."""
    if elapsed < STILL:
        return 0.0, 0.0
    if elapsed < STILL + TURN:
        return 30.0 * (elapsed - STILL) / TURN, 0.0
    wander = elapsed - STILL - TURN
    return (30.0 + 10.0 * math.sin(2 * math.pi * wander / 20.0),
            0.15 * math.sin(2 * math.pi * wander / 12.0))


def longitude_at(elapsed):
    """Where the walk east has come by a time: a degree of longitude is shorter than one of
    latitude by the cosine of the latitude."""
    metres_per_degree = METRES_PER_DEGREE * math.cos(math.radians(LATITUDE))
    return LONGITUDE + WALK_SPEED * elapsed / metres_per_degree


def lines(with_field):
    yield "# vorlund sensor recording 1"
    yield ("# Held upright and still for 30 s, turned 30 degrees over 3 s, then swaying; "
           "made by tests/data/make_recordings.py.")
    samples = int(LENGTH * RATE)
    for index in range(samples + 1):
        elapsed = index / RATE
        time = START + elapsed
        angle, tilt = pose(elapsed)
        yield "accelerometer %s %s -0.9 -0.3" % (number(time, 2), number(0.25 + tilt))
        if with_field:
            radians = math.radians(angle)
            heading = (360.0 - angle) % 360.0
            yield "heading %s %s %s -40.0 %s %s 5.0" % (
                number(time + 0.01, 2), number(30.0 * math.cos(radians)),
                number(30.0 * math.sin(radians)), number(heading), number(heading))
        if index % RATE == 0:
            yield "location %s %s %s 10.0 410.0 15.0 %s %s" % (
                number(time + 0.005, 3), number(LATITUDE, 6),
                number(longitude_at(elapsed), 7), number(WALK_SPEED), number(WALK_COURSE))


def main():
    check = sys.argv[1:] == ["--check"]
    folder = os.path.dirname(os.path.abspath(__file__))
    stale = []
    for name, with_field in (("held-then-turned.rec", True),
                             ("held-then-turned-no-field.rec", False)):
        text = "".join(line + "\n" for line in lines(with_field))
        path = os.path.join(folder, name)
        if check:
            with open(path) as committed:
                if committed.read() != text:
                    stale.append(name)
        else:
            with open(path, "w") as out:
                out.write(text)
    if stale:
        print("not what tests/data/make_recordings.py writes: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

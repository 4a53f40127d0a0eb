#!/usr/bin/env python3
"""Writes the instrument's skins and draws their pictures into bundles/common/ (or the folder
given): skin_sensor_context.xml, skin_sensor_container.xml, skin_hud_container.xml, skin_sheet.png
and skin_background.png, each picture with its "-pad" twin.

Usage: make_skins.py [OUTPUT_DIRECTORY]

skin_sheet.png (512 x 512) holds the white art that the container skin tints: the z head-up
display's ring, the north display's compass rose, the level bar of the xy display, the faces of
the sub-mode and mode buttons and the highlight shown while a button is held. Each piece has a
fixed square of the sheet (SHEET_PIECES below); skin_sensor_context.xml addresses them by texture
coordinates, so a piece may change its look but not its square. skin_background.png is the
backdrop behind the instrument. Each picture has a "-pad" twin at twice the size for tablets,
drawn from the same shapes, so the texture coordinates hold for both.

Shapes are anti-aliased from their distance to the pixel centre. Only the standard library is
used; the output is checked in. The documents' layout (hot areas, head-up display centre, sizes)
is the table under "Skin documents" below.
"""

import base64
import math
import os
import struct
import sys
import zlib

SHEET_SIZE = 512
# name: (left, top, size) in pixels of the 512-pixel sheet.
SHEET_PIECES = {
    "ring": (0, 0, 256),
    "rose": (256, 0, 256),
    "level": (0, 256, 256),  # the bar fills the middle 32 rows: 112..144 of the square
    "submode": (256, 256, 128),
    "mode": (384, 256, 128),
    "highlight": (256, 384, 64),
}
# Powers of two, so that no GL implementation has to pad the picture; the tablet's is as large
# as a tablet's window, the phone's as a phone's (shown pixel for pixel, centred).
BACKGROUND_SIZES = {1: (1024, 2048), 2: (2048, 2048)}


def write_png(path, width, height, rows):
    """rows: one bytes object of straight RGBA per row, from the top."""
    raw = b"".join(b"\x00" + row for row in rows)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                   chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies at this signed distance (pixels,
    negative inside) from a shape's edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def triangle_distance(px, py, points):
    """Signed distance to a triangle (negative inside)."""
    edges = [segment_distance(px, py, *points[i], *points[(i + 1) % 3]) for i in range(3)]
    signs = []
    for i in range(3):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % 3]
        signs.append((bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0)
    inside = all(signs) or not any(signs)
    return -min(edges) if inside else min(edges)


def rounded_box_distance(px, py, cx, cy, half_width, half_height, radius):
    qx = abs(px - cx) - half_width + radius
    qy = abs(py - cy) - half_height + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


# Each piece is a function of (x, y) in units of its own square (0..1, y downward) and the
# size of a pixel in those units; it answers the alpha (0..1) of white at that point.

def ring(x, y, pixel):
    r = math.hypot(x - 0.5, y - 0.5)
    alpha = coverage((abs(r - 0.46) - 0.012) / pixel)
    angle = math.atan2(y - 0.5, x - 0.5)
    # Twelve ticks inside the ring, the four at the axes longer.
    step = math.pi / 6
    nearest = round(angle / step) * step
    length = 0.08 if round(angle / step) % 3 == 0 else 0.045
    tick_x, tick_y = math.cos(nearest), math.sin(nearest)
    distance = segment_distance(x - 0.5, y - 0.5, tick_x * (0.44 - length), tick_y * (0.44 - length),
                                tick_x * 0.44, tick_y * 0.44) - 0.008
    return max(alpha, coverage(distance / pixel))


def rose(x, y, pixel):
    r = math.hypot(x - 0.5, y - 0.5)
    alpha = coverage((abs(r - 0.45) - 0.007) / pixel) * 0.8
    # North: a solid arrow head at the top; the other three points as outlines.
    north = [(0.5, 0.04), (0.43, 0.22), (0.57, 0.22)]
    alpha = max(alpha, coverage(triangle_distance(x, y, north) / pixel))
    for turn in (1, 2, 3):
        angle = turn * math.pi / 2
        c, s = math.cos(angle), math.sin(angle)
        points = [(0.5 + (px - 0.5) * c - (py - 0.5) * s, 0.5 + (px - 0.5) * s + (py - 0.5) * c)
                  for px, py in north]
        alpha = max(alpha, coverage((abs(triangle_distance(x, y, points)) - 0.006) / pixel) * 0.8)
    # A small centre dot.
    return max(alpha, coverage((r - 0.02) / pixel))


def level(x, y, pixel):
    # A bar across the square's middle with end stops and a centre mark.
    bar = segment_distance(x, y, 0.04, 0.5, 0.96, 0.5) - 0.012
    stops = min(segment_distance(x, y, end, 0.45, end, 0.55) for end in (0.04, 0.96)) - 0.01
    centre = abs(math.hypot(x - 0.5, y - 0.5) - 0.035) - 0.008
    return coverage(min(bar, stops, centre) / pixel)


def button_outline(x, y, pixel):
    return coverage((abs(rounded_box_distance(x, y, 0.5, 0.5, 0.44, 0.44, 0.14)) - 0.02) / pixel)


def submode(x, y, pixel):
    # An open circle with an arrow head: "next".
    r = math.hypot(x - 0.5, y - 0.5)
    angle = math.atan2(y - 0.5, x - 0.5)
    arc = abs(r - 0.2) - 0.03 if not (-1.9 < angle < -1.2) else 1.0
    head = triangle_distance(x, y, [(0.36, 0.24), (0.52, 0.31), (0.39, 0.40)])
    return max(button_outline(x, y, pixel), coverage(min(arc, head) / pixel))


def mode(x, y, pixel):
    # Two opposed arrows: "switch".
    upper = min(segment_distance(x, y, 0.3, 0.4, 0.62, 0.4) - 0.025,
                triangle_distance(x, y, [(0.72, 0.4), (0.6, 0.31), (0.6, 0.49)]))
    lower = min(segment_distance(x, y, 0.38, 0.6, 0.7, 0.6) - 0.025,
                triangle_distance(x, y, [(0.28, 0.6), (0.4, 0.51), (0.4, 0.69)]))
    return max(button_outline(x, y, pixel), coverage(min(upper, lower) / pixel))


def highlight(x, y, pixel):
    # Fills its whole square, so that it covers the button's hot area: a bright edge round a
    # half-transparent middle.
    edge = min(x, y, 1 - x, 1 - y)
    return 1.0 if edge < 0.06 else 0.45


PIECES = {"ring": ring, "rose": rose, "level": level, "submode": submode, "mode": mode,
          "highlight": highlight}


def sheet(scale):
    size = SHEET_SIZE * scale
    alpha = [bytearray(size) for _ in range(size)]
    for name, (left, top, side) in SHEET_PIECES.items():
        draw = PIECES[name]
        left, top, side = left * scale, top * scale, side * scale
        pixel = 1.0 / side
        for row in range(side):
            line = alpha[top + row]
            y = (row + 0.5) * pixel
            for column in range(side):
                value = draw((column + 0.5) * pixel, y, pixel)
                if value > 0:
                    line[left + column] = round(255 * value)
    return size, [bytes(b for value in line for b in (255, 255, 255, value)) for line in alpha]


def background(scale):
    width, height = BACKGROUND_SIZES[scale]
    rows = []
    for row in range(height):
        t = row / (height - 1)
        # A dark blue-grey that lightens a little towards the middle, with faint grid lines.
        glow = 1 - abs(t - 0.45) * 1.2
        base = (18 + 14 * glow, 26 + 18 * glow, 38 + 26 * glow)
        line_row = row % (32 * scale) == 0
        pixel_normal = bytes(round(c) for c in base) + b"\xff"
        pixel_line = bytes(round(c + 10) for c in base) + b"\xff"
        if line_row:
            rows.append(pixel_line * width)
        else:
            cells = (pixel_line + pixel_normal * (32 * scale - 1)) * (width // (32 * scale))
            rows.append(cells)
    return width, height, rows


# ---- Skin documents -------------------------------------------------------------------------

MODEL = "b6d2815c54e35037"  # the GLDrawModel
# The instrument viewport is 320 x 364 (aspect 1.1375): its view spans x 0..1 and y 0..ASPECT
# downward, so one unit is the viewport's width both ways and circles stay round.
ASPECT = 1.1375
# The hot areas of the visualiser's buttons, as (x, y, width, height) fractions of the viewport
# from its top-left corner; the button faces and highlights lie exactly over them.
SUBMODE_AREA = (0.14, 0.77, 0.13, 0.12)
MODE_AREA = (0.72, 0.77, 0.12, 0.12)
HOLD_AREA = (0.30, 0.90, 0.15, 0.12)
# The needle viewport's centre (x 0.5, y 0.4 of the viewport), where the head-up displays turn.
HUD_CENTRE = (0.5, 0.4 * ASPECT)
HUD_SIZE = 0.62  # the needle viewport's side is 0.6 of the height: 0.6825 units
ICON_SIZE = (0.15, 0.075)  # 2:1 like the label pictures
READOUT_CENTRE = (0.495, 0.83 * ASPECT)  # between the two buttons
READOUT_HEIGHT = 0.1
# The head-up strip: 320 x 20 units around its middle; one unit is a point at 163 pixels per
# inch. The application sets the text's x scale from the window's density and width; 13.33 is
# its value at 163 pixels per inch on a 320-point strip, and the height matches it.
HINT_SCALE = 13.33

# Fixed identifiers. The visualiser and the applications find the first group by identifier;
# the rest are the skins' own.
ids = {
    "marker": 0xfa6436eafa39ff8b, "fieldUnit": 0xfa7bd40b9b4c8d92,
    "angleUnit": 0xccea9b7d5c3e7f00, "accelerationUnit": 0xd881d71678031fc0,
    "holdOn": 0xa2e192db25a92f7d, "holdOff": 0xd85de4d605ae577e,
    "background": 0xe0a0579b0acb0dd1, "readout": 0xaac895a872abbcd7,
    "zHud": 0x98b37fb93853a441, "xyHud": 0x9c649b52192f98af, "northHud": 0xd27d1aa1b39b8e2b,
    "unitIcon": 0xc4497a01ce6ab9af, "holdIcon": 0xfe8df22d9ef9fa82,
    "subModeHighlight": 0x84d7a47725da3014, "modeHighlight": 0xb81c2903db844d87,
    "hintGroup": 0xe4a1408a2324bc56, "hintText": 0xa4d911f3c11c306c,
    "readoutFont": 0x887d8a2c677f6eee, "hintFont": 0xea8918c7e8db2fba,
    # the skins' own
    "hudQuad": 0x348552513d7cc7d7, "subModeQuad": 0x7710894e2954598c,
    "modeQuad": 0x77916c1079be1209, "iconQuad": 0xcb20a9559e69b97d,
    "ringCoords": 0x4106c16fd564d288, "roseCoords": 0xdaf97a3de3a96a95,
    "levelCoords": 0x5e179745a97c33a0, "subModeFaceCoords": 0xbc2273895249a759,
    "modeFaceCoords": 0x2eb4c2c85b8f679f, "highlightCoords": 0x88a1e66a6ef62150,
    "wholeCoords": 0x9df1cd0880530e6d, "containerView": 0x15380be12418bbd5,
    "subModeFace": 0x57d6d35d76f3bd91, "modeFace": 0x98f5204596a06feb,
    "hudView": 0x1f7c60371da04eea,
    # the quad a texture layout draws its texture with (the background)
    "layoutQuad": 0x821990c15c6e6ffa, "layoutCoords": 0xd2cc5fd667a80511,
}


def reference(class_name, name):
    return "@%s:%s#%x" % (MODEL, class_name, ids[name])


def float_bytes(numbers):
    """Little-endian 32-bit floats in base64, the Bytes text form."""
    return base64.b64encode(struct.pack("<%df" % len(numbers), *numbers)).decode()


def number(value):
    return "%.7g" % value


def quad(width, height):
    """Four vertices around the origin, drawn as a triangle strip: top-left, top-right,
    bottom-left, bottom-right (y downward)."""
    w, h = width / 2, height / 2
    return [-w, -h, 0, w, -h, 0, -w, h, 0, w, h, 0]


def corners(left, top, right, bottom):
    return [left, top, right, top, left, bottom, right, bottom]


def sheet_coords(piece):
    """The piece's square of the sheet, half a texel in from its edges so that filtering never
    reaches the neighbouring piece."""
    left, top, size = SHEET_PIECES[piece]
    inset = 0.5
    return corners((left + inset) / SHEET_SIZE, (top + inset) / SHEET_SIZE,
                   (left + size - inset) / SHEET_SIZE, (top + size - inset) / SHEET_SIZE)


class Element:
    def __init__(self, class_name, name, **attributes):
        self.class_name = class_name
        self.name = name
        self.attributes = attributes
        self.children = []

    def add(self, *children):
        self.children.extend(children)
        return self

    def text(self, depth=1):
        indent = "  " * depth
        lines = [indent + "<%s _id=\"%x\"" % (self.class_name, ids[self.name])]
        for key, value in self.attributes.items():
            lines.append(indent + "    %s=\"%s\"" % (key, value))
        if not self.children:
            return "\n".join(lines) + "/>\n"
        return ("\n".join(lines) + ">\n" + "".join(child.text(depth + 1) for child in self.children)
                + indent + "</%s>\n" % self.class_name)


def document(comment, *elements):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!-- %s\n     Written by tools/make_skins.py;'
            ' change the script, not this file. -->\n<MetaStore modelId="%s">\n%s</MetaStore>\n'
            % (comment, MODEL, "".join(element.text() for element in elements)))


def area_size(area):
    return area[2], area[3] * ASPECT


def area_centre(area):
    return area[0] + area[2] / 2, (area[1] + area[3] / 2) * ASPECT


def texture(name, url, pixel_format, **attributes):
    return Element("GLTexture", name, url=url, pixelFormat=pixel_format, **attributes)


def data(class_name, name, numbers):
    return Element(class_name, name, littleEndian="true", sampleSize=4, data=float_bytes(numbers))


def context_skin():
    return document(
        "The instrument's textures and the vertex data its container skin draws with; read under"
        " the GLContext.",
        texture("marker", "skin_sheet.png", 1),
        texture("fieldUnit", "unit_field.png", 1),
        texture("angleUnit", "unit_angle.png", 1),
        texture("accelerationUnit", "unit_acceleration.png", 1),
        texture("holdOn", "hold_on.png", 1),
        texture("holdOff", "hold_off.png", 1),
        # Repeated both ways (wrap 1), so that a window wider or taller than the picture shows
        # its grid to the edges: the grid's period divides the picture's sides.
        texture("background", "skin_background.png", 0, wrapS=1, wrapT=1),
        data("GLVertices", "hudQuad", quad(HUD_SIZE, HUD_SIZE)),
        data("GLVertices", "subModeQuad", quad(*area_size(SUBMODE_AREA))),
        data("GLVertices", "modeQuad", quad(*area_size(MODE_AREA))),
        data("GLVertices", "iconQuad", quad(*ICON_SIZE)),
        data("GLTexCoords", "ringCoords", sheet_coords("ring")),
        data("GLTexCoords", "roseCoords", sheet_coords("rose")),
        data("GLTexCoords", "levelCoords", sheet_coords("level")),
        data("GLTexCoords", "subModeFaceCoords", sheet_coords("submode")),
        data("GLTexCoords", "modeFaceCoords", sheet_coords("mode")),
        data("GLTexCoords", "highlightCoords", sheet_coords("highlight")),
        # The labels are 128 x 64 pixels (256 x 128 on tablets).
        data("GLTexCoords", "wholeCoords", corners(0.5 / 128, 0.5 / 64, 1 - 0.5 / 128, 1 - 0.5 / 64)),
        # A texture layout's view spans -0.5..0.5 both ways and scales the coordinates itself, so
        # its quad is the unit square with the whole texture on it.
        data("GLVertices", "layoutQuad", quad(1, 1)),
        data("GLTexCoords", "layoutCoords", corners(0, 0, 1, 1)),
    )


def sprite(name, order, vertices, coords, texture_name, centre, color):
    return Element("GLDrawArrays", name, order=order, color=color,
                   tx=number(centre[0]), ty=number(centre[1]),
                   texture=reference("GLTexture", texture_name),
                   vertices=reference("GLVertices", vertices),
                   texCoords=reference("GLTexCoords", coords),
                   primitiveType=5, count=4)


def container_skin():
    view = Element("GLView", "containerView", left=0, right=1, top=0, bottom=number(ASPECT),
                   zNear=-1, zFar=1)
    view.add(
        # The head-up displays start hidden (colour 0): the visualiser tints the one its mode
        # shows and turns them about z around their own origin.
        sprite("zHud", 1, "hudQuad", "ringCoords", "marker", HUD_CENTRE, 0),
        sprite("xyHud", 2, "hudQuad", "levelCoords", "marker", HUD_CENTRE, 0),
        sprite("northHud", 3, "hudQuad", "roseCoords", "marker", HUD_CENTRE, 0),
        # Button faces at 70 % alpha (counted twice by the renderer: about half strength).
        sprite("subModeFace", 10, "subModeQuad", "subModeFaceCoords", "marker",
               area_centre(SUBMODE_AREA), 0xffffffb3),
        sprite("modeFace", 11, "modeQuad", "modeFaceCoords", "marker", area_centre(MODE_AREA),
               0xffffffb3),
        # Shown (colour -1) while a button is held.
        sprite("subModeHighlight", 20, "subModeQuad", "highlightCoords", "marker",
               area_centre(SUBMODE_AREA), 0),
        sprite("modeHighlight", 21, "modeQuad", "highlightCoords", "marker",
               area_centre(MODE_AREA), 0),
        sprite("unitIcon", 30, "iconQuad", "wholeCoords", "fieldUnit",
               (1 - area_centre(HOLD_AREA)[0], area_centre(HOLD_AREA)[1]), -1),
        sprite("holdIcon", 31, "iconQuad", "wholeCoords", "holdOff", area_centre(HOLD_AREA), -1),
        Element("GLText", "readout", color=-1, tx=number(READOUT_CENTRE[0]),
                ty=number(READOUT_CENTRE[1]), sx=number(READOUT_HEIGHT),
                sy=number(READOUT_HEIGHT), textBuffer=reference("GLTextBuffer", "readoutFont"),
                hAlign=0, vAlign=0),
    )
    return document(
        "The instrument: head-up displays, button faces and highlights, unit and hold icons and"
        " the read-out; read under the visualiser's viewport (320 x 364).", view)


def hud_skin():
    view = Element("GLView", "hudView", left=-160, right=160, top=-10, bottom=10, zNear=-1,
                   zFar=1)
    view.add(Element("GLContainer", "hintGroup", color=0).add(
        Element("GLText", "hintText", color=-1, sx=number(HINT_SCALE), sy=number(HINT_SCALE),
                textBuffer=reference("GLTextBuffer", "hintFont"), hAlign=0, vAlign=0)))
    return document(
        "The head-up strip: the hint group (hidden until a hint shows) and its text; read under"
        " the head-up viewport.", view)


def documents():
    """The three skins by file name."""
    return {"skin_sensor_context.xml": context_skin(),
            "skin_sensor_container.xml": container_skin(),
            "skin_hud_container.xml": hud_skin()}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "bundles", "common")
    os.makedirs(output, exist_ok=True)
    for scale, suffix in ((1, ""), (2, "-pad")):
        size, rows = sheet(scale)
        write_png(os.path.join(output, "skin_sheet%s.png" % suffix), size, size, rows)
        width, height, rows = background(scale)
        write_png(os.path.join(output, "skin_background%s.png" % suffix), width, height, rows)
    for name, text in documents().items():
        with open(os.path.join(output, name), "w", encoding="utf-8") as file:
            file.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws every picture of the forms and writes it into images/.

    python3 tools/make_pictures.py [output directory, images/ by default]

The pictures are drawn from geometry, not painted by hand, so that the border pieces, the
panels and the boxes meet pixel for pixel. Each pixel is the average of SS x SS samples, which
smooths the diagonals and the bends. The brushed metal uses a fixed seed: running the program
again gives the same files byte for byte. Python 3 only, no packages beyond the standard ones.
"""

import math
import os
import random
import struct
import sys
import zlib

SS = 4  # samples per pixel in each direction

RIM = (0xD9, 0xD9, 0xD9)
PANEL = (0x85, 0x85, 0x85)  # also the background colour of the main panel and the boxes
SURROUND = (129, 129, 129)  # the grey that the node's plate and strip stand on
BLACK = (0, 0, 0)

# The border's line, 5 pixels from the rim inwards, for each side of the window. The strips
# repeat these exactly; the corner pieces blend them where two sides meet.
LINE_TOP = ["3b3b3b", "d7d7d7", "5c5c5c", "1d1d1d", "262626"]
LINE_LEFT = ["3b3b3b", "d8d8d8", "6c6c6c", "1d1d1d", "484848"]
LINE_RIGHT = ["e2e2e2", "d9d9d9", "979797", "a1a1a1", "a3a3a3"]
LINE_BOTTOM = ["f2f2f2", "d9d9d9", "a6a6a6", "d4d4d4", "c3c3c3"]


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


class Picture:
    """An RGBA picture with 8-bit channels; alpha is 0 or 255."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0, 0, 0, 255)] * width for _ in range(height)]

    @staticmethod
    def sampled(width, height, colour_at):
        """Averages colour_at(x, y) over SS x SS points of each pixel (continuous coordinates,
        pixel (c, r) covering [c, c+1) x [r, r+1))."""
        pic = Picture(width, height)
        n = SS * SS
        for r in range(height):
            for c in range(width):
                acc = [0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        col = colour_at(c + (sx + 0.5) / SS, r + (sy + 0.5) / SS)
                        acc[0] += col[0]
                        acc[1] += col[1]
                        acc[2] += col[2]
                pic.pixels[r][c] = tuple(int(clamp(round(v / n), 0, 255)) for v in acc) + (255,)
        return pic

    def crop(self, x, y, width, height):
        pic = Picture(width, height)
        pic.pixels = [row[x:x + width] for row in self.pixels[y:y + height]]
        return pic

    def colours(self):
        return sorted(set(p for row in self.pixels for p in row))


# ---------------------------------------------------------------------------------------------
# The main window's border

# The line's outer edge runs 12 pixels in from the window's edge; its inner edge 17 pixels. The
# top corners are cut along x + y = CUT (measured from the nearer side), which leaves the top
# line straight where the 31-pixel corner piece meets the top strip, and the side line straight
# from row 31 on, inside the 10-pixel top piece of each column.
LINE_OUT = 12
LINE_WIDTH = 5
CUT = 40
BEND = LINE_OUT + LINE_WIDTH  # the panel's bottom corners, where the bottom bends are centred


def profile(colours, depth):
    """Colour of the line at a depth counted from its outer edge; rim outside, panel inside."""
    if depth < 0:
        return RIM
    if depth >= LINE_WIDTH:
        return PANEL
    return hex_rgb(colours[int(depth)])


def blended_profile(first, second, depth, t):
    return mix(profile(first, depth), profile(second, depth), clamp(t, 0.0, 1.0))


def border_colour(width, height):
    """The whole bordered window of the given size, as a function of a point."""
    bottom_bend_y = height - BEND

    def colour_at(x, y):
        mx = width - x  # distance from the right edge: the right side mirrors the left
        if y > bottom_bend_y and (x < BEND or mx < BEND):
            # A square corner whose line turns through a quarter circle about the panel's corner.
            side = LINE_LEFT if x < BEND else LINE_RIGHT
            dx = BEND - min(x, mx)
            dy = y - bottom_bend_y
            depth = LINE_WIDTH - math.hypot(dx, dy)
            return blended_profile(side, LINE_BOTTOM, depth, math.atan2(dy, dx) / (math.pi / 2))
        candidates = [
            (y - LINE_OUT, lambda d: profile(LINE_TOP, d)),
            (x - LINE_OUT, lambda d: profile(LINE_LEFT, d)),
            (mx - LINE_OUT, lambda d: profile(LINE_RIGHT, d)),
            (height - LINE_OUT - y, lambda d: profile(LINE_BOTTOM, d)),
        ]
        # The cut top corners; the shading passes from the top line's to the side line's along
        # the diagonal, between the points where it leaves the two straight lines.
        reach = CUT - 2 * LINE_OUT
        for near, side in ((x, LINE_LEFT), (mx, LINE_RIGHT)):
            t = (y - near + reach) / (2 * reach)
            candidates.append(((near + y - CUT) / math.sqrt(2),
                               lambda d, s=side, t=t: blended_profile(LINE_TOP, s, d, t)))
        depth, shade = min(candidates, key=lambda item: item[0])
        return shade(depth)

    return colour_at


def border_pictures():
    # Drawn as one window large enough that its bars and columns are plain between the corners,
    # then cut into the pieces that the form places: so they join by construction.
    width, height = 160, 120
    window = Picture.sampled(width, height, border_colour(width, height))
    mid_x, mid_y = width // 2, height // 2
    pictures = {
        "corner_top_left": window.crop(0, 0, 31, 25),
        "corner_top_right": window.crop(width - 31, 0, 31, 25),
        "border_top": window.crop(mid_x, 0, 1, 25),
        "border_left_top": window.crop(0, 25, 25, 10),
        "border_right_top": window.crop(width - 25, 25, 25, 10),
        "border_left": window.crop(0, mid_y, 25, 1),
        "border_right": window.crop(width - 25, mid_y, 25, 1),
        "border_bottom": window.crop(mid_x, height - 25, 1, 25),
        "corner_bottom_left": window.crop(0, height - 25, 17, 25),
        "corner_bottom_right": window.crop(width - 17, height - 25, 17, 25),
    }
    expected = {
        "border_top": [RIM] * 12 + [hex_rgb(c) for c in LINE_TOP] + [PANEL] * 8,
        "border_left": [RIM] * 12 + [hex_rgb(c) for c in LINE_LEFT] + [PANEL] * 8,
        "border_right": [PANEL] * 8 + [hex_rgb(c) for c in reversed(LINE_RIGHT)] + [RIM] * 12,
        "border_bottom": [PANEL] * 8 + [hex_rgb(c) for c in reversed(LINE_BOTTOM)] + [RIM] * 12,
    }
    for name, colours in expected.items():
        pic = pictures[name]
        got = [p[:3] for row in pic.pixels for p in row]
        if got != colours:
            raise SystemExit(f"{name}: the strip does not have the line's colours: {got}")
    return pictures


# ---------------------------------------------------------------------------------------------
# Brushed metal, the core line's bezel and the node's plate and strip


class Brushed:
    """Brushed metal: fine streaks along x, lit from the left, with a faint warm tint."""

    def __init__(self, seed, width, height, bright, dark, top_lift=0.0):
        rng = random.Random(seed)
        self.width = width
        self.height = height
        self.bright = bright
        self.dark = dark
        self.top_lift = top_lift
        self.streaks = []
        for _ in range(height):
            raw = [rng.uniform(-1.0, 1.0) for _ in range(width + 12)]
            row_offset = rng.uniform(-4.0, 4.0)
            smooth = [sum(raw[i:i + 12]) / 12 * 9.0 + row_offset for i in range(width)]
            self.streaks.append(smooth)

    def level(self, x, y):
        c = int(clamp(x, 0, self.width - 1))
        r = int(clamp(y, 0, self.height - 1))
        light = self.bright + (self.dark - self.bright) * (x / self.width)
        light += self.top_lift * (1.0 - y / self.height)
        return light + self.streaks[r][c]

    def colour(self, x, y, scale=1.0, add=0.0):
        v = self.level(x, y) * scale + add
        return (v + 2.0, v, v - 3.0)


def octagon_distance(x, y, left, top, right, bottom, cut):
    """Signed distance (negative inside) to a rectangle [left, right) x [top, bottom) whose
    corners are cut off diagonally by `cut` pixels, and the edge that is nearest: one of
    'top', 'left', 'bottom', 'right' and the four corners."""
    s2 = math.sqrt(2)
    edges = [
        (top - y, "top"),
        (x - right, "right"),
        (y - bottom, "bottom"),
        (left - x, "left"),
        ((cut - ((x - left) + (y - top))) / s2, "top-left"),
        ((cut - ((right - x) + (y - top))) / s2, "top-right"),
        ((cut - ((x - left) + (bottom - y))) / s2, "bottom-left"),
        ((cut - ((right - x) + (bottom - y))) / s2, "bottom-right"),
    ]
    return max(edges)


# How a recessed window's rim is lit: shadow where the light from the top left falls past the
# edge, highlight on the far side.
RECESS_LIGHT = {
    "top": 0.42, "left": 0.50, "top-left": 0.40, "top-right": 0.70,
    "bottom-left": 0.80, "bottom": 1.30, "right": 1.22, "bottom-right": 1.35,
}


def recessed_window(metal, x, y, window, ring=2.5):
    """Black window inside the metal with a bevelled rim; None where the metal shows plain."""
    dist, edge = octagon_distance(x, y, *window)
    if dist < 0:
        return BLACK
    if dist < ring:
        depth = 1.0 - dist / ring  # strongest right at the window's edge
        scale = 1.0 + (RECESS_LIGHT[edge] - 1.0) * (0.4 + 0.6 * depth)
        return metal.colour(x, y, scale)
    return None


def core_panel():
    width, height = 106, 34
    metal = Brushed(104, width, height, bright=214.0, dark=122.0, top_lift=26.0)
    window = (7, 5, 97, 29, 6)  # columns 7 to 96, rows 5 to 28, corners cut over 6 pixels

    def colour_at(x, y):
        inside = recessed_window(metal, x, y, window)
        if inside is not None:
            return inside
        # The bezel's outer edge: raised, bright on the top and the left, dark at the far sides.
        if y < 1.5:
            return metal.colour(x, y, 1.12, 18.0 * (1.5 - y))
        if x < 1.5:
            return metal.colour(x, y, 1.10, 14.0 * (1.5 - x))
        if y > height - 1.5:
            return metal.colour(x, y, 0.62)
        if x > width - 1.5:
            return metal.colour(x, y, 0.66)
        return metal.colour(x, y)

    pic = Picture.sampled(width, height, colour_at)
    require_black(pic, "core_panel", columns=(10, 89), rows=(10, 25))
    return pic


def node_plate():
    width, height = 106, 36
    metal = Brushed(105, width, height, bright=222.0, dark=128.0, top_lift=18.0)
    plate = (1, 1, 105, 34, 4)  # the plate on its surround, corners bevelled over 4 pixels
    window = (7, 7, 97, 31, 5)  # columns 7 to 96, rows 7 to 30

    def colour_at(x, y):
        if 3 <= x < 103 and 34 <= y < 35:
            return (52.0, 52.0, 52.0)  # the plate's lower edge, in its own shadow
        dist, edge = octagon_distance(x, y, *plate)
        if dist >= 0:
            return SURROUND
        inside = recessed_window(metal, x, y, window)
        if inside is not None:
            return inside
        if dist > -1.0:  # the plate's own bevel
            lit = {"top": 1.18, "left": 1.16, "top-left": 1.2, "bottom-left": 0.9,
                   "top-right": 0.95, "right": 0.7, "bottom": 0.62, "bottom-right": 0.6}
            return metal.colour(x, y, lit[edge])
        return metal.colour(x, y)

    pic = Picture.sampled(width, height, colour_at)
    require_black(pic, "node_plate", columns=(17, 86), rows=(10, 29))
    return pic


def node_strip():
    width, height = 106, 14
    metal = Brushed(106, width, height, bright=214.0, dark=124.0)
    bar = (0, -4, 106, 8, 4)  # rows 0 to 7; only the lower corners fall inside the picture

    def colour_at(x, y):
        dist, edge = octagon_distance(x, y, *bar)
        if dist < 0:
            if dist > -1.0 and edge in ("bottom", "bottom-left", "bottom-right", "right"):
                return metal.colour(x, y, 0.62)
            if y < 1.0:
                return metal.colour(x, y, 1.1)
            return metal.colour(x, y)
        # The bar's shadow: dark right under it, fading out towards the bottom and the ends.
        fade = math.exp(-dist / 1.6)
        return mix(SURROUND, (40.0, 40.0, 40.0), 0.75 * fade)

    pic = Picture.sampled(width, height, colour_at)
    for c in range(width):
        pic.pixels[height - 1][c] = SURROUND + (255,)  # the box's grey below closes it off
    return pic


def require_black(pic, name, columns, rows):
    """The label's black background must merge with the window behind it."""
    for r in range(rows[0], rows[1] + 1):
        for c in range(columns[0], columns[1] + 1):
            if pic.pixels[r][c][:3] != BLACK:
                raise SystemExit(f"{name}: pixel {c},{r} of the label's place is not black")


# ---------------------------------------------------------------------------------------------
# The window icon: a small chip with a green mark

def window_icon():
    size = 16
    pic = Picture(size, size)
    clear = (0, 0, 0, 0)
    body_edge = (0x50, 0x50, 0x50, 255)
    body = (0x2a, 0x2a, 0x2a, 255)
    pin = (0xb4, 0xb4, 0xb4, 255)
    green = (0x00, 0xff, 0x00, 255)
    green_dim = (0x00, 0x9c, 0x00, 255)
    for r in range(size):
        for c in range(size):
            if 3 <= r <= 12 and 3 <= c <= 12:
                edge = r in (3, 12) or c in (3, 12)
                pixel = body_edge if edge else body
            elif (r in (1, 2, 13, 14) and c in (5, 7, 9, 11)) or \
                 (c in (1, 2, 13, 14) and r in (5, 7, 9, 11)):
                pixel = pin
            else:
                pixel = clear
            pic.pixels[r][c] = pixel
    # The mark: a rising clock trace across the die.
    trace = [(5, 10), (6, 10), (6, 9), (7, 9), (7, 8), (8, 8), (8, 7), (9, 7), (9, 6), (10, 6),
             (10, 5)]
    for c, r in trace:
        pic.pixels[r][c] = green
    for c, r in ((5, 11), (7, 10), (9, 8)):
        pic.pixels[r][c] = green_dim
    return pic


# ---------------------------------------------------------------------------------------------
# Writers

# Two characters per pixel, from letters, digits, "." and "#": no quote or backslash to escape, no
# "/*", "??" or the like if the data is ever compiled into C.
KEY_CHARS = ".#0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def xpm_text(pic, name):
    colours = pic.colours()
    if len(colours) > len(KEY_CHARS) ** 2:
        raise SystemExit(f"{name}: too many colours for two characters per pixel")
    keys = {}
    for index, colour in enumerate(colours):
        keys[colour] = KEY_CHARS[index // len(KEY_CHARS)] + KEY_CHARS[index % len(KEY_CHARS)]
    lines = ["/* XPM */", f"static const char *const {name}_xpm[] = {{",
             f'"{pic.width} {pic.height} {len(colours)} 2",']
    for colour, key in keys.items():
        value = "None" if colour[3] == 0 else "#%02x%02x%02x" % colour[:3]
        lines.append(f'"{key} c {value}",')
    rows = ['"' + "".join(keys[p] for p in row) + '"' for row in pic.pixels]
    lines.append(",\n".join(rows))
    lines.append("};")
    return "\n".join(lines) + "\n"


def png_bytes(pic):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pic.pixels)
    header = struct.pack(">IIBBBBB", pic.width, pic.height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..",
                                                             "images")
    os.makedirs(out, exist_ok=True)
    pictures = border_pictures()
    pictures["core_panel"] = core_panel()
    pictures["node_plate"] = node_plate()
    pictures["node_strip"] = node_strip()
    icon = window_icon()
    pictures["window_icon"] = icon
    for name, pic in sorted(pictures.items()):
        with open(os.path.join(out, name + ".xpm"), "w", encoding="ascii", newline="\n") as f:
            f.write(xpm_text(pic, name))
    with open(os.path.join(out, "window_icon.png"), "wb") as f:
        f.write(png_bytes(icon))


if __name__ == "__main__":
    main()

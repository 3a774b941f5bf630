#!/usr/bin/env python3
"""Draws Ostrel's own skin images into Default/: the 16 x 16 icon strip of the formula
icons and the three pane buttons (four frames each: disabled, normal, hover, pressed).
Run it again after changing a shape; the PNGs are kept in the repository."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Default")


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = rgba

    def fill(self, x0, y0, x1, y1, rgba):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, rgba)

    def frame(self, x0, y0, x1, y1, rgba):
        for x in range(x0, x1):
            self.put(x, y0, rgba)
            self.put(x, y1 - 1, rgba)
        for y in range(y0, y1):
            self.put(x0, y, rgba)
            self.put(x1 - 1, y, rgba)

    def shape(self, ox, oy, inside, rgba):
        """Fills the pixels of a 16 x 16 cell at (ox, oy) for which inside(x, y) holds,
        x and y measured from the cell centre."""
        for y in range(16):
            for x in range(16):
                if inside(x - 7.5, y - 7.5):
                    self.put(ox + x, oy + y, rgba)

    def save(self, name):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(png)


RED, GREEN, YELLOW, CYAN = (255, 40, 40, 255), (0, 220, 0, 255), (255, 230, 0, 255), (0, 230, 230, 255)
WHITE, MAGENTA, BLUE, ORANGE = (255, 255, 255, 255), (255, 0, 255, 255), (80, 120, 255, 255), (255, 150, 0, 255)


def up_arrow(x, y):
    return (y < 0 and abs(x) <= 7.5 + y) or (y >= 0 and abs(x) <= 2.5)


def down_arrow(x, y):
    return up_arrow(x, -y)


def circle(x, y):
    return x * x + y * y <= 42


def diamond(x, y):
    return abs(x) + abs(y) <= 7


def up_triangle(x, y):
    return y <= 6 and abs(x) <= (y + 7) / 2 + 0.5


def down_triangle(x, y):
    return up_triangle(x, -y)


def cross(x, y):
    return abs(abs(x) - abs(y)) <= 1 and abs(x) <= 6.5


def plus(x, y):
    return (abs(x) <= 1 and abs(y) <= 6.5) or (abs(y) <= 1 and abs(x) <= 6.5)


def ring(x, y):
    return 30 <= x * x + y * y <= 56


def square(x, y):
    return max(abs(x), abs(y)) <= 6 and max(abs(x), abs(y)) >= 4


def flag(x, y):
    return (abs(x + 5) <= 0.5 and abs(y) <= 7) or (-4 <= x <= 6 and -7 <= y <= -1)


def star(x, y):
    return diamond(x, y) or (abs(x) <= 1 and abs(y) <= 7.5) or (abs(y) <= 1 and abs(x) <= 7.5)


ICONS = [
    (up_arrow, RED), (down_arrow, GREEN), (circle, RED), (circle, GREEN), (diamond, YELLOW), (diamond, CYAN),
    (up_triangle, RED), (down_triangle, GREEN), (cross, WHITE), (plus, MAGENTA), (ring, YELLOW), (square, CYAN),
    (flag, RED), (flag, GREEN), (star, YELLOW), (star, ORANGE), (ring, BLUE), (circle, BLUE),
]


def icon_strip():
    canvas = Canvas(16 * len(ICONS), 16)
    for index, (inside, colour) in enumerate(ICONS):
        canvas.shape(16 * index, 0, inside, colour)
    canvas.save("biaoji.png")


# Button frames: disabled, normal, hover, pressed (fill, border, glyph).
FRAMES = [
    ((60, 60, 60, 160), (110, 110, 110, 255), (150, 150, 150, 255)),
    ((40, 0, 0, 200), (128, 0, 0, 255), (230, 230, 230, 255)),
    ((90, 0, 0, 220), (255, 60, 60, 255), (255, 255, 255, 255)),
    ((160, 0, 0, 240), (255, 255, 0, 255), (255, 255, 0, 255)),
]


def button(name, width, glyph):
    canvas = Canvas(4 * width, 16)
    for index, (fill, border, ink) in enumerate(FRAMES):
        left = index * width
        canvas.fill(left + 1, 1, left + width - 1, 15, fill)
        canvas.frame(left, 0, left + width, 16, border)
        if glyph:
            canvas.shape(left + (width - 16) // 2, 0, glyph, ink)
    canvas.save(name)


def small_cross(x, y):
    return abs(abs(x) - abs(y)) <= 0.6 and abs(x) <= 4


def small_plus(x, y):
    return (abs(x) <= 0.6 and abs(y) <= 4.5) or (abs(y) <= 0.6 and abs(x) <= 4.5)


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    icon_strip()
    button("tech_close.png", 16, small_cross)
    button("tech_add.png", 16, small_plus)
    button("tech_tip.png", 60, None)  # the caption "指标说明" is drawn over it

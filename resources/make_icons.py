#!/usr/bin/env python3
"""Draws the program's icon and the two button glyphs as 16-colour .ico files.

The pictures are our own, drawn here from simple shapes on the standard
16-colour palette, so that they can be changed and rebuilt in one place:
    python3 resources/make_icons.py
writes Sorvani.ico (32 x 32), GlyphOk.ico and GlyphClose.ico (16 x 16) beside
this script. The .ico files are committed; the build does not run Python.
"""
import os
import struct

# The standard 16-colour palette, in palette order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
CLEAR = None


def canvas(size):
    return [[CLEAR] * size for _ in range(size)]


def fill(pixels, left, top, right, bottom, colour):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            pixels[y][x] = colour


def frame(pixels, left, top, right, bottom, colour):
    for x in range(left, right + 1):
        pixels[top][x] = pixels[bottom][x] = colour
    for y in range(top, bottom + 1):
        pixels[y][left] = pixels[y][right] = colour


def main_icon():
    """An open box with an arrow going into it: files dropped into an archive."""
    p = canvas(32)
    # The box: a front face with a darker side and a band across it.
    fill(p, 3, 17, 26, 30, YELLOW)
    fill(p, 27, 15, 29, 28, OLIVE)
    for i in range(3):
        p[14 + i][27 + i] = BLACK
    frame(p, 3, 17, 26, 30, BLACK)
    for y in range(15, 29):
        p[y][30] = BLACK
    p[29][29] = p[30][28] = p[30][27] = BLACK
    fill(p, 4, 22, 25, 24, RED)
    # The open top: back rim and flaps.
    fill(p, 6, 14, 29, 14, BLACK)
    for i in range(3):
        p[14 + i][5 - i + 1] = BLACK
        p[15 + i][6 - i] = OLIVE if i < 2 else BLACK
    fill(p, 7, 15, 26, 16, OLIVE)
    # The arrow, pointing down into the box.
    fill(p, 13, 1, 18, 10, BLUE)
    frame(p, 12, 0, 19, 10, NAVY)
    for row in range(8):
        y = 10 + row
        left, right = 8 + row, 23 - row
        if left > right:
            break
        fill(p, left, y, right, y, BLUE)
        p[y][left] = p[y][right] = NAVY
    fill(p, 13, 10, 18, 10, BLUE)
    fill(p, 14, 2, 15, 8, AQUA)
    return p


def ok_glyph():
    """A green tick."""
    p = canvas(16)
    stroke = [(2, 8), (3, 9), (4, 10), (5, 11), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5), (12, 4), (13, 3)]
    for x, y in stroke:
        for dy in (-1, 0, 1):
            p[y + dy][x] = GREEN if dy != 0 else LIME
    for x, y in stroke:
        p[y + 2][x] = GREEN
    return p


def close_glyph():
    """An open door with an arrow leaving through it."""
    p = canvas(16)
    frame(p, 5, 1, 13, 14, BLACK)
    fill(p, 6, 2, 12, 13, SILVER)
    # The door leaf, swung open towards the viewer.
    for y in range(2, 15):
        fill(p, 7, y, 10, y, OLIVE)
        p[y][7] = BLACK
    p[8][9] = YELLOW
    # The arrow.
    fill(p, 1, 7, 5, 8, RED)
    p[6][2] = p[9][2] = RED
    p[5][3] = p[10][3] = RED
    p[6][1] = p[9][1] = CLEAR
    fill(p, 0, 7, 0, 8, RED)
    return p


def write_ico(path, pixels):
    size = len(pixels)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up, as bitmaps are stored
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, colour in enumerate(row):
            index = 0 if colour is CLEAR else colour
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if colour is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + image)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_ico(os.path.join(here, "Sorvani.ico"), main_icon())
    write_ico(os.path.join(here, "GlyphOk.ico"), ok_glyph())
    write_ico(os.path.join(here, "GlyphClose.ico"), close_glyph())

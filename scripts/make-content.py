#!/usr/bin/env python3
"""Draws the nine Content files that the converter copies into MURKEN.WAD.

The pictures are drawn here from simple shapes and a small built-in bitmap
font, so the files can be rebuilt at any time:

    python3 scripts/make-content.py Content
"""
import os
import struct
import sys
import zlib


def png(width, height, palette, rows, transparent=None):
    """An 8-bit palettised PNG; `rows` is a list of lists of palette indices."""
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if transparent is not None:
        out += chunk(b"tRNS", bytes([255] * transparent + [0]))
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


def canvas(width, height, fill=0):
    return [[fill] * width for _ in range(height)]


# A 3x5 font: each glyph is five rows of three bits, most significant bit left.
FONT = {
    " ": "000 000 000 000 000", "!": "010 010 010 000 010", "'": "010 010 000 000 000",
    "(": "001 010 010 010 001", ")": "100 010 010 010 100", "+": "000 010 111 010 000",
    ",": "000 000 000 010 100", "-": "000 000 111 000 000", ".": "000 000 000 000 010",
    "/": "001 001 010 100 100", ":": "000 010 000 010 000", "?": "110 001 010 000 010",
    "0": "111 101 101 101 111", "1": "010 110 010 010 111", "2": "110 001 010 100 111",
    "3": "110 001 010 001 110", "4": "101 101 111 001 001", "5": "111 100 110 001 110",
    "6": "011 100 111 101 111", "7": "111 001 010 010 010", "8": "111 101 111 101 111",
    "9": "111 101 111 001 110", "A": "010 101 111 101 101", "B": "110 101 110 101 110",
    "C": "011 100 100 100 011", "D": "110 101 101 101 110", "E": "111 100 110 100 111",
    "F": "111 100 110 100 100", "G": "011 100 101 101 011", "H": "101 101 111 101 101",
    "I": "111 010 010 010 111", "J": "001 001 001 101 010", "K": "101 101 110 101 101",
    "L": "100 100 100 100 111", "M": "101 111 111 101 101", "N": "110 101 101 101 101",
    "O": "010 101 101 101 010", "P": "110 101 110 100 100", "Q": "010 101 101 110 011",
    "R": "110 101 110 101 101", "S": "011 100 010 001 110", "T": "111 010 010 010 010",
    "U": "101 101 101 101 111", "V": "101 101 101 101 010", "W": "101 101 111 111 101",
    "X": "101 101 010 101 101", "Y": "101 101 010 010 010", "Z": "111 001 010 100 111",
}


def draw_text(image, x, y, text, colour, scale=1):
    for ch in text.upper():
        rows = FONT.get(ch, FONT["?"]).split()
        for gy, bits in enumerate(rows):
            for gx, bit in enumerate(bits):
                if bit == "1":
                    for sy in range(scale):
                        for sx in range(scale):
                            image[y + gy * scale + sy][x + gx * scale + sx] = colour
        x += 4 * scale


def game_palette():
    """16 ramps of 16 shades: greys, then hues from red round to purple."""
    hues = [(255, 255, 255), (255, 64, 48), (255, 128, 32), (255, 200, 40), (224, 255, 64),
            (96, 224, 64), (48, 200, 120), (40, 200, 200), (48, 150, 255), (72, 96, 255),
            (128, 72, 240), (192, 72, 224), (240, 80, 168), (184, 128, 88), (120, 140, 110),
            (150, 150, 190)]
    colours = []
    for r, g, b in hues:
        for shade in range(16):
            k = (shade + 1) / 16
            colours.append((int(r * k), int(g * k), int(b * k)))
    colours[0] = (0, 0, 0)
    return colours


def fan_credits():
    palette = [(0, 0, 0)] + [(16 * i, 8 * i, 24 + 8 * i) for i in range(1, 16)] + [(255, 255, 255)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    image = canvas(160, 100)
    for y in range(100):
        for x in range(160):
            image[y][x] = 1 + (y * 15) // 100
    draw_text(image, 20, 12, "CONVERTED WITH", 16, 2)
    draw_text(image, 20, 34, "MURKEN-CONVERT", 16, 2)
    draw_text(image, 20, 62, "THANKS FOR PLAYING", 16, 1)
    draw_text(image, 20, 74, "MADE BY ITS OWN USERS", 16, 1)
    return png(160, 100, palette, image)


def crosshairs():
    palette = [(0, 0, 0), (255, 255, 255), (255, 64, 64), (64, 255, 64)]
    palette += [(0, 0, 0)] * 4
    image = canvas(16 * 6, 16)
    for n in range(6):
        ox = 16 * n
        colour = 1 + n % 3
        if n in (0, 3):        # plain cross
            for i in range(3, 13):
                if abs(i - 8) > 1:
                    image[8][ox + i] = colour
                    image[i][ox + 8] = colour
        elif n in (1, 4):      # dot in a ring
            for y in range(16):
                for x in range(16):
                    d = (x - 8) ** 2 + (y - 8) ** 2
                    if 20 <= d <= 30 or d <= 1:
                        image[y][ox + x] = colour
        else:                  # four corner ticks
            for i in range(3):
                for cx, cy, sx, sy in ((4, 4, 1, 1), (12, 4, -1, 1), (4, 12, 1, -1), (12, 12, -1, -1)):
                    image[cy][ox + cx + sx * i] = colour
                    image[cy + sy * i][ox + cx] = colour
    return png(16 * 6, 16, palette, image, transparent=0)


def buttons():
    palette = [(0, 0, 0), (255, 255, 255), (60, 90, 230), (40, 170, 70), (200, 200, 200),
               (230, 200, 40), (220, 60, 60), (40, 40, 40)]
    labels = ["A", "B", "Z", "L", "R", "S", "U", "D", "L", "R"]
    fills = [2, 3, 4, 4, 4, 6, 5, 5, 5, 5]
    image = canvas(16 * len(labels), 16)
    for n, (label, fill) in enumerate(zip(labels, fills)):
        ox = 16 * n
        for y in range(16):
            for x in range(16):
                d = (x - 7.5) ** 2 + (y - 7.5) ** 2
                if d <= 56:
                    image[y][ox + x] = 7 if d > 42 else fill
        draw_text(image, ox + 6, 5, label, 1)
    return png(16 * len(labels), 16, palette, image, transparent=0)


def console_font():
    palette = [(0, 0, 0), (255, 255, 255)] + [(0, 0, 0)] * 2
    image = canvas(128, 48)
    for code in range(32, 128):
        ch = chr(code).upper()
        if ch not in FONT:
            continue
        cell = code - 32
        draw_text(image, (cell % 16) * 8 + 2, (cell // 16) * 8 + 1, ch, 1)
    return png(128, 48, palette, image, transparent=0)


def cursor():
    palette = [(0, 0, 0), (255, 255, 255), (16, 16, 16), (0, 0, 0)]
    image = canvas(12, 16)
    for y in range(16):
        width = min(y, 11) if y < 12 else (16 - y) // 2
        for x in range(width + 1):
            edge = x == 0 or x == width or y == 11
            image[y][x] = 2 if edge else 1
    return png(12, 16, palette, image, transparent=0)


MAPINFO = "".join(
    'map MAP{0:02d} "Level {0}"\n{{\n    next = "{1}"\n    sky1 = "{2}"\n    music = "{3}"\n}}\n\n'.format(
        n,
        "MAP{:02d}".format(n + 1) if n < 33 else "ENDGAME",
        "CLOUD" if n < 12 else ("SPACE" if n < 24 else "FIRE"),
        "MUSAMB{:02d}".format((n - 1) % 20 + 1) if n < 33 else "MUSFINAL")
    for n in range(1, 34))

ANIMDEFS = """// Animated textures: each picture is shown for the given number of tics.
texture SLIMEA
    pic SLIMEA tics 8
    pic SLIMEB tics 8
"""

SKYDEFS = """// Sky pictures and how they move.
sky CLOUD { scroll = 1 }
sky SPACE { scroll = 0 }
sky FIRE { animated = true }
sky MOUNTA { parallax = MOUNTB }
"""


def main(directory):
    os.makedirs(directory, exist_ok=True)
    files = {
        "PALPLAY3.ACT": b"".join(bytes(c) for c in game_palette()),
        "FANCRED.PNG": fan_credits(),
        "CRSHAIRS.PNG": crosshairs(),
        "BUTTONS.PNG": buttons(),
        "CONFONT.PNG": console_font(),
        "CURSOR.PNG": cursor(),
        "MAPINFO.TXT": MAPINFO.encode(),
        "ANIMDEFS.TXT": ANIMDEFS.encode(),
        "SKYDEFS.TXT": SKYDEFS.encode(),
    }
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Content")

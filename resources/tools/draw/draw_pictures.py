#!/usr/bin/env python3
"""Draws the pictures of the web folder (bullets, edit icons, paragraph
numbers, banner) with nothing but the standard library.

    python3 resources/tools/draw/draw_pictures.py [images-folder]

The folder defaults to resources/web/images beside this script. The output
is deterministic, so the committed pictures can be redrawn and compared.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- canvas


class Canvas:
    """RGBA picture with straight alpha in floats; shapes are painted with
    4x4 supersampling so that edges get partial coverage."""

    SUB = 4

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.px = [list(background) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b = (c / 255.0 for c in colour[:3])
        sa = coverage * (colour[3] / 255.0 if len(colour) > 3 else 1.0)
        dst = self.px[y * self.width + x]
        da = dst[3]
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        for i, s in enumerate((r, g, b)):
            dst[i] = (s * sa + dst[i] * da * (1 - sa)) / oa
        dst[3] = oa

    def paint(self, inside, colour, box=None):
        """Paints every pixel by the share of its subsamples for which
        inside(x, y) holds; box limits the pixels visited."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1 = min(self.width, int(math.ceil(x1)))
        y1 = min(self.height, int(math.ceil(y1)))
        n = self.SUB
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for j in range(n):
                    for i in range(n):
                        if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                            hits += 1
                self.blend(x, y, colour, hits / (n * n))

    # Shapes, in pixel coordinates (0,0 is the top-left corner of the picture).

    def rect(self, x0, y0, x1, y1, colour):
        self.paint(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour,
                   (x0, y0, x1, y1))

    def disc(self, cx, cy, r, colour):
        self.paint(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour,
                   (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def ring(self, cx, cy, r_out, r_in, colour):
        def inside(x, y):
            d = (x - cx) ** 2 + (y - cy) ** 2
            return r_in * r_in <= d <= r_out * r_out
        self.paint(inside, colour,
                   (cx - r_out - 1, cy - r_out - 1, cx + r_out + 1, cy + r_out + 1))

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.paint(inside, colour, (min(xs), min(ys), max(xs) + 1, max(ys) + 1))

    def line(self, points, width, colour):
        """A polyline of the given stroke width with round joints."""
        half = width / 2.0
        segs = list(zip(points, points[1:]))

        def near(x, y):
            for (ax, ay), (bx, by) in segs:
                dx, dy = bx - ax, by - ay
                t = ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)
                t = max(0.0, min(1.0, t))
                if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half * half:
                    return True
            return False
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.paint(near, colour,
                   (min(xs) - half, min(ys) - half, max(xs) + half + 1, max(ys) + half + 1))

    def text(self, x, y, s, scale, colour, advance=6):
        """Blocky text in the 5x7 font below, each font pixel scale x scale."""
        for ch in s:
            glyph = FONT.get(ch)
            if glyph:
                for row, bits in enumerate(glyph):
                    for col, bit in enumerate(bits):
                        if bit == "#":
                            self.rect(x + col * scale, y + row * scale,
                                      x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += advance * scale

    def flat(self, matte=(255, 255, 255), cutoff=0.3):
        """8-bit pixels: transparent (None) below the cutoff, else the colour
        laid over the matte (GIF knows only fully transparent pixels)."""
        out = []
        for r, g, b, a in self.px:
            if a < cutoff:
                out.append(None)
                continue
            out.append(tuple(int(round((c * a + m / 255.0 * (1 - a)) * 255))
                             for c, m in zip((r, g, b), matte)))
        return out


FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
}

# ---------------------------------------------------------------- writers


def png_bytes(canvas):
    """Truecolour PNG with alpha, filter 0 on every row."""
    raw = bytearray()
    for y in range(canvas.height):
        raw.append(0)
        for r, g, b, a in canvas.px[y * canvas.width:(y + 1) * canvas.width]:
            raw.extend(int(round(v * 255)) for v in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def lzw(indices, min_size):
    """GIF's variable-width LZW, codes packed from the low bit up. The width
    of each code follows the decoder, which makes a table entry one code
    later than the encoder does."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    first = end + 1
    out = bytearray()
    acc = nbits = 0
    state = {"count": 0}  # codes written since the last clear

    def emit(code):
        nonlocal acc, nbits
        k = state["count"] + 1
        width = min(12, max(min_size + 1, (first + max(0, k - 2)).bit_length()))
        state["count"] = k
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        state["count"] = 0
        return {bytes([i]): i for i in range(clear)}, first

    table, free = reset()
    emit(clear)
    state["count"] = 0
    word = b""
    for index in indices:
        grown = word + bytes([index])
        if grown in table:
            word = grown
            continue
        emit(table[word])
        table[grown] = free
        free += 1
        if free >= 4000:  # well before the 4096 limit: start a fresh table
            emit(clear)
            table, free = reset()
        word = bytes([index])
    if word:
        emit(table[word])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_bytes(canvas):
    """GIF89a with one colour of the palette marked transparent."""
    pixels = canvas.flat()
    colours = sorted({p for p in pixels if p is not None})
    transparent = len(colours)
    palette = colours + [(255, 255, 255)]
    bits = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    lookup = {c: i for i, c in enumerate(colours)}
    indices = [transparent if p is None else lookup[p] for p in pixels]
    min_size = max(2, bits)
    data = lzw(indices, min_size)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", canvas.width, canvas.height, 0x80 | (bits - 1), 0, 0)
            + b"".join(bytes(c) for c in palette)
            + b"\x21\xF9\x04\x01\x00\x00" + bytes([transparent]) + b"\x00"
            + b"\x2C" + struct.pack("<HHHHB", 0, 0, canvas.width, canvas.height, 0)
            + bytes([min_size]) + blocks + b"\x00\x3B")

# ---------------------------------------------------------------- pictures


NAVY = (0x00, 0x00, 0x90)
GREY = (0x80, 0x80, 0x80)
DARK_RED = (0x80, 0x00, 0x00)
GREEN = (0x00, 0x80, 0x00)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def toggle_box(sign):
    """Tree toggle: grey box with a minus, or a plus for a closed branch."""
    c = Canvas(11, 11)
    c.rect(1, 1, 10, 10, GREY)
    c.rect(2, 2, 9, 9, WHITE)
    c.rect(3, 5, 8, 6, BLACK)
    if sign == "+":
        c.rect(5, 3, 6, 8, BLACK)
    return c


def check_box(ticked):
    c = Canvas(13, 13)
    c.rect(0, 0, 13, 13, (0x1C, 0x51, 0x80))
    c.rect(1, 1, 12, 12, WHITE)
    if ticked:
        c.line([(3.2, 6.5), (5.5, 9.0), (9.8, 3.6)], 2.0, GREEN)
    return c


def alert():
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, (0xC0, 0x10, 0x10))
    c.rect(7, 3.5, 9, 10, WHITE)
    c.rect(7, 11, 9, 13, WHITE)
    return c


def info():
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, (0x20, 0x50, 0xC0))
    c.ring(8, 8, 7.5, 6.6, (0x10, 0x30, 0x80))
    c.rect(7, 3, 9, 5, WHITE)
    c.rect(7, 6, 9, 12, WHITE)
    c.rect(6, 12, 10, 13, WHITE)
    return c


def attention():
    c = Canvas(16, 16)
    c.polygon([(8, 0.5), (15.5, 15), (0.5, 15)], (0x90, 0x60, 0x00))
    c.polygon([(8, 2.5), (14, 14), (2, 14)], (0xFF, 0xD0, 0x20))
    c.rect(7, 5.5, 9, 10.5, BLACK)
    c.rect(7, 11.5, 9, 13, BLACK)
    return c


def new_item():
    c = Canvas(16, 16)
    c.polygon([(2, 1), (9, 1), (13, 5), (13, 15), (2, 15)], GREY)
    c.polygon([(3, 2), (8.5, 2), (12, 5.5), (12, 14), (3, 14)], WHITE)
    c.polygon([(8.5, 1.5), (8.5, 5.5), (12.5, 5.5)], (0xC0, 0xC0, 0xC0))
    c.disc(11.5, 11.5, 4.3, GREEN)
    c.rect(9, 11, 14, 12, WHITE)
    c.rect(11, 9, 12, 14, WHITE)
    return c


def printer():
    c = Canvas(16, 16)
    c.rect(4, 1, 12, 7, GREY)
    c.rect(5, 2, 11, 7, WHITE)
    c.rect(1, 6, 15, 12, (0x50, 0x50, 0x58))
    c.rect(2, 7, 14, 11, (0xA0, 0xA0, 0xA8))
    c.rect(11, 8, 13, 9, GREEN)
    c.rect(4, 10, 12, 15, GREY)
    c.rect(5, 10, 11, 14, WHITE)
    c.rect(6, 11.5, 10, 12.5, GREY)
    return c


def paragraph(number):
    """A numbered step of the home page: white digit on a navy disc."""
    c = Canvas(24, 24)
    c.disc(12, 12, 11.5, NAVY)
    c.ring(12, 12, 11.5, 10.3, (0x60, 0x70, 0xC0))
    c.text(7, 5, str(number), 2, WHITE)
    return c


def banner():
    """The banner: title and motto on black, the background colour that the
    shipped configuration gives the banner's table."""
    w, h = 480, 72
    c = Canvas(w, h, (0, 0, 0, 1))
    # a stylised wing: three swept feathers
    amber = (0xE8, 0x9A, 0x20)
    for i, shade in enumerate((1.0, 0.8, 0.6)):
        col = tuple(int(v * shade) for v in amber)
        y = 14 + i * 15
        c.polygon([(20 + i * 6, y), (82 - i * 8, y - 6), (92 - i * 8, y + 2), (28 + i * 6, y + 9)], col)
    c.text(112, 10, "KESTRIX", 5, WHITE)
    c.text(114, 52, "JOB SEARCH ACROSS THE WEB", 2, (0xB0, 0xB0, 0xB8))
    c.rect(112, 47, 112 + 7 * 30 - 5, 48, amber)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "web", "images")
    pictures = {
        "bullets/minus.gif": toggle_box("-"),
        "bullets/plus.gif": toggle_box("+"),
        "bullets/check.gif": check_box(True),
        "bullets/checkno.gif": check_box(False),
        "bullets/alert.gif": alert(),
        "edit/infoone16x16.gif": info(),
        "edit/attention.gif": attention(),
        "edit/newitem.gif": new_item(),
        "edit/print1.gif": printer(),
        "logo/kestrix_banner.png": banner(),
    }
    for n in range(1, 7):
        pictures["Paragraphs/%d0.png" % n] = paragraph(n)
    for name, canvas in sorted(pictures.items()):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = gif_bytes(canvas) if name.endswith(".gif") else png_bytes(canvas)
        with open(path, "wb") as f:
            f.write(data)
        print(name)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the Windows stub's own icon, a carton with a green arrow rising out of it,
and writes it as an .ico file: 16, 32 and 48 pixels, each as a PNG image with alpha,
which every Windows since Vista reads at any size (a third of the bytes of bitmaps, in a
stub that every self-extracting file carries). The largest views scale the 48-pixel one:
a 256-pixel image would cost 3.7 KB of the stub for them alone.

The shapes are polygons on a 256-unit square; each size is filled with 4 x 4 samples per
pixel, so that the edges are smooth at every size. Outlines keep at least one pixel.

usage: draw_icon.py OUT.ico"""
import struct
import sys
import zlib

SAMPLES = 4  # per pixel and direction

# Colours as (red, green, blue).
OUTLINE = (74, 46, 20)
TOP = (226, 178, 112)
FRONT = (196, 140, 74)
SIDE = (160, 106, 50)
ARROW = (46, 160, 67)
ARROW_EDGE = (20, 90, 36)

# The carton: the corners of its top face (left, back, right, front) and the bottom ones.
L, B, R, F = (30, 134), (128, 98), (226, 134), (128, 170)
BL, BF, BR = (30, 214), (128, 250), (226, 214)
ARROW_SHAPE = [(128, 6), (186, 68), (152, 68), (152, 146), (104, 146), (104, 68), (70, 68)]


def stroke(points, width, closed=True):
    """The outline of a path as quadrilaterals, each edge lengthened by half the width so
    that the corners are closed."""
    quads = []
    pairs = list(zip(points, points[1:] + points[:1] if closed else points[1:]))
    for (x0, y0), (x1, y1) in pairs:
        dx, dy = x1 - x0, y1 - y0
        n = (dx * dx + dy * dy) ** 0.5
        ux, uy = dx / n * width / 2, dy / n * width / 2
        x0, y0, x1, y1 = x0 - ux, y0 - uy, x1 + ux, y1 + uy
        quads.append([(x0 + uy, y0 - ux), (x1 + uy, y1 - ux), (x1 - uy, y1 + ux), (x0 - uy, y0 + ux)])
    return quads


def layers(size):
    """The shapes from back to front, each (colour, polygons), in pixels of this size."""
    scale = size / 256
    line = max(7 * scale, 1.0) / scale  # in 256-units, at least a pixel wide
    shapes = [
        (FRONT, [[L, F, BF, BL]]),
        (SIDE, [[F, R, BR, BF]]),
        (TOP, [[L, B, R, F]]),
        (OUTLINE, stroke([L, B, R, BR, BF, BL], line) + stroke([L, F, R], line, closed=False) +
         stroke([F, BF], line, closed=False)),
        (ARROW, [ARROW_SHAPE]),
    ]
    if size >= 32:  # at 16 pixels an outline would leave no green
        shapes.append((ARROW_EDGE, stroke(ARROW_SHAPE, line)))
    return [(colour, [[(x * scale, y * scale) for x, y in poly] for poly in polys])
            for colour, polys in shapes]


def coverage(size, polygons):
    """How much of each pixel the polygons cover, 0..SAMPLES*SAMPLES, filled by scan lines
    through the sample rows (even-odd rule per polygon, polygons joined)."""
    grid = size * SAMPLES
    rows = [bytearray(grid) for _ in range(grid)]
    for poly in polygons:
        ys = [y * SAMPLES for _, y in poly]
        first = max(0, int(min(ys) - 0.5))
        last = min(grid - 1, int(max(ys) + 0.5))
        edges = list(zip(poly, poly[1:] + poly[:1]))
        for row in range(first, last + 1):
            sy = (row + 0.5) / SAMPLES
            xs = []
            for (x0, y0), (x1, y1) in edges:
                if (y0 <= sy < y1) or (y1 <= sy < y0):
                    xs.append((x0 + (sy - y0) * (x1 - x0) / (y1 - y0)) * SAMPLES)
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                start = max(0, int(a + 0.5))
                end = min(grid, int(b + 0.5))
                if end > start:
                    rows[row][start:end] = b"\x01" * (end - start)
    cover = [0] * (size * size)
    for py in range(size):
        block = rows[py * SAMPLES:(py + 1) * SAMPLES]
        line = [0] * grid
        for r in block:
            if any(r):
                line = [s + v for s, v in zip(line, r)]
        for px in range(size):
            cover[py * size + px] = sum(line[px * SAMPLES:(px + 1) * SAMPLES])
    return cover


def draw(size):
    """The image as rows of (red, green, blue, alpha), top row first."""
    full = SAMPLES * SAMPLES
    pixels = [(0.0, 0.0, 0.0, 0.0)] * (size * size)  # premultiplied
    for colour, polygons in layers(size):
        cover = coverage(size, polygons)
        for i, c in enumerate(cover):
            if c:
                a = c / full
                r, g, b, alpha = pixels[i]
                pixels[i] = (colour[0] * a + r * (1 - a), colour[1] * a + g * (1 - a),
                             colour[2] * a + b * (1 - a), a + alpha * (1 - a))
    out = []
    for r, g, b, a in pixels:
        if a <= 0:
            out.append((0, 0, 0, 0))
        else:
            out.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
    return [out[y * size:(y + 1) * size] for y in range(size)]


def png_entry(size, image):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in image)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    entries = []
    for size in (16, 32, 48):
        image = draw(size)
        data = png_entry(size, image)
        entries.append((size, data))
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(head) + 16 * len(entries)
    directory, images = b"", b""
    for size, data in entries:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        images += data
    with open(sys.argv[1], "wb") as f:
        f.write(head + directory + images)


if __name__ == "__main__":
    main()

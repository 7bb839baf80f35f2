#!/usr/bin/env python3
"""Writes the popup's drop-shadow pieces as 32-bit RGBA PNG files (no imaging library needed)."""
import math
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


BORDER = 13
CORNER = 23
INNER_ALPHA = 117


def edge_alpha(distance_from_outside):
    # Alpha rises from 1 in the outer row to 117 in the row next to the box, eased like a blur.
    t = distance_from_outside / (BORDER - 1)
    return max(1, round(1 + (INNER_ALPHA - 1) * t * t))


def main(folder):
    write_png(folder + "/osd_shadow_edge.png", 1, BORDER, lambda x, y: (0, 0, 0, edge_alpha(y)))

    # The top-left corner: the box's corner sits at (BORDER, BORDER); the shadow follows the distance
    # to that rounded corner so that it joins the straight edges on both sides.
    def corner(x, y):
        cx = cy = BORDER + 10  # centre of the box's rounded corner (radius 10)
        dx, dy = cx - (x + 0.5), cy - (y + 0.5)
        if x + 0.5 >= cx and y + 0.5 >= cy:
            return (0, 0, 0, INNER_ALPHA)
        if x + 0.5 >= cx:
            d = dy - 10
        elif y + 0.5 >= cy:
            d = dx - 10
        else:
            d = math.hypot(dx, dy) - 10
        outside = BORDER - d  # 0 at the outer edge of the shadow, BORDER at the box
        if outside <= 0:
            return (0, 0, 0, 0)
        return (0, 0, 0, edge_alpha(min(BORDER - 1, outside)))

    write_png(folder + "/osd_shadow_corner.png", CORNER, CORNER, corner)


if __name__ == "__main__":
    main(sys.argv[1])

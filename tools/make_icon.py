#!/usr/bin/env python3
"""Draws the application icon and writes icons/favicon.ico (one 256x256 PNG image).

The artwork is generated rather than hand-edited so that it can be changed in
review: a rounded square with a blue-to-violet gradient carrying a white "Q"
ring with a chat-bubble tail, anti-aliased by 4x4 supersampling.
Usage: make_icon.py OUT.ico [OUT.png]
"""
import math
import struct
import sys
import zlib

SIZE = 256
SS = 4  # supersampling per axis


def rounded_square_coverage(x, y):
    margin, radius = 8.0, 56.0
    lo, hi = margin, SIZE - margin
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return math.hypot(x - cx, y - cy) <= radius and lo <= x <= hi and lo <= y <= hi


def in_q(x, y):
    cx, cy = 128.0, 120.0
    d = math.hypot(x - cx, y - cy)
    if 50.0 <= d <= 72.0:
        return True
    # The tail: a slanted bar from the ring towards the lower right.
    tx, ty = x - 160.0, y - 166.0
    u = (tx + ty) / math.sqrt(2.0)
    v = (tx - ty) / math.sqrt(2.0)
    return -30.0 <= u <= 34.0 and abs(v) <= 11.0


def in_dot(x, y):
    return math.hypot(x - 128.0, y - 120.0) <= 18.0


def pixel(px, py):
    bg = q = 0
    for sy in range(SS):
        for sx in range(SS):
            x = px + (sx + 0.5) / SS
            y = py + (sy + 0.5) / SS
            if rounded_square_coverage(x, y):
                bg += 1
                if in_q(x, y) or in_dot(x, y):
                    q += 1
    total = SS * SS
    if bg == 0:
        return (0, 0, 0, 0)
    t = (px + py) / (2.0 * SIZE)
    base = (int(38 + (124 - 38) * t), int(99 + (58 - 99) * t), int(235 + (237 - 235) * t))
    w = q / bg
    rgb = tuple(int(round(c * (1 - w) + 255 * w)) for c in base)
    return rgb + (int(round(255 * bg / total)),)


def png_bytes(rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico_bytes(png):
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png), 6 + 16)
    return header + entry + png


def main():
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            row.extend(pixel(px, py))
        rows.append(row)
    png = png_bytes(rows)
    with open(sys.argv[1], "wb") as f:
        f.write(ico_bytes(png))
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(png)


if __name__ == "__main__":
    main()

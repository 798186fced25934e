#!/usr/bin/env python3
"""Renders the icon file's 256x256 image as the PNG sizes of a desktop icon
theme: OUT_DIR/hicolor/NxN/apps/NAME.png for each size.

Each smaller size is an area average over premultiplied colour (so the
transparent border does not darken the edges), the way a careful image editor
scales down; the 256 size is the icon's own image, re-encoded.
Usage: ico_to_hicolor.py IN.ico OUT_DIR NAME
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ico_to_rgba import decode_png, fail, png_from_ico  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256)


def scale_down(pixels, size, target):
    """Area-average resampling of a size x size RGBA image to target x target."""
    ratio = size / target
    out = bytearray()
    for ty in range(target):
        y0, y1 = ty * ratio, (ty + 1) * ratio
        for tx in range(target):
            x0, x1 = tx * ratio, (tx + 1) * ratio
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(int(y0), min(size, int(y1 + 0.999999))):
                wy = min(y1, sy + 1) - max(y0, sy)
                row = sy * size * 4
                for sx in range(int(x0), min(size, int(x1 + 0.999999))):
                    w = wy * (min(x1, sx + 1) - max(x0, sx))
                    r, g, b, a = pixels[row + sx * 4:row + sx * 4 + 4]
                    wa = w * a
                    acc[0] += r * wa
                    acc[1] += g * wa
                    acc[2] += b * wa
                    acc[3] += wa
            area = ratio * ratio
            alpha = acc[3] / area
            if acc[3] > 0:
                out += bytes(min(255, int(round(c / acc[3]))) for c in acc[:3])
            else:
                out += b"\0\0\0"
            out.append(min(255, int(round(alpha))))
    return bytes(out)


def png_bytes(size, pixels):
    stride = size * 4
    raw = b"".join(b"\x00" + pixels[y * stride:(y + 1) * stride] for y in range(size))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    with open(argv[1], "rb") as f:
        width, height, pixels = decode_png(png_from_ico(f.read()))
    if (width, height) != (256, 256):
        fail("the icon must be 256x256, got %dx%d" % (width, height))
    for size in SIZES:
        folder = os.path.join(argv[2], "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        scaled = pixels if size == width else scale_down(pixels, width, size)
        with open(os.path.join(folder, argv[3] + ".png"), "wb") as f:
            f.write(png_bytes(size, scaled))


if __name__ == "__main__":
    main(sys.argv)

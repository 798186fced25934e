#!/usr/bin/env python3
"""Decodes the PNG image inside an .ico file into straight RGBA bytes and writes
them as a C++ source defining the default window icon's pixels.

Only what our icon uses is accepted (one 256x256 image, PNG-compressed, 8-bit
RGBA, not interlaced); anything else fails the build with a clear message, so
the window icon and the file icon can never silently diverge.
Usage: ico_to_rgba.py IN.ico OUT.cpp
"""
import struct
import sys
import zlib


def fail(message):
    sys.exit("ico_to_rgba: " + message)


def png_from_ico(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count != 1:
        fail("expected an icon file with exactly one image")
    _w, _h, _colors, _res, _planes, _bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    png = data[offset:offset + size]
    if len(png) != size or not png.startswith(b"\x89PNG\r\n\x1a\n"):
        fail("the icon image is not a PNG stream")
    return png


def decode_png(png):
    pos, idat, header = 8, b"", None
    while pos < len(png):
        length, tag = struct.unpack_from(">I4s", png, pos)
        body = png[pos + 8:pos + 8 + length]
        crc, = struct.unpack_from(">I", png, pos + 8 + length)
        if zlib.crc32(tag + body) & 0xFFFFFFFF != crc:
            fail("bad CRC in chunk %r" % tag)
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
        pos += 12 + length
    if header is None:
        fail("PNG without IHDR")
    width, height, depth, color, _comp, _filt, interlace = header
    if (depth, color, interlace) != (8, 6, 0):
        fail("the icon PNG must be 8-bit RGBA and not interlaced")
    raw = zlib.decompress(idat)
    stride = width * 4
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = a
            elif kind == 2:
                pred = b
            elif kind == 3:
                pred = (a + b) // 2
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            else:
                fail("unknown PNG filter %d" % kind)
            line[i] = (line[i] + pred) & 0xFF
        out += line
        prev = line
    return width, height, bytes(out)


def main():
    with open(sys.argv[1], "rb") as f:
        width, height, pixels = decode_png(png_from_ico(f.read()))
    if (width, height) != (256, 256):
        fail("the icon must be 256x256, got %dx%d" % (width, height))
    lines = ["// Generated from icons/favicon.ico by tools/ico_to_rgba.py. Do not edit.",
             '#include "app/default_icon.h"', "", "namespace qovin {", "",
             "const unsigned char kDefaultIconRgba[%d] = {" % len(pixels)]
    for i in range(0, len(pixels), 24):
        lines.append("  " + ",".join(str(b) for b in pixels[i:i + 24]) + ",")
    lines += ["};", "", "}  // namespace qovin", ""]
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()

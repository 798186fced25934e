#!/usr/bin/env python3
"""Checks that the window icon and the file icon are one picture: decodes the
PNG of qovin.exe's icon resource 1 and compares it byte for byte with the
default window icon's RGBA pixels compiled into the program.

Usage: icon_check.py QOVIN.EXE PIXELS.rgba
PIXELS.rgba is what icon_pixels_dump.exe writes: kDefaultIconRgba from the
same build. The PNG decoder here is independent of tools/ico_to_rgba.py, which
produced the compiled pixels. Exit status 1 when a check fails.
"""
import struct
import sys
import zlib

import pe_reader as pe

WIDTH = HEIGHT = 256


def first_difference(a, b):
    for index, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return index
    return min(len(a), len(b))


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    exe = open(argv[1], "rb").read()
    compiled = open(argv[2], "rb").read()
    failed = 0

    def check(name, condition, detail=""):
        nonlocal failed
        print(("ok   - " if condition else "FAIL - ") + name + ("" if condition or not detail else ": " + detail))
        failed += 0 if condition else 1
        return condition

    icons = [r for r in pe.PeFile(exe).resources() if r.type_id == pe.RT_ICON and r.name == 1]
    if not check("qovin.exe has icon resource 1", len(icons) == 1):
        return 1
    try:
        decoded = pe.decode_png_rgba(icons[0].data)
    except (pe.PeError, zlib.error, struct.error) as error:
        check("icon resource 1 decodes as 8-bit RGBA PNG", False, str(error))
        return 1
    check("decoded icon is 256 x 256 RGBA (262144 bytes)", len(decoded) == WIDTH * HEIGHT * 4, str(len(decoded)))
    check("compiled window icon is 262144 bytes", len(compiled) == WIDTH * HEIGHT * 4, str(len(compiled)))
    if decoded != compiled:
        at = first_difference(decoded, compiled)
        pixel = at // 4
        check("window icon pixels equal the icon resource's PNG, byte for byte", False,
              "%d bytes differ, first at byte %d (pixel x=%d y=%d channel %s)" % (
                  sum(x != y for x, y in zip(decoded, compiled)) + abs(len(decoded) - len(compiled)),
                  at, pixel % WIDTH, pixel // WIDTH, "RGBA"[at % 4]))
    else:
        check("window icon pixels equal the icon resource's PNG, byte for byte", True)
    # The dump comes from the core library; this shows qovin.exe itself links
    # in the same buffer.
    check("qovin.exe carries those pixels", decoded in exe)
    print("icon_check: %d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

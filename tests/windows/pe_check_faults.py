#!/usr/bin/env python3
"""Proves that pe_check notices what it is meant to notice: each case damages
one property of a copy of the built qovin.exe (in memory) and expects the
named check to fail, while the undamaged file passes every check.

Usage: pe_check_faults.py QOVIN.EXE
"""
import struct
import sys

import pe_check
import pe_reader as pe


def header_offsets(data):
    start = struct.unpack_from("<I", data, 0x3C)[0]
    optional = start + 24
    return {"characteristics": start + 22, "subsystem": optional + 68, "dll": optional + 70,
            "stack": optional + 72, "security": optional + 112 + 8 * pe.DIRECTORY_SECURITY}


def resource_tree_span(data):
    image = pe.PeFile(bytes(data))
    rva, size = image.directory(pe.DIRECTORY_RESOURCE)
    for s in image.sections:
        if s.rva <= rva < s.rva + s.virtual_size:
            start = s.raw_offset + rva - s.rva
            return start, start + size
    raise pe.PeError("no resource section")


def put(data, fmt, offset, value):
    struct.pack_into(fmt, data, offset, value)


def replace_once(data, old, new, start=0, end=None):
    at = data.find(old, start, len(data) if end is None else end)
    if at < 0 or len(old) != len(new):
        raise AssertionError("cannot apply the damage: %r not found" % old)
    data[at:at + len(old)] = new


def set_flag(data, fmt, offset, clear=0, add=0):
    value = struct.unpack_from(fmt, data, offset)[0]
    put(data, fmt, offset, (value & ~clear) | add)


def group_record(data):
    at = data.find(bytes.fromhex("0000010001000000000001002000"))
    if at < 0:
        raise AssertionError("icon group record not found")
    return at


def add_certificate_entry(data):
    struct.pack_into("<II", data, header_offsets(data)["security"], 0x1000, 8)


def flip_png_byte(data):
    at = data.find(b"IDAT", data.find(pe.PNG_SIGNATURE)) + 40
    data[at] ^= 1


def utf16(text):
    return text.encode("utf-16-le")


CASES = [
    ("console subsystem", lambda d: put(d, "<H", header_offsets(d)["subsystem"], 3),
     "subsystem is Windows GUI (2)"),
    ("no high-entropy ASLR", lambda d: set_flag(d, "<H", header_offsets(d)["dll"], clear=0x20),
     "DllCharacteristics has HIGH_ENTROPY_VA"),
    ("not terminal-server aware", lambda d: set_flag(d, "<H", header_offsets(d)["dll"], clear=0x8000),
     "DllCharacteristics has TERMINAL_SERVER_AWARE"),
    ("relocations stripped", lambda d: set_flag(d, "<H", header_offsets(d)["characteristics"], add=0x1),
     "relocatable: relocations kept and a base-relocation table present"),
    ("2 MiB stack", lambda d: put(d, "<Q", header_offsets(d)["stack"], 2 << 20), "stack reserve 1 MiB"),
    ("a certificate table", add_certificate_entry, "no certificate table (unsigned)"),
    ("a resource in language 1036", lambda d: replace_once(d, struct.pack("<I", 1033), struct.pack("<I", 1036),
                                                           *resource_tree_span(d)),
     "resources are exactly icon 1, icon group 32512, version 1, manifest 1, all language 1033"),
    ("group record says 24 bits per pixel", lambda d: put(d, "<H", group_record(d) + 12, 24),
     "icon group bits per pixel = 32"),
    ("group record names icon 2", lambda d: put(d, "<H", group_record(d) + 18, 2),
     "icon group icon identifier = 1"),
    ("a changed PNG byte", flip_png_byte, "icon 1 is the PNG image of icons/favicon.ico, byte for byte"),
    ("a pre-release build flag", lambda d: put(d, "<I", d.find(struct.pack("<I", 0xFEEF04BD)) + 28, 2),
     "fixed flags = 0x0"),
    ("file version 0.0.9.0", lambda d: put(d, "<I", d.find(struct.pack("<I", 0xFEEF04BD)) + 12, 0x90000),
     "fixed file version 0.0.8.0"),
    ("a wrong character in the product name", lambda d: replace_once(d, utf16("智能"), utf16("知能")),
     "string table holds exactly"),
    ("translation code page 1252", lambda d: replace_once(d, utf16("Translation\0") + b"\0\0" + struct.pack("<HH", 0, 0x4B0),
                                                          utf16("Translation\0") + b"\0\0" + struct.pack("<HH", 0, 1252)),
     "one translation entry 0x0000/0x04B0"),
    ("common controls 5", lambda d: replace_once(d, b'version="6.0.0.0"', b'version="5.8.0.0"'),
     "the dependency is Common-Controls 6.0.0.0"),
    ("an element other than the dependency",
     lambda d: replace_once(d, b"\n    <dependentAssembly>", b" <x/><dependentAssembly>"),
     "manifest elements are only assembly/dependency/dependentAssembly/assemblyIdentity"),
]


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    original = open(argv[1], "rb").read()
    failed = 0
    checks, _, _ = pe_check.run_checks(original, quiet=True)
    if checks.failures:
        print("FAIL - the undamaged file already fails: %s" % checks.failures)
        failed += 1
    for name, damage, expected in CASES:
        data = bytearray(original)
        damage(data)
        checks, _, _ = pe_check.run_checks(bytes(data), quiet=True)
        caught = any(failure.startswith(expected) for failure in checks.failures)
        print("%s - %s is caught by \"%s\"" % ("ok  " if caught else "FAIL", name, expected))
        if not caught:
            print("       failures instead: %s" % checks.failures)
            failed += 1
    print("pe_check_faults: %d passed, %d failed" % (len(CASES) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

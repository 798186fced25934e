#!/usr/bin/env python3
"""Checks qovin.exe's executable header and resources as the loader and the
shell read them, then prints the file's properties.

Usage: pe_check.py [--signed] QOVIN.EXE
With --signed the file must carry a certificate table (an Authenticode
signature, which osslsigncode verify checks apart); without, none.
The expected version comes from the project() line of the top CMakeLists.txt
and the description from src/config/product_text.h, the two places the build
takes them from; the icon must be the PNG image of icons/favicon.ico. Prints
one "ok"/"FAIL" line per check; the exit status is 1 when any failed.
"""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

import pe_reader as pe

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PRODUCT_NAME = "QOVIN智能助手"
LANG_EN_US = 1033
ICON_GROUP_ID = 32512
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                   "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}

IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002
IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020
IMAGE_FILE_DLL = 0x2000
DLL_CHARACTERISTICS = {0x0020: "HIGH_ENTROPY_VA", 0x0040: "DYNAMIC_BASE", 0x0100: "NX_COMPAT",
                       0x8000: "TERMINAL_SERVER_AWARE"}


def expected_version():
    text = open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r"project\([^)]*\bVERSION\s+(\d+)\.(\d+)\.(\d+)\)", text)
    if not match:
        sys.exit("pe_check: no project(... VERSION X.Y.Z) in CMakeLists.txt")
    return tuple(int(part) for part in match.groups())


def expected_description():
    text = open(os.path.join(ROOT, "src", "config", "product_text.h"), encoding="utf-8").read()
    match = re.search(r'#define\s+QOVIN_PACKAGE_DESCRIPTION\s+"([^"\\]*)"', text)
    if not match:
        sys.exit("pe_check: no QOVIN_PACKAGE_DESCRIPTION in src/config/product_text.h")
    return match.group(1)


def expected_png():
    data = open(os.path.join(ROOT, "icons", "favicon.ico"), "rb").read()
    images = pe.ico_images(data)
    if len(images) != 1:
        sys.exit("pe_check: icons/favicon.ico must hold exactly one image")
    return images[0][1]


class Checks:
    def __init__(self, quiet=False):
        self.quiet = quiet
        self.passed = 0
        self.failures = []

    def check(self, name, condition, detail=""):
        if condition:
            self.passed += 1
            if not self.quiet:
                print("ok   - " + name)
        else:
            self.failures.append(name)
            if not self.quiet:
                print("FAIL - " + name + (": " + detail if detail else ""))
        return condition


def check_header(c, image, signed=False):
    c.check("machine is x86-64 (0x8664)", image.machine == 0x8664, "%#x" % image.machine)
    c.check("an executable, not a DLL",
            image.characteristics & IMAGE_FILE_EXECUTABLE_IMAGE and not image.characteristics & IMAGE_FILE_DLL)
    c.check("subsystem is Windows GUI (2)", image.subsystem == 2, str(image.subsystem))
    c.check("subsystem version 6.0", (image.major_subsystem, image.minor_subsystem) == (6, 0),
            "%d.%d" % (image.major_subsystem, image.minor_subsystem))
    c.check("operating-system version 6.0", (image.major_os, image.minor_os) == (6, 0),
            "%d.%d" % (image.major_os, image.minor_os))
    for flag, name in DLL_CHARACTERISTICS.items():
        c.check("DllCharacteristics has " + name, image.dll_characteristics & flag,
                "%#06x" % image.dll_characteristics)
    reloc_rva, reloc_size = image.directory(pe.DIRECTORY_BASERELOC)
    c.check("relocatable: relocations kept and a base-relocation table present",
            not image.characteristics & IMAGE_FILE_RELOCS_STRIPPED and reloc_rva and reloc_size)
    c.check("large addresses allowed", image.characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE,
            "%#06x" % image.characteristics)
    c.check("stack reserve 1 MiB", image.stack_reserve == 1 << 20, str(image.stack_reserve))
    if signed:
        c.check("a certificate table (signed)", image.directory(pe.DIRECTORY_SECURITY)[1] > 0,
                "%r" % (image.directory(pe.DIRECTORY_SECURITY),))
    else:
        c.check("no certificate table (unsigned)", image.directory(pe.DIRECTORY_SECURITY) == (0, 0),
                "%r" % (image.directory(pe.DIRECTORY_SECURITY),))


def check_resource_table(c, resources):
    found = sorted((r.type_id, r.name, r.lang) for r in resources)
    wanted = sorted([(pe.RT_ICON, 1, LANG_EN_US), (pe.RT_GROUP_ICON, ICON_GROUP_ID, LANG_EN_US),
                     (pe.RT_VERSION, 1, LANG_EN_US), (pe.RT_MANIFEST, 1, LANG_EN_US)])
    c.check("resources are exactly icon 1, icon group 32512, version 1, manifest 1, all language 1033",
            found == wanted, "found %r" % found)
    return {r.type_id: r for r in resources}


def check_icons(c, by_type, png):
    icon, group = by_type.get(pe.RT_ICON), by_type.get(pe.RT_GROUP_ICON)
    if not c.check("icon and icon group present", icon and group):
        return
    c.check("icon 1 is the PNG image of icons/favicon.ico, byte for byte", icon.data == png,
            "%d bytes vs %d" % (len(icon.data), len(png)))
    try:
        width, height, depth, colour, interlace = pe.png_header(icon.data)
        list(pe.png_chunks(icon.data))
    except pe.PeError as error:
        c.check("icon 1 is a well-formed PNG stream", False, str(error))
        return
    c.check("icon PNG is 256 x 256", (width, height) == (256, 256), "%d x %d" % (width, height))
    c.check("icon PNG is 8 bits per channel, colour type 6 (RGBA)", (depth, colour) == (8, 6),
            "depth %d, colour type %d" % (depth, colour))
    c.check("icon PNG is not interlaced", interlace == 0, str(interlace))

    record = group.data
    if not c.check("icon group record is 20 bytes", len(record) == 20, "%d bytes" % len(record)):
        return
    fields = struct.unpack("<HHHBBBBHHIH", record)
    names = ("reserved", "type", "count", "width", "height", "colour count", "entry reserved",
             "planes", "bits per pixel", "bytes in resource", "icon identifier")
    wanted = (0, 1, 1, 0, 0, 0, 0, 1, 32, len(icon.data), 1)
    for name, got, want in zip(names, fields, wanted):
        c.check("icon group %s = %d" % (name, want), got == want, "got %d" % got)
    exact = struct.pack("<HHHBBBBHHIH", 0, 1, 1, 0, 0, 0, 0, 1, 32, len(png), 1)
    c.check("icon group record bytes are exactly " + exact.hex(" "), record == exact, record.hex(" "))


def check_version(c, by_type, version, description):
    resource = by_type.get(pe.RT_VERSION)
    if not c.check("version record present", resource):
        return
    try:
        root = pe.parse_version_record(resource.data)
        fixed = pe.parse_fixed_file_info(root.value)
    except pe.PeError as error:
        c.check("version record is well formed", False, str(error))
        return
    c.check("version record key VS_VERSION_INFO", root.key == "VS_VERSION_INFO", repr(root.key))
    four = "%d.%d.%d.0" % version
    rows = [("signature", 0xFEEF04BD), ("struct_version", 0x00010000), ("flags_mask", 0x3F), ("flags", 0),
            ("os", 0x00040004), ("file_type", 1), ("file_subtype", 0), ("date_ms", 0), ("date_ls", 0)]
    for field, want in rows:
        c.check("fixed %s = %#x" % (field, want), fixed[field] == want, "%#x" % fixed[field])
    for kind in ("file", "product"):
        got = pe.four_part_version(fixed[kind + "_version_ms"], fixed[kind + "_version_ls"])
        c.check("fixed %s version %s" % (kind, four), got == four, got)

    c.check("children are StringFileInfo then VarFileInfo",
            [child.key for child in root.children] == ["StringFileInfo", "VarFileInfo"],
            repr([child.key for child in root.children]))
    children = {child.key: child for child in root.children}
    tables = children["StringFileInfo"].children if "StringFileInfo" in children else []
    if c.check('one string table "000004b0"', [t.key for t in tables] == ["000004b0"],
               repr([t.key for t in tables])):
        text = "%d.%d.%d" % version
        wanted = [("ProductVersion", text), ("FileDescription", description), ("FileVersion", text),
                  ("ProductName", PRODUCT_NAME)]
        try:
            got = [(entry.key, entry.text()) for entry in tables[0].children]
        except (pe.PeError, UnicodeDecodeError) as error:
            got = [("undecodable", str(error))]
        c.check("string table holds exactly %s in this order" % wanted, got == wanted, repr(got))
        c.check("every string entry is of text type",
                all(entry.value_type == 1 for entry in tables[0].children))
    variables = children["VarFileInfo"].children if "VarFileInfo" in children else []
    c.check("one translation entry 0x0000/0x04B0",
            [(v.key, v.value_type, v.value) for v in variables] == [("Translation", 0, struct.pack("<HH", 0, 0x04B0))],
            repr([(v.key, v.value.hex()) for v in variables]))


def check_manifest(c, by_type):
    resource = by_type.get(pe.RT_MANIFEST)
    if not c.check("manifest present", resource):
        return
    try:
        root = ET.fromstring(resource.data.decode("utf-8"))
    except (UnicodeDecodeError, ET.ParseError) as error:
        c.check("manifest is well-formed UTF-8 XML", False, str(error))
        return
    c.check("manifest root is an asm.v1 assembly, manifestVersion 1.0",
            root.tag == ASM_V1 + "assembly" and root.attrib == {"manifestVersion": "1.0"},
            "%s %r" % (root.tag, root.attrib))
    tags = [element.tag.replace(ASM_V1, "") for element in root.iter()]
    c.check("manifest elements are only assembly/dependency/dependentAssembly/assemblyIdentity",
            tags == ["assembly", "dependency", "dependentAssembly", "assemblyIdentity"], repr(tags))
    identity = root.find("%sdependency/%sdependentAssembly/%sassemblyIdentity" % (ASM_V1, ASM_V1, ASM_V1))
    c.check("the dependency is Common-Controls 6.0.0.0 (arch *, token 6595b64144ccf1df, language *)",
            identity is not None and identity.attrib == COMMON_CONTROLS,
            repr(identity.attrib if identity is not None else None))
    text = resource.data.decode("utf-8")
    for absent in ("requestedExecutionLevel", "dpiAware", "supportedOS"):
        c.check("manifest has no " + absent, absent not in text)


def flag_names(value, table):
    return ", ".join(name for flag, name in table.items() if value & flag) or "none"


def print_properties(path, image, resources):
    print("\nProperties of %s (%d bytes)" % (os.path.basename(path), len(image.data)))
    print("  Machine            x86-64 (%#06x), PE32+" % image.machine if image.machine == 0x8664
          else "  Machine            %#06x" % image.machine)
    print("  Subsystem          %d (%s), version %d.%d" % (image.subsystem, "Windows GUI" if image.subsystem == 2
          else "other", image.major_subsystem, image.minor_subsystem))
    print("  OS version         %d.%d" % (image.major_os, image.minor_os))
    print("  Characteristics    %#06x (%s)" % (image.characteristics, flag_names(image.characteristics, {
        0x0002: "EXECUTABLE_IMAGE", 0x0020: "LARGE_ADDRESS_AWARE", 0x0001: "RELOCS_STRIPPED"})))
    print("  DllCharacteristics %#06x (%s)" % (image.dll_characteristics,
                                               flag_names(image.dll_characteristics, DLL_CHARACTERISTICS)))
    print("  Stack reserve      %d bytes, commit %d" % (image.stack_reserve, image.stack_commit))
    security = image.directory(pe.DIRECTORY_SECURITY)
    print("  Signature          %s" % ("none" if security == (0, 0) else "certificate table %r" % (security,)))
    print("  Resources")
    for r in sorted(resources, key=lambda r: (r.type_id, str(r.name))):
        kind = pe.RESOURCE_TYPE_NAMES.get(r.type_id, str(r.type_id))
        line = "    %-10s (%2d) %5s  language %d  %5d bytes" % (kind, r.type_id, r.name, r.lang, len(r.data))
        if r.type_id == pe.RT_ICON and r.data.startswith(pe.PNG_SIGNATURE):
            w, h, depth, colour, interlace = pe.png_header(r.data)
            line += "  PNG %dx%d, %d-bit, colour type %d, %sinterlaced" % (
                w, h, depth, colour, "" if interlace else "not ")
        elif r.type_id == pe.RT_GROUP_ICON:
            line += "  " + r.data.hex(" ")
        print(line)
        if r.type_id == pe.RT_VERSION:
            root = pe.parse_version_record(r.data)
            fixed = pe.parse_fixed_file_info(root.value)
            print("      FileVersion %s  ProductVersion %s  flags %#x/%#x  OS %#010x  type %d/%d  date %d" % (
                pe.four_part_version(fixed["file_version_ms"], fixed["file_version_ls"]),
                pe.four_part_version(fixed["product_version_ms"], fixed["product_version_ls"]),
                fixed["flags"], fixed["flags_mask"], fixed["os"], fixed["file_type"], fixed["file_subtype"],
                fixed["date_ms"] << 32 | fixed["date_ls"]))
            for block in root.children:
                for table in block.children:
                    if block.key == "StringFileInfo":
                        print("      StringFileInfo %s" % table.key)
                        for entry in table.children:
                            print("        %-16s %s" % (entry.key, entry.text()))
                    else:
                        pairs = [struct.unpack_from("<HH", table.value, i) for i in range(0, len(table.value), 4)]
                        print("      VarFileInfo %s %s" % (table.key, " ".join("%#06x/%#06x" % p for p in pairs)))
        if r.type_id == pe.RT_MANIFEST:
            for text_line in r.data.decode("utf-8", "replace").splitlines():
                print("      | " + text_line)


def run_checks(data, quiet=False, signed=False):
    """Every check on the bytes of an executable; returns the Checks record."""
    checks = Checks(quiet)
    try:
        image = pe.PeFile(data)
        resources = image.resources()
    except (pe.PeError, struct.error) as error:
        checks.check("a readable PE32+ file", False, str(error))
        return checks, None, None
    check_header(checks, image, signed)
    by_type = check_resource_table(checks, resources)
    check_icons(checks, by_type, expected_png())
    check_version(checks, by_type, expected_version(), expected_description())
    check_manifest(checks, by_type)
    return checks, image, resources


def main(argv):
    signed = "--signed" in argv[1:]
    argv = [a for a in argv if a != "--signed"]
    if len(argv) != 2:
        sys.exit(__doc__)
    path = argv[1]
    try:
        data = open(path, "rb").read()
    except OSError as error:
        sys.exit("pe_check: %s" % error)
    checks, image, resources = run_checks(data, signed=signed)
    if image is not None:
        try:
            print_properties(path, image, resources)
        except (pe.PeError, struct.error, UnicodeDecodeError) as error:
            print("(properties not printable: %s)" % error)
    print("pe_check: %d passed, %d failed" % (checks.passed, len(checks.failures)))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

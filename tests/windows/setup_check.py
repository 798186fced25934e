#!/usr/bin/env python3
"""Checks the setup program's header and resources as the loader and the
shell read them, then prints its properties.

Usage: setup_check.py SETUP.EXE
The setup's executable part is NSIS's own (64-bit, Unicode); what we put in
it is checked against where the build takes it from: the version from the
top CMakeLists.txt, the product name from src/config/product_text.h, the
publisher from packaging/CMakeLists.txt, and the icon, which must be the PNG
image of icons/favicon.ico byte for byte. The manifest must ask for no
elevation: the default install is per user. Prints one "ok"/"FAIL" line per
check; the exit status is 1 when any failed.
"""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

import pe_check
import pe_reader as pe

ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


def expected_publisher():
    text = open(os.path.join(pe_check.ROOT, "packaging", "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r'set\(QOVIN_PUBLISHER "([^"]+)"\)', text)
    if not match:
        sys.exit("setup_check: no QOVIN_PUBLISHER in packaging/CMakeLists.txt")
    return match.group(1)


def check_header(c, image):
    c.check("machine is x86-64 (0x8664), PE32+", image.machine == 0x8664, "%#x" % image.machine)
    c.check("an executable, not a DLL", image.characteristics & pe_check.IMAGE_FILE_EXECUTABLE_IMAGE
            and not image.characteristics & pe_check.IMAGE_FILE_DLL)
    c.check("subsystem is Windows GUI (2)", image.subsystem == 2, str(image.subsystem))
    c.check("DllCharacteristics has NX_COMPAT and TERMINAL_SERVER_AWARE",
            image.dll_characteristics & 0x8100 == 0x8100, "%#06x" % image.dll_characteristics)


def check_icon(c, resources, png):
    groups = [r for r in resources if r.type_id == pe.RT_GROUP_ICON]
    icons = {r.name: r for r in resources if r.type_id == pe.RT_ICON}
    if not c.check("one icon group", len(groups) == 1, "%d groups" % len(groups)):
        return
    record = groups[0].data
    count = struct.unpack_from("<H", record, 4)[0] if len(record) >= 6 else 0
    if not c.check("the icon group names one image", count == 1 and len(record) == 20,
                   "%d images, %d bytes" % (count, len(record))):
        return
    icon_id = struct.unpack_from("<H", record, 18)[0]
    icon = icons.get(icon_id)
    c.check("the named icon is the PNG image of icons/favicon.ico, byte for byte", icon is not None
            and icon.data == png, "icon %d: %s" % (icon_id, "absent" if icon is None else "%d bytes" % len(icon.data)))


def check_version(c, resources, version, publisher):
    records = [r for r in resources if r.type_id == pe.RT_VERSION]
    if not c.check("one version record", len(records) == 1, "%d" % len(records)):
        return
    root = pe.parse_version_record(records[0].data)
    fixed = pe.parse_fixed_file_info(root.value)
    four = "%d.%d.%d.0" % version
    for kind in ("file", "product"):
        got = pe.four_part_version(fixed[kind + "_version_ms"], fixed[kind + "_version_ls"])
        c.check("fixed %s version %s" % (kind, four), got == four, got)
    strings = {}
    for block in root.children:
        if block.key == "StringFileInfo":
            for table in block.children:
                strings.update((entry.key, entry.text()) for entry in table.children)
    text = "%d.%d.%d" % version
    wanted = {"ProductName": pe_check.PRODUCT_NAME, "FileDescription": pe_check.PRODUCT_NAME + " Setup",
              "ProductVersion": text, "FileVersion": text, "CompanyName": publisher}
    for key, value in wanted.items():
        c.check("version string %s = %s" % (key, value), strings.get(key) == value, repr(strings.get(key)))


def check_manifest(c, resources):
    manifests = [r for r in resources if r.type_id == pe.RT_MANIFEST]
    if not c.check("one manifest", len(manifests) == 1, "%d" % len(manifests)):
        return
    root = ET.fromstring(manifests[0].data.decode("utf-8"))
    levels = [e.attrib.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    c.check("the manifest asks for no elevation (asInvoker)", levels == ["asInvoker"], repr(levels))
    identities = [e.attrib for e in root.iter(pe_check.ASM_V1 + "assemblyIdentity")]
    c.check("the manifest depends on Common-Controls 6.0.0.0", pe_check.COMMON_CONTROLS in identities)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    path = argv[1]
    data = open(path, "rb").read()
    c = pe_check.Checks()
    try:
        image = pe.PeFile(data)
        resources = image.resources()
    except (pe.PeError, struct.error) as error:
        c.check("a readable PE32+ file", False, str(error))
        print("setup_check: %d passed, %d failed" % (c.passed, len(c.failures)))
        return 1
    check_header(c, image)
    check_icon(c, resources, pe_check.expected_png())
    check_version(c, resources, pe_check.expected_version(), expected_publisher())
    check_manifest(c, resources)
    pe_check.print_properties(path, image, resources)
    print("setup_check: %d passed, %d failed" % (c.passed, len(c.failures)))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

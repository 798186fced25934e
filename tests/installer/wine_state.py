"""Reads what a setup program left in a Wine prefix, from the files alone:
shortcut (.lnk) targets and icons, and registry values from the prefix's
saved hives (call after `wineserver -w`, which writes them out).

Standard library only. Shell links follow the documented binary format
[MS-SHLLINK]; the hives are Wine's own text format.
"""
import glob
import os
import re
import struct


class WineStateError(Exception):
    pass


# ---------------------------------------------------------------- shell links

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def _c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    end = data.index(b"\0", offset)
    return data[offset:end].decode("latin-1")


def _long_name(item):
    """The long (UTF-16) name of a file-system item: the string that ends just
    before the item's closing extension-offset field."""
    end = len(item) - 4  # the name's terminating NUL, then that field
    start = end
    while start >= 2 and item[start - 2:start] != b"\0\0":
        start -= 2
    return item[start:end].decode("utf-16-le")


def _id_list_path(data, pos):
    """The path an item-ID list names: a drive item, then folders and a file."""
    size = struct.unpack_from("<H", data, pos)[0]
    end, pos, parts = pos + 2 + size, pos + 2, []
    while pos < end:
        length = struct.unpack_from("<H", data, pos)[0]
        if length == 0:
            break
        item = data[pos + 2:pos + length]
        if item[0] & 0x70 == 0x20:  # a drive: "C:\\" in ANSI
            parts.append(item[1:item.index(b"\0", 1)].decode("ascii").rstrip("\\"))
        elif item[0] & 0x70 == 0x30:  # a folder or a file
            parts.append(_long_name(item))
        pos += length
    return "\\".join(parts) if parts else None


def read_shortcut(path):
    """{'target': path, 'arguments': ..., 'icon': ...} of a .lnk file. The
    target comes from the item-ID list, which keeps names in UTF-16 (the link
    information block's path is in the ANSI code page)."""
    data = open(path, "rb").read()
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise WineStateError("%s is not a shell link" % path)
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76
    result = {"target": None, "arguments": "", "icon": None}
    if flags & HAS_ID_LIST:
        result["target"] = _id_list_path(data, pos)
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    if flags & HAS_LINK_INFO:
        size, header_size, _info_flags = struct.unpack_from("<III", data, pos)
        base_offset = struct.unpack_from("<I", data, pos + 16)[0]
        if result["target"] is None and header_size >= 0x24:
            wide_offset = struct.unpack_from("<I", data, pos + 28)[0]
            result["target"] = _c_string(data, pos + wide_offset, True)
        elif result["target"] is None and base_offset:
            result["target"] = _c_string(data, pos + base_offset, False)
        pos += size
    for flag, name in ((HAS_NAME, None), (HAS_RELATIVE_PATH, None), (HAS_WORKING_DIR, None),
                       (HAS_ARGUMENTS, "arguments"), (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, pos)[0]
            unit = 2 if flags & IS_UNICODE else 1
            raw = data[pos + 2:pos + 2 + count * unit]
            pos += 2 + count * unit
            if name:
                result[name] = raw.decode("utf-16-le" if unit == 2 else "latin-1").rstrip("\0")
    return result


# ---------------------------------------------------------------- registry

def _unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nxt = text[i + 1]
        if nxt == "x":
            digits = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:]).group(0)
            out.append(chr(int(digits, 16)))
            i += 2 + len(digits)
        else:
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(nxt, nxt))
            i += 2
    return "".join(out)


def read_hive(path):
    """{key path (lower case): {value name: str or int}} of a Wine hive file."""
    keys, current = {}, None
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        header = re.match(r'^\[(.*)\](?: \d+)?$', line)
        if header:
            current = keys.setdefault(_unescape(header.group(1)).lower(), {})
            continue
        if current is None:
            continue
        value = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line) or re.match(r'^(@)=(.*)$', line)
        if not value:
            continue
        name = "" if value.group(1) == "@" else _unescape(value.group(1))
        data = value.group(2)
        if data.startswith('"') and data.endswith('"'):
            current[name] = _unescape(data[1:-1])
        elif data.startswith("dword:"):
            current[name] = int(data[6:], 16)
        else:
            current[name] = data
    return keys


class Prefix:
    """The parts of a Wine prefix a per-user install touches."""

    def __init__(self, root):
        self.root = root
        homes = [p for p in glob.glob(os.path.join(root, "drive_c", "users", "*"))
                 if os.path.basename(p) != "Public" and os.path.isdir(os.path.join(p, "AppData"))]
        if len(homes) != 1:
            raise WineStateError("expected one user folder in %s, found %r" % (root, homes))
        self.home = homes[0]
        self.user = os.path.basename(self.home)
        self.local_appdata = os.path.join(self.home, "AppData", "Local")
        self.start_menu = os.path.join(self.home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                       "Programs")
        self.desktop = os.path.join(self.home, "Desktop")

    def windows_path(self, unix_path):
        relative = os.path.relpath(unix_path, os.path.join(self.root, "drive_c"))
        return "C:\\" + relative.replace("/", "\\")

    def user_key(self, key):
        return read_hive(os.path.join(self.root, "user.reg")).get(key.lower())

    def machine_key(self, key):
        return read_hive(os.path.join(self.root, "system.reg")).get(key.lower())

"""Reads what the Windows shell and loader read from a PE32+ executable: the
header fields, the resource tree, the version record and PNG icon images.

Standard library only, so the checks run anywhere Python does. Written for
checking our own build output: malformed input raises PeError instead of
being tolerated.
"""
import struct
import zlib

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
RESOURCE_TYPE_NAMES = {RT_ICON: "ICON", RT_GROUP_ICON: "GROUP_ICON", RT_VERSION: "VERSION", RT_MANIFEST: "MANIFEST"}

DIRECTORY_RESOURCE = 2
DIRECTORY_SECURITY = 4
DIRECTORY_BASERELOC = 5


class PeError(Exception):
    pass


class Section:
    def __init__(self, name, virtual_size, rva, raw_size, raw_offset):
        self.name, self.virtual_size, self.rva = name, virtual_size, rva
        self.raw_size, self.raw_offset = raw_size, raw_offset


class Resource:
    def __init__(self, type_id, name, lang, data):
        self.type_id, self.name, self.lang, self.data = type_id, name, lang, data


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        (self.machine, section_count, self.timestamp, _symbols, _symbol_count, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic != 0x20B:
            raise PeError("not a PE32+ image (optional header magic %#x)" % self.magic)
        (self.major_os, self.minor_os, self.major_image, self.minor_image, self.major_subsystem,
         self.minor_subsystem) = struct.unpack_from("<6H", data, opt + 40)
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
        (self.stack_reserve, self.stack_commit, self.heap_reserve,
         self.heap_commit) = struct.unpack_from("<4Q", data, opt + 72)
        directory_count = struct.unpack_from("<I", data, opt + 108)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(directory_count)]
        self.sections = []
        table = opt + optional_size
        for i in range(section_count):
            raw = data[table + 40 * i:table + 40 * (i + 1)]
            name = raw[:8].rstrip(b"\0").decode("ascii", "replace")
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", raw, 8)
            self.sections.append(Section(name, virtual_size, rva, raw_size, raw_offset))

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def read_rva(self, rva, size):
        for s in self.sections:
            if s.rva <= rva and rva + size <= s.rva + max(s.virtual_size, s.raw_size):
                start = s.raw_offset + (rva - s.rva)
                chunk = self.data[start:start + size]
                if len(chunk) != size:
                    raise PeError("RVA %#x+%d lies outside the file" % (rva, size))
                return chunk
        raise PeError("RVA %#x+%d lies in no section" % (rva, size))

    def resources(self):
        """Every leaf of the resource tree as Resource(type, name, language, data).
        Names given as strings come back as str, numeric ones as int."""
        rva, size = self.directory(DIRECTORY_RESOURCE)
        if rva == 0 or size == 0:
            return []
        tree = self.read_rva(rva, size)

        def entries(offset):
            named, numbered = struct.unpack_from("<HH", tree, offset + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", tree, offset + 16 + 8 * i)
                if name & 0x80000000:
                    at = name & 0x7FFFFFFF
                    length = struct.unpack_from("<H", tree, at)[0]
                    name = tree[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        found = []
        for type_id, type_target in entries(0):
            for name, name_target in entries(type_target & 0x7FFFFFFF):
                for lang, leaf in entries(name_target & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        raise PeError("resource tree deeper than type/name/language")
                    data_rva, data_size = struct.unpack_from("<II", tree, leaf)
                    found.append(Resource(type_id, name, lang, self.read_rva(data_rva, data_size)))
        return found


class VersionNode:
    """One block of a version record: key, value type (0 binary, 1 text), the
    raw value bytes and the child blocks in file order."""

    def __init__(self, key, value_type, value, children):
        self.key, self.value_type, self.value, self.children = key, value_type, value, children

    def text(self):
        """The value of a text block, without its terminating NUL."""
        text = self.value.decode("utf-16-le")
        if not text.endswith("\0") or "\0" in text[:-1]:
            raise PeError("value of %r is not one NUL-terminated string: %r" % (self.key, text))
        return text[:-1]


def _align4(offset):
    return (offset + 3) & ~3


def parse_version_record(data, offset=0):
    """Parses the VS_VERSIONINFO block at offset (and its children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    if length < 6 or offset + length > len(data):
        raise PeError("version block at %d has a bad length %d" % (offset, length))
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise PeError("version block key at %d is not terminated" % offset)
    key = data[offset + 6:key_end].decode("utf-16-le")
    pos = _align4(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[pos:pos + value_bytes]
    if pos + value_bytes > end:
        raise PeError("value of %r overruns its block" % key)
    pos = _align4(pos + value_bytes)
    children = []
    while pos < end:
        child = parse_version_record(data, pos)
        children.append(child)
        pos = _align4(pos + struct.unpack_from("<H", data, pos)[0])
    return VersionNode(key, value_type, value, children)


FIXED_FILE_INFO_FIELDS = ("signature", "struct_version", "file_version_ms", "file_version_ls",
                          "product_version_ms", "product_version_ls", "flags_mask", "flags",
                          "os", "file_type", "file_subtype", "date_ms", "date_ls")


def parse_fixed_file_info(value):
    if len(value) != 52:
        raise PeError("fixed file information is %d bytes, not 52" % len(value))
    return dict(zip(FIXED_FILE_INFO_FIELDS, struct.unpack("<13I", value)))


def four_part_version(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunks(png):
    if not png.startswith(PNG_SIGNATURE):
        raise PeError("not a PNG stream")
    pos = len(PNG_SIGNATURE)
    while pos < len(png):
        length, tag = struct.unpack_from(">I4s", png, pos)
        body = png[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PeError("PNG chunk %r is cut short" % tag)
        if zlib.crc32(tag + body) != struct.unpack_from(">I", png, pos + 8 + length)[0]:
            raise PeError("PNG chunk %r has a bad CRC" % tag)
        yield tag, body
        pos += 12 + length
        if tag == b"IEND":
            return
    raise PeError("PNG stream without IEND")


def png_header(png):
    """(width, height, bit depth, colour type, interlace) from IHDR."""
    tag, body = next(png_chunks(png))
    if tag != b"IHDR":
        raise PeError("PNG does not start with IHDR")
    width, height, depth, colour, _compression, _filter, interlace = struct.unpack(">IIBBBBB", body)
    return width, height, depth, colour, interlace


def decode_png_rgba(png):
    """Straight RGBA bytes, top row first, of an 8-bit RGBA non-interlaced PNG."""
    width, height, depth, colour, interlace = png_header(png)
    if (depth, colour, interlace) != (8, 6, 0):
        raise PeError("only 8-bit RGBA non-interlaced PNG is decoded here")
    raw = zlib.decompress(b"".join(body for tag, body in png_chunks(png) if tag == b"IDAT"))
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise PeError("PNG image data has %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    rows = []
    above = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind > 4:
            raise PeError("row %d has unknown filter type %d" % (y, kind))
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = above[x]
            up_left = above[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                estimate = left + up - up_left
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
                nearest = (left, up, up_left)[distances.index(min(distances))]
                line[x] = (line[x] + nearest) & 0xFF
        rows.append(bytes(line))
        above = line
    return b"".join(rows)


def ico_images(data):
    """[(directory entry tuple, image bytes)] of an .ico file."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise PeError("not an icon file")
    images = []
    for i in range(count):
        entry = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        size, offset = entry[6], entry[7]
        images.append((entry, data[offset:offset + size]))
    return images

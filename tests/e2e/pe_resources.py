"""Reads the resources of a Windows program file (PE/COFF), independently of
the tools that wrote them: the version information and the application
manifest. Used by the end-to-end tests and the package checks."""

import struct
import xml.etree.ElementTree as ET

RT_VERSION = 16
RT_MANIFEST = 24


def _sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    sections = []
    table = optional + optional_size
    for i in range(count):
        _, vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        sections.append((vaddr, max(vsize, raw_size), raw_ptr))
    return resource_rva, resource_size, sections


def _offset(rva, sections):
    for vaddr, size, raw in sections:
        if vaddr <= rva < vaddr + size:
            return raw + rva - vaddr
    raise ValueError("address %#x is in no section" % rva)


def resources(path):
    """Every resource of the file at `path`: {(type id, name id, language): bytes}.
    Named (not numbered) types and names are given as their UTF-16 text."""
    with open(path, "rb") as f:
        data = f.read()
    root_rva, root_size, sections = _sections(data)
    if root_rva == 0 or root_size == 0:
        return {}
    root = _offset(root_rva, sections)
    found = {}

    def walk(directory, trail):
        named, numbered = struct.unpack_from("<HH", data, root + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            if name & 0x80000000:
                length, = struct.unpack_from("<H", data, root + (name & 0x7FFFFFFF))
                start = root + (name & 0x7FFFFFFF) + 2
                key = data[start:start + 2 * length].decode("utf-16-le")
            else:
                key = name
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, trail + (key,))
            else:
                rva, size = struct.unpack_from("<II", data, root + target)
                start = _offset(rva, sections)
                found[trail + (key,)] = data[start:start + size]

    walk(0, ())
    return found


def _version_nodes(block, start=0):
    """The children of a version-information node: (key, value bytes, children)."""
    nodes = []
    pos = start
    while pos + 6 <= len(block):
        length, value_length, kind = struct.unpack_from("<HHH", block, pos)
        if length == 0:
            break
        end = pos + length
        key_end = pos + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[pos + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_bytes = value_length * (2 if kind == 1 else 1)
        value = block[value_start:value_start + value_bytes]
        children_start = (value_start + value_bytes + 3) & ~3
        nodes.append((key, value, kind, block[:end], children_start))
        pos = (end + 3) & ~3
    return nodes


def version_info(path):
    """The program's version resource: {"FileVersion": (a, b, c, d), "ProductVersion":
    (...), and each StringFileInfo text by its key ("ProductName"...)}."""
    blocks = [v for k, v in resources(path).items() if k[0] == RT_VERSION]
    if not blocks:
        return None
    block = blocks[0]
    length, value_length, _ = struct.unpack_from("<HHH", block, 0)
    key_end = 6 + len("VS_VERSION_INFO\0") * 2
    if block[6:key_end].decode("utf-16-le") != "VS_VERSION_INFO\0":
        raise ValueError("not a version resource")
    fixed_start = (key_end + 3) & ~3
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", block, fixed_start)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")
    info = {
        "FileVersion#": (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF),
        "ProductVersion#": (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF),
    }
    for key, _, _, node, children in _version_nodes(block[:length], (fixed_start + value_length + 3) & ~3):
        if key != "StringFileInfo":
            continue
        for _, _, _, table, table_children in _version_nodes(node, children):
            for name, value, _, _, _ in _version_nodes(table, table_children):
                info[name] = value.decode("utf-16-le").rstrip("\0")
    return info


def manifest(path):
    """The application manifest (RT_MANIFEST 1) as an XML element, or None."""
    for key, value in resources(path).items():
        if key[0] == RT_MANIFEST and key[1] == 1:
            return ET.fromstring(value)
    return None


def manifest_facts(path):
    """(requested execution level, set of supportedOS ids) of the program's manifest."""
    root = manifest(path)
    if root is None:
        return None, set()
    level = None
    ids = set()
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if tag == "requestedExecutionLevel":
            level = element.get("level")
        elif tag == "supportedOS":
            ids.add(element.get("Id").lower())
    return level, ids


# The supportedOS ids of the Windows versions the program declares.
SUPPORTED_OS = {
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}


def check_program_resources(testcase, path, version):
    """Asserts that the program at `path` carries the version resource of
    `version` ("1.0.0") and the manifest (asInvoker, Windows 7 to 11)."""
    info = version_info(path)
    testcase.assertIsNotNone(info, "no version resource in " + path)
    numbers = tuple(int(x) for x in version.split(".")) + (0,)
    testcase.assertEqual(info["FileVersion#"], numbers, path)
    testcase.assertEqual(info["ProductVersion#"], numbers, path)
    testcase.assertEqual(info.get("ProductName"), "Linkwright", path)
    testcase.assertEqual(info.get("FileVersion"), version, path)
    testcase.assertEqual(info.get("ProductVersion"), version, path)
    testcase.assertTrue(info.get("FileDescription"), path)
    testcase.assertEqual(info.get("OriginalFilename"), "LWBUILD.EXE", path)
    level, ids = manifest_facts(path)
    testcase.assertEqual(level, "asInvoker", path)
    testcase.assertEqual(ids, set(SUPPORTED_OS.values()), path)

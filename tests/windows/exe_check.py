#!/usr/bin/python3
"""The identity romachika.exe carries, read back from the file itself.

Usage: exe_check.py EXE
Reads the PE headers and the resource section with no tool but Python, and
holds them against values typed from the program's design: a 64-bit Windows
GUI program (no console window), version information with the product name
and the file description (what Task Manager shows) "ロマチカ", file and
product version "1.00" (numerically 1.0.0.0), language Japanese 0x0411 and
code page 1200 (Unicode), and no icon of its own.
Prints one line per check and "N passed, N failed".
"""

import struct
import sys

PRODUCT_NAME = "ロマチカ"
FILE_DESCRIPTION = "ロマチカ"
VERSION_TEXT = "1.00"
VERSION = (1, 0, 0, 0)
LANGUAGE = 0x0411
CODE_PAGE = 1200
STRING_BLOCK = "041104B0"   # language and code page, in hexadecimal
MACHINE_AMD64 = 0x8664
SUBSYSTEM_WINDOWS_GUI = 2   # IMAGE_SUBSYSTEM_WINDOWS_GUI; 3 would open a console
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
VFT_APP = 1


class Pe:
    """The parts of a PE32+ file that these checks read."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise ValueError("not PE32+ (64-bit)")
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        # Data directory 2: the resources.
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
        self.sections = []
        for i in range(sections):
            name, vsize, va, rawsize, raw = struct.unpack_from("<8sIIII", data, optional + optional_size + 40 * i)
            self.sections.append((va, max(vsize, rawsize), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA 0x%x lies in no section" % rva)

    def resources(self):
        """[(type, name, language, bytes)] of every resource, ids as numbers, names as strings."""
        if not self.resource_rva:
            return []
        base = self.offset(self.resource_rva)
        found = []

        def directory(at, path):
            named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if ident & 0x80000000:
                    length = struct.unpack_from("<H", self.data, base + (ident & 0x7FFFFFFF))[0]
                    start = base + (ident & 0x7FFFFFFF) + 2
                    ident = self.data[start:start + 2 * length].decode("utf-16-le")
                if target & 0x80000000:
                    directory(target & 0x7FFFFFFF, path + [ident])
                else:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    start = self.offset(rva)
                    found.append((*path, ident, self.data[start:start + size]))

        directory(0, [])
        return found


def version_nodes(data, at=0):
    """One node of a VS_VERSIONINFO tree: (key, value, children, end)."""
    length, value_length, text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if text:
        # A text value's length counts UTF-16 units, its final zero included.
        value = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        value_end = value_at + 2 * value_length
    else:
        value = data[value_at:value_at + value_length]
        value_end = value_at + value_length
    children = []
    child = (value_end + 3) & ~3
    while child < end:
        node = version_nodes(data, child)
        children.append(node)
        child = (node[3] + 3) & ~3
    return key, value, children, end


def main():
    results = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        results.append(bool(condition))

    with open(sys.argv[1], "rb") as f:
        pe = Pe(f.read())
    check(pe.machine == MACHINE_AMD64, "64-bit x86 program (machine 0x%04x)" % pe.machine)
    check(pe.subsystem == SUBSYSTEM_WINDOWS_GUI, "a GUI program, no console window (subsystem %d)" % pe.subsystem)

    resources = pe.resources()
    types = sorted({r[0] for r in resources}, key=str)
    check(RT_ICON not in types and RT_GROUP_ICON not in types,
          "no icon of its own (resource types %s)" % types)
    versions = [r for r in resources if r[0] == RT_VERSION]
    check(len(versions) == 1, "one version resource (%d)" % len(versions))
    if not versions:
        print("%d passed, %d failed" % (results.count(True), results.count(False)))
        sys.exit(1)
    _, _, language, data = versions[0]
    check(language == LANGUAGE, "the version resource is in language 0x%04x" % language)

    key, fixed, children, _ = version_nodes(data)
    check(key == "VS_VERSION_INFO", "VS_VERSION_INFO (%r)" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls, _, _, _, file_type = struct.unpack_from("<10I", fixed)
    check(signature == 0xFEEF04BD, "fixed file information present")

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    check(numbers(file_ms, file_ls) == VERSION, "FILEVERSION %d.%d.%d.%d" % numbers(file_ms, file_ls))
    check(numbers(product_ms, product_ls) == VERSION, "PRODUCTVERSION %d.%d.%d.%d" % numbers(product_ms, product_ls))
    check(file_type == VFT_APP, "file type application (%d)" % file_type)

    by_key = {c[0]: c for c in children}
    tables = by_key.get("StringFileInfo", (None, None, [], None))[2]
    check([t[0].upper() for t in tables] == [STRING_BLOCK],
          "one string block, %s (%s)" % (STRING_BLOCK, [t[0] for t in tables]))
    strings = {s[0]: s[1] for t in tables for s in t[2]}
    for name, expected in (("ProductName", PRODUCT_NAME), ("FileDescription", FILE_DESCRIPTION),
                           ("FileVersion", VERSION_TEXT),
                           ("ProductVersion", VERSION_TEXT)):
        check(strings.get(name) == expected, "%s %r" % (name, strings.get(name)))
    variables = {v[0]: v[1] for v in by_key.get("VarFileInfo", (None, None, [], None))[2]}
    translation = variables.get("Translation", b"")
    pairs = [struct.unpack_from("<HH", translation, i) for i in range(0, len(translation) - 3, 4)]
    check(pairs == [(LANGUAGE, CODE_PAGE)],
          "translation %s" % ", ".join("0x%04x / %d" % p for p in pairs))

    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()

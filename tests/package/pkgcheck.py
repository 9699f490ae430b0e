#!/usr/bin/python3
"""Checks of the installed files and the Debian package, with the tools that
Debian and the software centres use.

    pkgcheck.py desktop-entry FILE      desktop-file-validate reports nothing
    pkgcheck.py metainfo FILE           appstreamcli validate --pedantic reports nothing but
                                        the note on the developer's other form
    pkgcheck.py metainfo-relaxed FILE   appstream-util validate-relax passes
    pkgcheck.py lintian BUILD_DIR       a package built now: lintian reports no tag
    pkgcheck.py contents BUILD_DIR      a package built now: its files, fields and names, and
                                        no RUNPATH or RPATH in its program
    pkgcheck.py runpath FILE...         no empty entry in the programs' RUNPATH or RPATH

Exits 0 on success, 1 on a fault, and 77 with one line when a tool is missing.
"""

import gzip
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

SKIP = 77
APP_ID = "com.example.quelbrin.romachika"
VERSION = "1.00"
DEVELOPER = "quelbrinギャラリー"

# Every file the package installs, with its mode and owner; directories aside.
EXPECTED_FILES = {
    "usr/bin/romachika": "-rwxr-xr-x",
    f"usr/share/applications/{APP_ID}.desktop": "-rw-r--r--",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml": "-rw-r--r--",
    f"usr/share/icons/hicolor/48x48/apps/{APP_ID}.png": "-rw-r--r--",
    f"usr/share/icons/hicolor/64x64/apps/{APP_ID}.png": "-rw-r--r--",
    f"usr/share/icons/hicolor/128x128/apps/{APP_ID}.png": "-rw-r--r--",
    f"usr/share/icons/hicolor/256x256/apps/{APP_ID}.png": "-rw-r--r--",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg": "-rw-r--r--",
    "usr/share/man/man1/romachika.1.gz": "-rw-r--r--",
    "usr/share/doc/romachika/copyright": "-rw-r--r--",
    "usr/share/doc/romachika/changelog.gz": "-rw-r--r--",
}

# Run-time needs beside the libraries, and one library that only shlibdeps
# can have found.
REQUIRED_DEPENDS = ["fonts-ipafont-gothic", "qt6-translations-l10n", "libqt6widgets6"]
# Qt's Wayland plugin: without it a Wayland desktop shows the window through
# XWayland.
REQUIRED_RECOMMENDS = ["qt6-wayland"]

faults = []


def fault(message):
    faults.append(message)
    print(f"FAULT: {message}")


def require(tool, package):
    if shutil.which(tool) is None:
        print(f"SKIP: {tool} is not installed (Debian package {package}; scripts/install-deps installs it)")
        sys.exit(SKIP)


def run(*command):
    """Runs a command; returns its exit status and its output and errors together."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def build_package(build_dir, out_dir):
    """Packages the build tree as `make package` does, into out_dir."""
    status, output = run("cpack", "-G", "DEB", "--config", f"{build_dir}/CPackConfig.cmake", "-B", out_dir)
    debs = list(Path(out_dir).glob("*.deb"))
    if status != 0 or len(debs) != 1:
        print(output)
        sys.exit(f"cpack failed (exit {status})")
    return debs[0]


def desktop_entry(path):
    require("desktop-file-validate", "desktop-file-utils")
    status, output = run("desktop-file-validate", path)
    print(output, end="")
    if status != 0 or output.strip():
        fault(f"desktop-file-validate: exit {status}, output above")


def appstream_version():
    _, output = run("appstreamcli", "--version")
    match = re.search(r"(\d+)\.(\d+)", output)
    return (int(match[1]), int(match[2])) if match else None


def metainfo(path):
    require("appstreamcli", "appstream")
    version = appstream_version()
    status, output = run("appstreamcli", "validate", "--pedantic", "--no-net", path)
    print(output, end="")
    lines = [line for line in output.splitlines() if line.strip()]
    # The developer stands in both of AppStream's forms, so that software
    # centres of either generation show it, and each validator may note the
    # form it does not take: AppStream 1.0 calls <developer_name> deprecated,
    # older ones (0.16 on Debian 12) do not know <developer>. That one note is
    # expected; any other hint, pedantic or not, is a fault.
    if version is None:
        fault("appstreamcli --version names no version")
        return
    hint = "developer-name-tag-deprecated" if version >= (1, 0) else "unknown-tag developer"
    notes = [line for line in lines if re.fullmatch(rf"I: {re.escape(APP_ID)}:\d+: {hint}", line)]
    summary = f"✔ Validation was successful: infos: {len(notes)}" if notes else "✔ Validation was successful."
    if status != 0 or lines != notes + [summary]:
        fault(f"appstreamcli {version[0]}.{version[1]} validate --pedantic: exit {status}, output above; "
              f"expected no hint but the note on the developer's other form ({hint})")


def metainfo_relaxed(path):
    require("appstream-util", "appstream-util")
    status, output = run("appstream-util", "validate-relax", "--nonet", path)
    print(output, end="")
    # appstream-util knows only the standard theme's icon names: an icon that
    # an application installs itself into hicolor, as AppStream allows,
    # is reported as an invalid stock icon. That one report is expected.
    known = f"stock icon is not valid [{APP_ID}]"
    problems = [line for line in output.splitlines() if line.startswith("•") and known not in line]
    if problems or (status != 0 and known not in output):
        fault(f"appstream-util validate-relax: exit {status}, output above")


def lintian(build_dir):
    require("lintian", "lintian")
    with tempfile.TemporaryDirectory() as tmp:
        deb = build_package(build_dir, tmp)
        status, output = run("lintian", "--display-info", "--display-experimental", "--pedantic",
                             "--tag-display-limit", "0",
                             "--fail-on", "error,warning,info,pedantic,experimental,override", str(deb))
    print(output, end="")
    tags = [line for line in output.splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ", "X: ", "O: ")]
    if status != 0 or tags:
        fault(f"lintian: exit {status}, {len(tags)} tags")


def library_paths(path):
    """The RUNPATH and RPATH entries of an ELF file, as (tag, value) pairs."""
    require("readelf", "binutils")
    status, output = run("readelf", "-d", "-W", str(path))
    if status != 0:
        fault(f"readelf -d {path}: exit {status}: {output.strip()}")
        return []
    return re.findall(r"\((RUNPATH|RPATH)\)\s+Library (?:runpath|rpath): \[(.*)\]", output)


def runpath(*paths):
    # The loader takes an empty entry for the current folder: a program started
    # from a folder holding a library of the same name would load that one.
    for path in paths:
        entries = library_paths(path)
        for tag, value in entries:
            if "" in value.split(":"):
                fault(f"{path}: {tag} [{value}] has an empty entry")
            else:
                print(f"ok    {path}: {tag} [{value}]")
        if not entries:
            print(f"ok    {path}: no RUNPATH or RPATH")


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def desktop_keys(text):
    keys = {}
    for line in text.splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key.strip()] = value.strip()
    return keys


def contents(build_dir):
    require("dpkg-deb", "dpkg")
    with tempfile.TemporaryDirectory() as tmp:
        deb = build_package(build_dir, tmp)
        check_listing(deb)
        check_fields(deb)
        if faults:
            return  # the checks below read the listed files
        root = Path(tmp) / "root"
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
        check_names(root)
        check_docs(root)
        # Debian's programs find their libraries in the system's folders;
        # a RUNPATH would be searched first.
        for tag, value in library_paths(root / "usr/bin/romachika"):
            fault(f"usr/bin/romachika has {tag} [{value}]")


def check_listing(deb):
    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], check=True, stdout=subprocess.PIPE, text=True).stdout
    files = {}
    for line in listing.splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        path = path.removeprefix("./")
        if owner != "root/root":
            fault(f"{path} is owned by {owner}, not root/root")
        if mode.startswith("d"):
            if mode != "drwxr-xr-x":
                fault(f"directory {path} has mode {mode}")
        else:
            files[path] = mode
    for path in sorted(files.keys() - EXPECTED_FILES.keys()):
        fault(f"unexpected file in the package: {path}")
    for path in sorted(EXPECTED_FILES.keys() - files.keys()):
        fault(f"missing from the package: {path}")
    for path in sorted(files.keys() & EXPECTED_FILES.keys()):
        if files[path] != EXPECTED_FILES[path]:
            fault(f"{path} has mode {files[path]}, not {EXPECTED_FILES[path]}")


def check_fields(deb):
    def field(name):
        return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.strip()

    if field("Package") != "romachika":
        fault(f"Package is {field('Package')!r}")
    if field("Version") != VERSION:
        fault(f"Version is {field('Version')!r}, not {VERSION}")
    for relation, required in (("Depends", REQUIRED_DEPENDS), ("Recommends", REQUIRED_RECOMMENDS)):
        names = [d.strip().split(" ")[0] for d in field(relation).split(",")]
        for name in required:
            if name not in names:
                fault(f"{relation} lacks {name}: {field(relation)!r}")


def check_names(root):
    """The desktop entry, the metadata and the icons name one another by the
    application id, and each name leads to an installed file."""
    share = root / "usr/share"
    entry = desktop_keys((share / f"applications/{APP_ID}.desktop").read_text(encoding="utf-8"))
    if entry.get("Icon") != APP_ID:
        fault(f"desktop entry Icon={entry.get('Icon')}, not {APP_ID}")
    program = entry.get("Exec", "").split(" ")[0]
    if not (root / "usr/bin" / program).is_file():
        fault(f"desktop entry Exec={entry.get('Exec')} names no program in usr/bin")

    component = ET.parse(share / f"metainfo/{APP_ID}.metainfo.xml").getroot()
    found = {
        "id": component.findtext("id"),
        "launchable": component.findtext("launchable[@type='desktop-id']"),
        "icon": component.findtext("icon[@type='stock']"),
        "binary": component.findtext("provides/binary"),
        "release": component.find("releases/release").get("version"),
        "developer": component.findtext("developer/name"),
        "developer_name": component.findtext("developer_name"),
    }
    wanted = {"id": APP_ID, "launchable": f"{APP_ID}.desktop", "icon": APP_ID,
              "binary": "romachika", "release": VERSION,
              "developer": DEVELOPER, "developer_name": DEVELOPER}
    for key, value in wanted.items():
        if found[key] != value:
            fault(f"metainfo {key} is {found[key]!r}, not {value!r}")

    for size in (48, 64, 128, 256):
        png = share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
        if png.is_file() and png_size(png.read_bytes()) != (size, size):
            fault(f"{png.relative_to(root)} is {png_size(png.read_bytes())}, not {size}x{size}")
    svg = share / f"icons/hicolor/scalable/apps/{APP_ID}.svg"
    if svg.is_file() and ET.parse(svg).getroot().tag != "{http://www.w3.org/2000/svg}svg":
        fault(f"{svg.relative_to(root)} is no SVG picture")


def check_docs(root):
    doc = root / "usr/share/doc/romachika"
    changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode("utf-8")
    if not changelog.startswith(f"romachika ({VERSION}) "):
        fault(f"changelog's latest entry is not version {VERSION}: {changelog.splitlines()[0]}")
    copyright_text = (doc / "copyright").read_text(encoding="utf-8")
    if not copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"):
        fault("copyright is not in the machine-readable format")
    manual = gzip.decompress((root / "usr/share/man/man1/romachika.1.gz").read_bytes()).decode("utf-8")
    if not manual.startswith(".TH ROMACHIKA 1 "):
        fault("the manual page has no title line for romachika(1)")


def main():
    checks = {
        "desktop-entry": desktop_entry,
        "metainfo": metainfo,
        "metainfo-relaxed": metainfo_relaxed,
        "lintian": lintian,
        "contents": contents,
        "runpath": runpath,
    }
    if len(sys.argv) < 3 or sys.argv[1] not in checks or (len(sys.argv) > 3 and sys.argv[1] != "runpath"):
        sys.exit(__doc__)
    checks[sys.argv[1]](*sys.argv[2:])
    if faults:
        sys.exit(1)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Every DLL that the unzipped program folder imports is in the folder or is
one of Windows' own system DLLs, and every DLL shipped in the folder is used.

Usage: imports.py FOLDER [OBJDUMP]
Reads the import tables of every .exe and .dll in FOLDER with the MinGW
objdump (default x86_64-w64-mingw32-objdump) and prints what each imports.
Plugins (platforms/, styles/) are loaded by Qt, not imported; the loader finds
the DLLs they import in the program's folder.
"""

import os
import re
import subprocess
import sys

# DLLs that come with every Windows 10 and 11 (in System32), by name in lower
# case. Anything imported and not in the folder must be one of these.
WINDOWS_DLLS = {
    "advapi32.dll", "authz.dll", "comdlg32.dll", "d3d11.dll", "d3d12.dll", "d3d9.dll", "dwmapi.dll",
    "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "mpr.dll", "msvcrt.dll",
    "netapi32.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll",
    "ws2_32.dll", "wtsapi32.dll",
    # API sets: names that the Windows loader (8 and later) maps to system DLLs.
    "api-ms-win-core-synch-l1-2-0.dll", "api-ms-win-core-winrt-l1-1-0.dll",
    "api-ms-win-core-winrt-string-l1-1-0.dll",
}


def imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", out)}, key=str.lower)


def main():
    folder = sys.argv[1]
    objdump = sys.argv[2] if len(sys.argv) > 2 else "x86_64-w64-mingw32-objdump"
    binaries = sorted(os.path.relpath(os.path.join(d, f), folder)
                      for d, _, files in os.walk(folder) for f in files
                      if f.lower().endswith((".exe", ".dll")))
    shipped = {b.lower() for b in binaries if "/" not in b and b.lower().endswith(".dll")}
    results = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        results.append(bool(condition))

    used = set()
    system = set()
    for binary in binaries:
        names = imports(objdump, os.path.join(folder, binary))
        outside = [n for n in names if n not in shipped and n not in WINDOWS_DLLS]
        used.update(n for n in names if n in shipped)
        system.update(n for n in names if n in WINDOWS_DLLS)
        check(not outside, "%s imports %s%s" % (binary, ", ".join(names),
                                                  "; not in the folder nor Windows': " + ", ".join(outside)
                                                  if outside else ""))
    check("romachika.exe" in (b.lower() for b in binaries), "romachika.exe is in the folder")
    unused = sorted(shipped - used)
    check(not unused, "every DLL in the folder is imported%s" % (": not " + ", ".join(unused) if unused else ""))
    print("Windows system DLLs imported: " + ", ".join(sorted(system)))
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()

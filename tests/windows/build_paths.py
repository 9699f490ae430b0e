#!/usr/bin/python3
"""No file of the Windows folder names a folder of the machine it was built on.

Usage: build_paths.py FOLDER PATH...
Looks through every file of FOLDER (the unzipped zip) for each PATH (the
source and build folders, the folder Qt for Windows was built and installed
in), as UTF-8 and as UTF-16 text: such a name would make the files differ
from one machine or folder to the next. Prints one line per check and
"N passed, N failed".
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import Checks  # noqa: E402


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder, paths = sys.argv[1], [os.path.normpath(p) for p in sys.argv[2:]]
    check = Checks()
    files = sorted(os.path.join(d, f) for d, _, names in os.walk(folder) for f in names)
    check(files, "the folder has files (%d)" % len(files))
    for path in paths:
        forms = [path.encode(), path.encode("utf-16-le"), path.replace("/", "\\").encode("utf-16-le")]
        holding = []
        for name in files:
            with open(name, "rb") as f:
                data = f.read()
            if any(form in data for form in forms):
                holding.append(os.path.relpath(name, folder))
        check(not holding, "no file names %s (found in: %s)" % (path, ", ".join(holding) or "none"))
    check.finish()


if __name__ == "__main__":
    main()

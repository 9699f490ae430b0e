#!/usr/bin/python3
"""The page's face, cut twice from one source face, is the same bytes.

Usage: face_cut.py CUT_FACE SOURCE_FACE TEXT...
Cuts SOURCE_FACE to the characters of TEXT... with CUT_FACE (tools/cut-face)
twice, as WOFF2, in processes with other hash seeds and time zones, one
without SOURCE_DATE_EPOCH and one with it. Both cuts are the same bytes, and
the header of each carries the source face's times of creation and change,
neither the time of the cut nor the commit's: the page's release is a digest
of its files, and a face that changed with every build, or with every
commit, made a new release of an unchanged page. Prints one line per check and "N passed, N failed";
exits 77 when fontTools or brotli is missing.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import Checks  # noqa: E402

try:
    import brotli  # noqa: F401  (fontTools writes WOFF2 with it)
    from fontTools.ttLib import TTFont
except ImportError as missing:
    print("SKIP: %s (Debian packages python3-fonttools and python3-brotli; scripts/install-deps installs them)"
          % missing)
    sys.exit(77)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    cut_face, source, texts = sys.argv[1], sys.argv[2], sys.argv[3:]
    check = Checks()
    with tempfile.TemporaryDirectory() as tmp:
        cuts = []
        for n, (seed, zone, epoch) in enumerate((("1", "UTC", None), ("2", "Asia/Tokyo", "1700000000"))):
            out = os.path.join(tmp, "cut%d.woff2" % n)
            env = dict(os.environ, PYTHONHASHSEED=seed, TZ=zone)
            env.pop("SOURCE_DATE_EPOCH", None)
            if epoch:
                env["SOURCE_DATE_EPOCH"] = epoch
            subprocess.run([sys.executable, cut_face, source, out, "Romachika Gothic", *texts], env=env, check=True)
            with open(out, "rb") as f:
                cuts.append(f.read())
        check(cuts[0] == cuts[1], "two cuts are the same bytes (%d and %d bytes)" % (len(cuts[0]), len(cuts[1])))
        original = TTFont(source)["head"]
        for n in range(2):
            head = TTFont(os.path.join(tmp, "cut%d.woff2" % n))["head"]
            check((head.created, head.modified) == (original.created, original.modified),
                  "cut %d: its times of creation and change are the source's (%d %d, %d %d)"
                  % (n + 1, head.created, head.modified, original.created, original.modified))
    check.finish()


if __name__ == "__main__":
    main()

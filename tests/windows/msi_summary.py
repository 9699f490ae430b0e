#!/usr/bin/python3
"""The installer's summary information, read back as Windows reads it.

Usage: msi_summary.py MSI
Reads the summary stream ("\\x05SummaryInformation") of the compound file
and decodes its texts in the code page the summary itself declares (its
property 1), as Windows does for the file's properties: the declared code
page is 932 (Japanese), the subject reads "ロマチカ" and the comments
"ロマチカ のインストーラー", the author "quelbrin"; every text decodes in
that code page. Prints one line per check and "N passed, N failed".
"""

import os
import struct
import sys

import olefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import Checks  # noqa: E402

CODE_PAGE = 932
SUBJECT = "ロマチカ"
COMMENTS = "ロマチカ のインストーラー"
AUTHOR = "quelbrin"
# Property ids of the summary information property set.
PID_CODEPAGE, PID_SUBJECT, PID_AUTHOR, PID_COMMENTS = 1, 3, 4, 6
VT_I2, VT_LPSTR = 2, 30


def properties(stream):
    """The first section's properties: {id: (type, raw value)}, a text's
    value being its bytes without the closing NUL."""
    (offset,) = struct.unpack_from("<I", stream, 28 + 16)
    _size, count = struct.unpack_from("<II", stream, offset)
    found = {}
    for i in range(count):
        pid, at = struct.unpack_from("<II", stream, offset + 8 + 8 * i)
        (kind,) = struct.unpack_from("<I", stream, offset + at)
        if kind == VT_LPSTR:
            (length,) = struct.unpack_from("<I", stream, offset + at + 4)
            found[pid] = (kind, stream[offset + at + 8:offset + at + 8 + length].rstrip(b"\0"))
        elif kind == VT_I2:
            found[pid] = (kind, struct.unpack_from("<h", stream, offset + at + 4)[0])
        else:
            found[pid] = (kind, None)
    return found


def codec(code_page):
    return "utf-8" if code_page == 65001 else "cp%d" % code_page


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    check = Checks()
    with olefile.OleFileIO(sys.argv[1]) as ole:
        stream = ole.openstream("\x05SummaryInformation").read()
    props = properties(stream)
    code_page = props.get(PID_CODEPAGE, (None, None))[1]
    check(code_page == CODE_PAGE, "the summary declares code page %d (%s)" % (CODE_PAGE, code_page))

    def text(pid):
        kind, value = props.get(pid, (None, None))
        if kind != VT_LPSTR or code_page is None:
            return None
        try:
            return value.decode(codec(code_page))
        except (UnicodeDecodeError, LookupError):
            return "(not text in code page %s: %s)" % (code_page, value.hex(" "))

    for pid, wanted, what in ((PID_SUBJECT, SUBJECT, "subject"), (PID_COMMENTS, COMMENTS, "comments"),
                              (PID_AUTHOR, AUTHOR, "author")):
        got = text(pid)
        check(got == wanted, "its %s reads %s in that code page (%s)" % (what, wanted, got))
    undecodable = [pid for pid, (kind, _) in props.items()
                   if kind == VT_LPSTR and text(pid).startswith("(not text")]
    check(not undecodable, "every text of the summary is text in that code page (not: %s)" % undecodable)
    check.finish()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The pointer the X server shows over the keypad: the hand at the desktop's
pointer size, its hot spot on the fingertip, at scale 1 and 2.

Usage: pointer.py PROGRAM   (on the X server in $DISPLAY)
Reads the shown pointer with XFixes GetCursorImage. Sizes are the X server's
pixels: the 144 x 139 picture with its larger side at the pointer size.
"""

import os
import subprocess
import sys
import time

try:
    from Xlib import Xatom, display, error
    from xwindow import find_window
except ImportError as missing:
    sys.exit("pointer.py: the Python module Xlib is missing (Debian package python3-xlib): %s" % missing)

# The centre of the key "5" in the window, in logical pixels.
KEY_5 = (244, 308)

# name, environment, X resources, expected width x height and hot spot
CASES = [
    ("scale 1, no size set", {}, None, (32, 31), (11, 8)),
    ("scale 2, no size set", {"QT_SCALE_FACTOR": "2"}, None, (64, 62), (22, 16)),
    ("scale 1, XCURSOR_SIZE 48", {"XCURSOR_SIZE": "48"}, None, (48, 46), (17, 12)),
    # X11 sizes pointers in screen pixels, whatever Qt's scale.
    ("scale 2, XCURSOR_SIZE 48", {"QT_SCALE_FACTOR": "2", "XCURSOR_SIZE": "48"}, None, (48, 46), (17, 12)),
    ("scale 1, resource Xcursor.size 40", {}, b"Xft.dpi:\t96\nXcursor.size:\t40\n", (40, 39), (14, 10)),
    ("scale 2, XCURSOR_SIZE 24 before resource 40", {"QT_SCALE_FACTOR": "2", "XCURSOR_SIZE": "24"},
     b"Xcursor.size:\t40\n", (24, 23), (8, 6)),
]


def shown_pointer(dpy, size, timeout=5.0):
    """The pointer image once it has the expected size (or the last seen)."""
    deadline = time.monotonic() + timeout
    while True:
        image = dpy.xfixes_get_cursor_image(dpy.screen().root)
        if (image.width, image.height) == size or time.monotonic() > deadline:
            return image
        time.sleep(0.05)


def check_image(image, hot):
    """Faults of the shown picture: alpha other than 0 or 255, and a hot spot
    more than 1 px from an opaque pixel of the topmost opaque row."""
    faults = []
    pixels = list(image.cursor_image)
    alphas = [(p >> 24) & 0xFF for p in pixels]
    if any(a not in (0, 255) for a in alphas):
        faults.append("partly transparent pixels")
    top = next((y for y in range(image.height)
                if any(alphas[y * image.width + x] for x in range(image.width))), None)
    if top is None:
        return faults + ["no opaque pixel"]
    columns = [x for x in range(image.width) if alphas[top * image.width + x]]
    if abs(hot[1] - top) > 1 or not any(abs(hot[0] - x) <= 1 for x in columns):
        faults.append("hot spot %s, fingertip row %d columns %d..%d" % (hot, top, columns[0], columns[-1]))
    return faults


def run(dpy, program, name, env_extra, resources, size, hot):
    root = dpy.screen().root
    resource_manager = dpy.intern_atom("RESOURCE_MANAGER")
    if resources is None:
        root.delete_property(resource_manager)
    else:
        root.change_property(resource_manager, Xatom.STRING, 8, resources)
    dpy.sync()
    env = dict(os.environ)
    for key in ("XCURSOR_SIZE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING"):
        env.pop(key, None)
    env["QT_QPA_PLATFORM"] = "xcb"
    env.update(env_extra)
    scale = int(env_extra.get("QT_SCALE_FACTOR", "1"))
    proc = subprocess.Popen([program], env=env)
    try:
        window = find_window(dpy, proc.pid)
        if window is None:
            print("FAIL  %s: no window" % name)
            return False
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", str(window.id),
                        str(KEY_5[0] * scale), str(KEY_5[1] * scale)], check=True)
        image = shown_pointer(dpy, size)
        got_size = (image.width, image.height)
        got_hot = (image.xhot, image.yhot)
        faults = check_image(image, got_hot)
        if got_size != size:
            faults.append("size %dx%d, expected %dx%d" % (got_size + size))
        if got_hot != hot:
            faults.append("hot spot %s, expected %s" % (got_hot, hot))
        print("%s  %s: %dx%d, hot spot %d,%d%s" % ("FAIL " if faults else "ok   ", name, got_size[0], got_size[1],
                                                   got_hot[0], got_hot[1], "; " + "; ".join(faults) if faults else ""))
        return not faults
    finally:
        proc.kill()
        proc.wait()
        root.delete_property(resource_manager)
        dpy.sync()


def main():
    # One connection for all cases: a server started without -noreset resets
    # when its last client leaves.
    try:
        dpy = display.Display()
    except error.DisplayError as e:
        sys.exit("pointer.py: cannot open the X display %r: %s" % (os.environ.get("DISPLAY", ""), e))
    dpy.xfixes_query_version()  # XFixes answers a client only after this
    results = [run(dpy, sys.argv[1], *case) for case in CASES]
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()

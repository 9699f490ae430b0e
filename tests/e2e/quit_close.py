#!/usr/bin/python3
"""Quit and closing the window end the program at once with status 0, in the
opened window and during a run with both timers armed, as seen from outside.

Usage: quit_close.py PROGRAM   (on the X server in $DISPLAY, with xdotool)
Closing is the request a window manager sends for the close box:
a WM_DELETE_WINDOW client message. Prints how long each exit took.
"""

import os
import subprocess
import sys
import time

from design import CAPTION, FORM_BACK, IN_TITLE, KEY_5, QUIT, START, TITLE_BACK
from waiting import SETTLE_S, wait_until

try:
    from Xlib import X, display, error
    from Xlib.protocol import event
    from xwindow import find_window
except ImportError as missing:
    sys.exit("quit_close.py: the Python module Xlib is missing (Debian package python3-xlib): %s" % missing)


class Pixels:
    """Reads single pixels of a window as (r, g, b), in the screen's root visual."""

    def __init__(self, dpy):
        screen = dpy.screen()
        self.visual = next(v for d in screen.allowed_depths for v in d.visuals
                           if v.visual_id == screen.root_visual)
        self.bytes = next(f.bits_per_pixel for f in dpy.display.info.pixmap_formats
                          if f.depth == screen.root_depth) // 8
        self.order = "little" if dpy.display.info.image_byte_order == X.LSBFirst else "big"

    def __call__(self, window, point):
        data = window.get_image(point[0], point[1], 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        v = int.from_bytes(data[:self.bytes], self.order)

        def channel(mask):
            return (v & mask) >> ((mask & -mask).bit_length() - 1)
        return (channel(self.visual.red_mask), channel(self.visual.green_mask),
                channel(self.visual.blue_mask))


def click(window, *points):
    """Clicks each point, given in the window's own coordinates, in one burst."""
    root = window.query_tree().root
    args = []
    for x, y in points:
        on_screen = root.translate_coords(window, x, y)
        args += ["mousemove", "--sync", str(on_screen.x), str(on_screen.y), "mousedown", "1", "mouseup", "1"]
    subprocess.run(["xdotool", *args], check=True)


def close(dpy, window):
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    dpy.flush()


def run(dpy, pixel, program, phase, how):
    def fail(what):
        print("FAIL  %s, %s: %s" % (how, phase, what))
        return False

    proc = subprocess.Popen([program])
    try:
        window = find_window(dpy, proc.pid, SETTLE_S)
        if window is None:
            return fail("no mapped window within %.0f s" % SETTLE_S)
        name = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
        if name is None or name.value.decode("utf-8") != CAPTION:
            return fail("caption %r" % (name and name.value))
        # Desktops read the class as Latin-1 and show it where no desktop entry
        # names the program: ASCII only, and the instance the desktop entry's
        # StartupWMClass names.
        wm_class = window.get_full_property(dpy.intern_atom("WM_CLASS"), X.AnyPropertyType)
        if wm_class is None or bytes(wm_class.value) != b"romachika\0romachika\0":
            return fail("WM_CLASS %r, not romachika, romachika" % (wm_class and bytes(wm_class.value)))
        if not wait_until(lambda: pixel(window, IN_TITLE) == TITLE_BACK, SETTLE_S):
            return fail("the opened window is not drawn: %s in the title" % (pixel(window, IN_TITLE),))
        first = []
        if phase == "during a run":
            click(window, START)
            if not wait_until(lambda: pixel(window, IN_TITLE) == FORM_BACK, SETTLE_S):
                return fail("Start does not hide the title")
            # The press arms the advance, 100 ms ahead; Quit or the close request
            # follows at once, so both timers are armed when it arrives.
            first = [KEY_5]
        started = time.monotonic()
        if how == "Quit":
            click(window, *first, QUIT)
        else:
            if first:
                click(window, *first)
            close(dpy, window)
        status = proc.wait(timeout=SETTLE_S)
        ms = 1000 * (time.monotonic() - started)
        if status != 0:
            return fail("exit status %d after %.1f ms" % (status, ms))
        print("ok    %s, %s: exit status 0 after %.1f ms" % (how, phase, ms))
        return True
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    try:
        dpy = display.Display()
    except error.DisplayError as e:
        sys.exit("quit_close.py: cannot open the X display %r: %s" % (os.environ.get("DISPLAY", ""), e))
    # One connection for the whole run: the server then always has a client,
    # and every case's program starts on a server in the same state.
    try:
        pixel = Pixels(dpy)
        results = [run(dpy, pixel, sys.argv[1], phase, how)
                   for how in ("Quit", "close") for phase in ("opened", "during a run")]
    finally:
        dpy.close()
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()

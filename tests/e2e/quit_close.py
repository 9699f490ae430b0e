#!/usr/bin/python3
"""Quit and closing the window end the program at once with status 0, in the
opened window and during a run with both timers armed, as seen from outside.

Usage: quit_close.py PROGRAM   (on the X server in $DISPLAY)
Closing is the request a window manager sends for the close box:
a WM_DELETE_WINDOW client message. Prints how long each exit took.
"""

import subprocess
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

from xwindow import find_window

# Centres of Start, Quit and the key "5" in the window, in pixels.
START = (412, 340)
QUIT = (412, 404)
KEY_5 = (244, 308)
CAPTION = "quelbrinギャラリー\u3000ロマチカ"


def click(window, point):
    """Clicks a point given in the window's own coordinates."""
    on_screen = window.query_tree().root.translate_coords(window, point[0], point[1])
    subprocess.run(["xdotool", "mousemove", "--sync", str(on_screen.x), str(on_screen.y),
                    "mousedown", "1", "mouseup", "1"], check=True)


def close(dpy, window):
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    dpy.flush()


def run(program, phase, how):
    dpy = display.Display()
    proc = subprocess.Popen([program])
    try:
        window = find_window(dpy, proc.pid)
        if window is None:
            print("FAIL  %s, %s: no window" % (how, phase))
            return False
        name = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
        if name is None or name.value.decode("utf-8") != CAPTION:
            print("FAIL  %s, %s: caption %r" % (how, phase, name and name.value))
            return False
        time.sleep(0.3)
        if phase == "during a run":
            click(window, START)
            time.sleep(0.2)
            click(window, KEY_5)    # arms the advance: both timers are armed now
        started = time.monotonic()
        if how == "Quit":
            click(window, QUIT)
        else:
            close(dpy, window)
        status = proc.wait(timeout=5)
        ms = 1000 * (time.monotonic() - started)
        ok = status == 0
        print("%s  %s, %s: exit status %d after %.1f ms" % ("ok   " if ok else "FAIL ", how, phase, status, ms))
        return ok
    finally:
        if proc.poll() is None:
            proc.kill()
        dpy.close()


def main():
    results = [run(sys.argv[1], phase, how)
               for how in ("Quit", "close") for phase in ("opened", "during a run")]
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()

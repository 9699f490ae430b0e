#!/usr/bin/python3
"""The window within the screen's available area on X11, under a window
manager with a taskbar-like panel.

Usage: fit.py PROGRAM SCREENSHOTS   (on a 1366 x 768 X server in $DISPLAY,
                                     with openbox and xdotool)
Starts openbox and a 40 px panel along the bottom edge that reserves its
strip (tests/e2e/panel.py), then opens the program at 100 %, 125 % and 150 %
(Xft.dpi 96, 120 and 144, by which Qt scales) and reads the window's outer
rectangle, frame included, from the X server. At 100 % the window fits and
opens exactly at its place, 221, 114; at 125 % and 150 % that place would put
its foot under the panel or off the screen, and it moves up just enough, or
to the top where it is taller than the work area. The keypad, Start and Quit
lie in the work area each time; Quit ends the program with status 0. Keeps a
screenshot of the screen per scale in SCREENSHOTS. Prints one line per check
and "N passed, N failed".
"""

import os
import subprocess
import sys

from checks import Checks
from design import QUIT
from waiting import SETTLE_S, wait_until

try:
    from Xlib import X, display, error
    from panel import Desktop
    from screen import Screenshot
except ImportError as missing:
    sys.exit("fit.py: the Python module Xlib is missing (Debian package python3-xlib): %s" % missing)

PLACE = (221, 114)   # the frame's described place, in pixels at 100 %
# The keypad, Start and Quit together, in the client area, in pixels at 100 %:
# left, top, right, bottom.
CONTROLS = (176, 240, 457, 425)


def client_of(dpy, pid):
    """The window of process `pid` that the window manager manages and has mapped, or None."""
    def prop(window, name):
        value = window.get_full_property(dpy.intern_atom(name), X.AnyPropertyType)
        return list(value.value) if value else []
    for wid in prop(dpy.screen().root, "_NET_CLIENT_LIST"):
        window = dpy.create_resource_object("window", wid)
        try:
            if prop(window, "_NET_WM_PID")[:1] == [pid] and window.get_attributes().map_state == X.IsViewable:
                return window
        except error.BadWindow:
            pass    # gone since the list was read
    return None


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


def main():
    program, screenshots = sys.argv[1], sys.argv[2]
    os.makedirs(screenshots, exist_ok=True)
    check = Checks()

    dpy = display.Display()
    desktop = Desktop(dpy)
    area = desktop.area
    print("work area %d,%d %dx%d on a screen of %dx%d" % (*area, dpy.screen().width_in_pixels,
                                                          dpy.screen().height_in_pixels))
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_SCALE_FACTOR", None)
    try:
        for percent in (100, 125, 150):
            scale = percent / 100
            desktop.set_dpi(96 * percent // 100)
            proc = subprocess.Popen([program], env=env)
            try:
                window = wait_until(lambda: client_of(dpy, proc.pid), SETTLE_S)
                if not check(window is not None, "%d %%: the window appears" % percent):
                    continue
                width = window.get_geometry().width
                check(abs(width - 491 * scale) <= 1, "%d %%: the window is %d px wide, scaled" % (percent, width))

                def placed():
                    frame = desktop.frame(window)
                    if frame is None:
                        return None
                    x, y, w, h = frame
                    if percent == 100:
                        return frame if (x, y) == PLACE and inside(frame, area) else None
                    # Moved just enough: its left edge kept (to Qt's rounding
                    # of its scaled frame), its foot on the work area's or,
                    # taller than that, its top on the area's.
                    if abs(x - PLACE[0] * scale) > 2 or not inside((x, area[1], w, min(h, area[3])), area):
                        return None
                    return frame if y + h == area[1] + area[3] or (h > area[3] and y == area[1]) else None
                frame = wait_until(placed, SETTLE_S, 0.05)
                seen = frame or desktop.frame(window)
                x, y, w, h = seen if seen else (0, 0, 0, 0)
                if percent == 100:
                    check(frame is not None, "100 %%: the frame fits and stays at %d, %d (%d,%d %dx%d)"
                          % (*PLACE, x, y, w, h))
                else:
                    # Where the window would have opened: its described place.
                    described = (round(PLACE[0] * scale), round(PLACE[1] * scale), w, h)
                    check(not inside(described, area),
                          "%d %%: at its described place the %dx%d frame would leave the work area" % (percent, w, h))
                    check(frame is not None, "%d %%: the frame moves up just enough, %s (%d,%d %dx%d)"
                          % (percent, "to the top of the work area, %d px taller" % (h - area[3]) if h > area[3]
                             else "its foot on the work area's", x, y, w, h))
                at = dpy.screen().root.translate_coords(window, 0, 0)
                left, top, right, bottom = (round(v * scale) for v in CONTROLS)
                controls = (at.x + left, at.y + top, right - left, bottom - top)
                check(inside(controls, area), "%d %%: keypad, Start and Quit in the work area (%d,%d %dx%d)"
                      % (percent, *controls))
                Screenshot("-root").png(os.path.join(screenshots, "x11-panel-%d.png" % percent))
                subprocess.run(["xdotool", "mousemove", "--sync", str(at.x + round(QUIT[0] * scale)),
                                str(at.y + round(QUIT[1] * scale)), "click", "1"], check=True)
                try:
                    status = proc.wait(timeout=SETTLE_S)
                except subprocess.TimeoutExpired:
                    status = None
                check(status == 0, "%d %%: Quit ends the program with exit status %s" % (percent, status))
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
    finally:
        desktop.close()
    check.finish()


if __name__ == "__main__":
    main()

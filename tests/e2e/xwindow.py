"""Finding the program's window on the X server, for the end-to-end tests."""

import time

from Xlib import X, error


def mapped_window(dpy, pid):
    """The mapped top-level window of process `pid` as the server has it now, or None."""
    net_wm_pid = dpy.intern_atom("_NET_WM_PID")
    for w in dpy.screen().root.query_tree().children:
        try:
            prop = w.get_full_property(net_wm_pid, X.AnyPropertyType)
            if prop and prop.value[0] == pid and w.get_attributes().map_state == X.IsViewable:
                return w
        except error.BadWindow:
            pass    # destroyed since the tree was read: an earlier case's program going away
    return None


def find_window(dpy, pid, timeout=10.0):
    """The mapped top-level window of process `pid`, waiting up to `timeout` s; None if it never shows."""
    deadline = time.monotonic() + timeout
    while True:
        window = mapped_window(dpy, pid)
        if window is not None or time.monotonic() >= deadline:
            return window
        time.sleep(0.05)

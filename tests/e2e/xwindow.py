"""Finding the program's window on the X server, for the end-to-end tests."""

import time

from Xlib import X


def find_window(dpy, pid, timeout=10.0):
    """The mapped top-level window of process `pid`."""
    net_wm_pid = dpy.intern_atom("_NET_WM_PID")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for w in dpy.screen().root.query_tree().children:
            prop = w.get_full_property(net_wm_pid, X.AnyPropertyType)
            if prop and prop.value[0] == pid and w.get_attributes().map_state == X.IsViewable:
                return w
        time.sleep(0.05)
    return None

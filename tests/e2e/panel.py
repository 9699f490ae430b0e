"""A desktop of a window manager and a taskbar-like panel on the X server in
$DISPLAY, for the tests of where windows open."""

import os
import subprocess
import tempfile

from waiting import wait_until

from Xlib import X, Xatom

PANEL_HEIGHT = 40
PANEL_COLOUR = 0x2F4F8F   # a pixel value of a 24-bit TrueColor screen: a dark blue


class Desktop:
    """openbox with a panel along the bottom edge that reserves its strip, as
    a desktop's taskbar does (_NET_WM_STRUT_PARTIAL on a dock window): the
    window manager reports the rest of the screen as the work area. openbox
    keeps what it writes in a home folder of its own, removed afterwards."""

    def __init__(self, dpy):
        self.dpy = dpy
        self.root = dpy.screen().root
        self.home = tempfile.TemporaryDirectory()
        env = dict(os.environ, HOME=self.home.name, XDG_CONFIG_HOME=os.path.join(self.home.name, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home.name, ".cache"))
        # openbox runs its start-up command once it manages windows; a window
        # mapped earlier may go unmanaged.
        ready = os.path.join(self.home.name, "ready")
        self.wm = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + ready], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(ready), 20):
            self.close()
            raise SystemExit("panel.py: openbox did not start")
        width, height = dpy.screen().width_in_pixels, dpy.screen().height_in_pixels
        self.panel = self.root.create_window(0, height - PANEL_HEIGHT, width, PANEL_HEIGHT, 0,
                                             X.CopyFromParent, X.InputOutput, X.CopyFromParent,
                                             background_pixel=PANEL_COLOUR)
        atom = dpy.intern_atom
        self.panel.change_property(atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32, [atom("_NET_WM_WINDOW_TYPE_DOCK")])
        # left, right, top, bottom; then the ends of each strip along its edge.
        self.panel.change_property(atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                                   [0, 0, 0, PANEL_HEIGHT, 0, 0, 0, 0, 0, 0, 0, width - 1])
        self.panel.change_property(atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, 0, PANEL_HEIGHT])
        self.panel.set_wm_normal_hints(flags=1, x=0, y=height - PANEL_HEIGHT)   # USPosition
        self.panel.map()
        dpy.flush()
        self.area = wait_until(lambda: self.work_area() if self.work_area() == (0, 0, width, height - PANEL_HEIGHT)
                               else None, 20)
        if self.area is None:
            found = self.work_area()
            self.close()
            raise SystemExit("panel.py: the work area is %s, not the screen less the panel" % (found,))

    def prop(self, window, name):
        value = window.get_full_property(self.dpy.intern_atom(name), X.AnyPropertyType)
        return list(value.value) if value else None

    def work_area(self):
        """The work area the window manager reports: x, y, width, height."""
        value = self.prop(self.root, "_NET_WORKAREA")
        return tuple(value[:4]) if value else None

    def frame(self, window):
        """The outer rectangle of a managed window, frame included: x, y, width, height; None before it is framed."""
        extents = self.prop(window, "_NET_FRAME_EXTENTS")
        if not extents:
            return None
        left, right, top, bottom = extents
        geometry = window.get_geometry()
        at = self.root.translate_coords(window, 0, 0)
        return (at.x - left, at.y - top, geometry.width + left + right, geometry.height + top + bottom)

    def set_dpi(self, dpi):
        """Xft.dpi for programs started from now on, as a desktop's scale setting sets it."""
        self.root.change_property(Xatom.RESOURCE_MANAGER, Xatom.STRING, 8, ("Xft.dpi:\t%d\n" % dpi).encode())
        self.dpy.flush()

    def close(self):
        self.wm.terminate()
        self.wm.wait()
        self.home.cleanup()

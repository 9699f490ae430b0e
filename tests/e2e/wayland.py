#!/usr/bin/python3
"""The program as a native Wayland client, on a headless sway of its own with
no X server at all (XWayland off, DISPLAY unset), as seen from outside.

Usage: wayland.py PROGRAM

Cases:
- opened: the window shows with its caption, the application id ロマチカ
  (no desktop entry installed, as from a build tree), the client area of its
  design, through xdg-shell (so not through XWayland), and is drawn; the
  compositor's close request (swaymsg kill) ends the program with exit
  status 0.
- a run, with the desktop entry installed in the user's data folder: the
  application id is the entry's; Start, then the key "5", clicked with sway's
  seat pointer; the strip moves on (screenshots taken with grim); Quit ends
  the program with 0.

The compositor and the program run with a private XDG_RUNTIME_DIR and HOME.
sway refuses to run as root, so when this script runs as root both run as
the user nobody (setpriv), keeping of root's powers only CAP_DAC_READ_SEARCH:
reading and searching through directories that only root may enter, such as
a build tree in root's home or the root directory of a fresh chroot (mode
0700); they can write nothing of root's. The program gets this process's
environment less every display variable, plus QT_QPA_PLATFORM=wayland. What
sway prints goes to e2e-wayland-sway.log in the working directory.
"""

import ctypes
import glob
import json
import os
import pwd
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

from design import CAPTION, FORM_BACK, IN_TITLE, KEY_5, QUIT, START, TITLE_BACK
from waiting import SETTLE_S, wait_until

USER = "nobody"
LOG = "e2e-wayland-sway.log"

# The application id: the desktop entry's name where it is installed, else the
# program's name as a desktop shows it.
APP_ID = "com.example.quelbrin.romachika"
NAME = "ロマチカ"
# The client area, 7365 x 8475 twips at 15 twips a pixel.
CLIENT = (491, 565)
# Text boxes in the client area as (left, top, width, height), in pixels.
TEXT4 = (48, 72, 65, 65)
TEXT1 = (128, 64, 81, 74)
TEXT2 = (224, 64, 81, 74)
TEXT5 = (320, 72, 65, 65)
TEXT6 = (400, 72, 65, 65)
TEXT7 = (96, 152, 57, 57)
TEXT3 = (184, 152, 57, 58)
# Pixels kept clear of a text box's edge: its frame, which focus redraws.
INSET = 4
PR_SET_PDEATHSIG = 1

SWAY_CONFIG = """\
xwayland disable
output * mode 1280x1024 position 0 0 scale 1
default_border none
default_floating_border none
# Windows keep the size they ask for, as on a floating desktop.
for_window [title=".*"] floating enable
"""


def end_with_parent():
    """In a child before it runs its program: SIGTERM when this script ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def how_ended(status):
    return "killed by %s" % signal.Signals(-status).name if status < 0 else "exit status %d" % status


class VirtualPointer:
    """A pointer device added to the compositor's seat through the
    zwlr_virtual_pointer_manager_v1 protocol, for as long as this object is
    open. A headless compositor has no input device of its own, and without a
    pointer its seat offers clients none: the seat's cursor (moved and pressed
    with swaymsg) reaches a client only while a pointer device is there. The
    few requests this needs are written in the Wayland wire format directly."""

    MANAGER = "zwlr_virtual_pointer_manager_v1"

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 2                                # 1 is wl_display
        registry = self.new_id()
        self.send(1, 1, struct.pack("=I", registry))    # wl_display.get_registry
        globals_ = {}
        for obj, opcode, body in self.roundtrip():
            if obj == registry and opcode == 0:         # wl_registry.global
                name, = struct.unpack_from("=I", body)
                interface, offset = self.string(body, 4)
                version, = struct.unpack_from("=I", body, offset)
                globals_[interface] = (name, version)
        if self.MANAGER not in globals_:
            self.sock.close()
            raise RuntimeError("the compositor offers no %s" % self.MANAGER)
        name, _version = globals_[self.MANAGER]
        manager = self.new_id()
        self.send(registry, 0, struct.pack("=I", name) + self.pack_string(self.MANAGER)
                  + struct.pack("=II", 1, manager))     # wl_registry.bind, version 1
        # create_virtual_pointer(seat: none, the compositor's default; id)
        self.send(manager, 0, struct.pack("=II", 0, self.new_id()))
        for obj, opcode, body in self.roundtrip():
            if obj == 1 and opcode == 0:                # wl_display.error
                message, _ = self.string(body, 8)
                self.sock.close()
                raise RuntimeError("the compositor refused the virtual pointer: %s" % message)

    def close(self):
        self.sock.close()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, body):
        self.sock.sendall(struct.pack("=II", obj, (8 + len(body)) << 16 | opcode) + body)

    @staticmethod
    def pack_string(text):
        data = text.encode() + b"\0"
        return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)

    @staticmethod
    def string(body, offset):
        length, = struct.unpack_from("=I", body, offset)
        start = offset + 4
        return body[start:start + length - 1].decode(), start + length + (-length % 4)

    def roundtrip(self):
        """The events that arrive until the compositor has handled every request sent so far."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("=I", callback))    # wl_display.sync
        events = []
        self.sock.settimeout(SETTLE_S)
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < struct.unpack_from("=I", self.buffer, 4)[0] >> 16:
                chunk = self.sock.recv(4096)
                if not chunk:
                    return events
                self.buffer += chunk
            obj, size_opcode = struct.unpack_from("=II", self.buffer)
            size = size_opcode >> 16
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == callback:                          # wl_callback.done
                return events
            events.append((obj, size_opcode & 0xFFFF, body))


class Sway:
    """A headless sway with its own runtime directory, and the tools that talk to it."""

    def __init__(self, tmp, user):
        self.user = user
        self.runtime = os.path.join(tmp, "runtime")
        self.home = os.path.join(tmp, "home")
        for d in (self.runtime, self.home):
            os.mkdir(d, 0o700)
            if user:
                os.chown(d, user.pw_uid, user.pw_gid)
        config = os.path.join(tmp, "sway.conf")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG)
        os.chmod(config, 0o644)
        env = self.base_env(os.environ)
        # The headless backend with the software renderer: no GPU, no input
        # devices, no seat of a login session.
        env.update(WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        with open(LOG, "w") as log:
            self.proc = self.start(["sway", "-c", config], env=env, stdout=log, stderr=subprocess.STDOUT)
        self.display = self.env = None

    def wait_ready(self):
        ready = wait_until(self.sockets, timeout=30)
        if ready is None:
            raise RuntimeError("sway did not answer within 30 s (its output: %s)" % os.path.abspath(LOG))
        ipc, self.display = ready
        self.env = dict(self.base_env(os.environ), WAYLAND_DISPLAY=os.path.basename(self.display),
                        SWAYSOCK=ipc)

    def base_env(self, env):
        env = {k: v for k, v in env.items()
               if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK")}
        env.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.home)
        return env

    def start(self, command, **popen):
        """A process of the compositor's user, ended with this script should it
        be killed (as by a test time-out)."""
        if self.user is None:
            return subprocess.Popen(command, stdin=subprocess.DEVNULL, preexec_fn=end_with_parent, **popen)
        # no_setuid_fixup: access(), as libraries use it, then counts the
        # capability too, as open() and exec do.
        drop = ["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid, "--clear-groups",
                "--securebits=+no_setuid_fixup", "--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search",
                "--no-new-privs", "--pdeathsig=SIGTERM", "--"]
        return subprocess.Popen(drop + command, stdin=subprocess.DEVNULL, **popen)

    def sockets(self):
        """(IPC socket, Wayland socket) once sway answers on both; None before."""
        if self.proc.poll() is not None:
            raise RuntimeError("sway ended, %s (its output: %s)"
                               % (how_ended(self.proc.returncode), os.path.abspath(LOG)))
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        display = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
        if not ipc or not display:
            return None
        env = dict(os.environ, SWAYSOCK=ipc[0])
        answer = subprocess.run(["swaymsg", "-t", "get_outputs"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return (ipc[0], display[0]) if answer.returncode == 0 else None

    def msg(self, *args):
        return subprocess.run(["swaymsg", *args], env=self.env, check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    def views(self):
        """Every window in sway's tree, as the tree describes it."""
        found = []

        def walk(node):
            if node.get("pid") is not None:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.msg("-t", "get_tree")))
        return found

    def view_of(self, pid):
        return next((v for v in self.views() if v["pid"] == pid), None)

    def click(self, x, y):
        self.msg("seat", "-", "cursor", "set", str(x), str(y))
        self.msg("seat", "-", "cursor", "press", "button1")
        self.msg("seat", "-", "cursor", "release", "button1")

    def grab(self, rect):
        """The pixels of the layout rectangle `rect` as a Picture."""
        x, y, w, h = rect
        ppm = subprocess.run(["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (x, y, w, h), "-"],
                             env=self.env, check=True, stdout=subprocess.PIPE).stdout
        return Picture(ppm)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=SETTLE_S)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Picture:
    """A binary PPM (P6, 8 bits a channel), read as rows of (r, g, b)."""

    def __init__(self, ppm):
        fields = []
        offset = 0
        while len(fields) < 4:
            while ppm[offset:offset + 1].isspace():
                offset += 1
            end = offset
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[offset:end])
            offset = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM: %r" % fields)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[offset + 1:]

    def pixel(self, point):
        i = 3 * (point[1] * self.width + point[0])
        return tuple(self.data[i:i + 3])

    def inside(self, box):
        """The pixels of a text box's inside, away from its frame, row by row."""
        left, top, width, height = box
        return [bytes(self.data[3 * (y * self.width + left + INSET):3 * (y * self.width + left + width - INSET)])
                for y in range(top + INSET, top + height - INSET)]

    def blank(self, box):
        """Whether a text box's inside is one colour: it shows no text."""
        return len({row[i:i + 3] for row in self.inside(box) for i in range(0, len(row), 3)}) == 1


class Program:
    """One start of the program on the compositor."""

    def __init__(self, sway, path, entry):
        # The data folders the program looks for its desktop entry in: the
        # home's (where the entry is put when `entry`) and an empty one.
        data_home = os.path.join(sway.home, ".local", "share")
        data_dirs = os.path.join(sway.home, "no-entries")
        applications = os.path.join(data_home, "applications")
        for d in (applications, data_dirs):
            os.makedirs(d, 0o755, exist_ok=True)
        desktop = os.path.join(applications, APP_ID + ".desktop")
        if entry:
            with open(desktop, "w", encoding="utf-8") as f:
                f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=romachika\n" % NAME)
            os.chmod(desktop, 0o644)
        elif os.path.exists(desktop):
            os.remove(desktop)
        env = dict(sway.env, QT_QPA_PLATFORM="wayland", XDG_DATA_HOME=data_home, XDG_DATA_DIRS=data_dirs)
        self.app_id = APP_ID if entry else NAME
        self.sway = sway
        self.proc = sway.start([path], env=env)
        self.view = None

    def window(self):
        """The program's window once sway has it mapped; None if it never shows or the program ends."""
        def mapped():
            if self.proc.poll() is not None:
                return "ended"
            return self.sway.view_of(self.proc.pid)
        view = wait_until(mapped)
        self.view = view if isinstance(view, dict) else None
        return self.view

    def origin(self):
        return self.view["rect"]["x"], self.view["rect"]["y"]

    def grab(self):
        x, y = self.origin()
        return self.sway.grab((x, y) + CLIENT)

    def click(self, point):
        x, y = self.origin()
        self.sway.click(x + point[0], y + point[1])

    def wait(self):
        """The exit status within SETTLE_S, or None if the program is still running."""
        try:
            return self.proc.wait(timeout=SETTLE_S)
        except subprocess.TimeoutExpired:
            return None

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Failed(Exception):
    """What a case saw instead of what it expected."""


def open_window(program):
    """The checks every case starts with: the window shows as designed and is drawn."""
    view = program.window()
    if view is None:
        status = program.proc.poll()
        raise Failed("no window within %.0f s" % SETTLE_S if status is None
                     else "the program ended (%s) before its window showed" % how_ended(status))
    if view.get("name") != CAPTION:
        raise Failed("caption %r" % view.get("name"))
    if view.get("app_id") != program.app_id:
        raise Failed("application id %r, not %r" % (view.get("app_id"), program.app_id))
    if view.get("shell") != "xdg_shell":
        raise Failed("shell %r: not a native Wayland window" % view.get("shell"))
    size = (view["rect"]["width"], view["rect"]["height"])
    if size != CLIENT:
        raise Failed("window %dx%d, not %dx%d" % (size + CLIENT))
    if not wait_until(lambda: program.grab().pixel(IN_TITLE) == TITLE_BACK):
        raise Failed("the opened window is not drawn: %s in the title" % (program.grab().pixel(IN_TITLE),))


def ends_with_0(program, what, act):
    """Milliseconds from `act` until the program has ended with exit status 0."""
    started = time.monotonic()
    act()
    status = program.wait()
    ms = 1000 * (time.monotonic() - started)
    if status is None:
        # Whether the window went tells a request that was never handled from
        # a program that hangs while it ends.
        shown = program.sway.view_of(program.proc.pid) is not None
        raise Failed("still running %.0f s after %s, %s" % (
            SETTLE_S, what, "its window still shown" if shown else "its window gone"))
    if status != 0:
        raise Failed("%s after %s" % (how_ended(status), what))
    return ms


def opened_then_closed(sway, program):
    open_window(program)
    ms = ends_with_0(program, "the close request", lambda: sway.msg("[pid=%d]" % program.proc.pid, "kill"))
    return "%s, %dx%d, app id %s; exit status 0 after %.1f ms" % (CAPTION, *CLIENT, program.app_id, ms)


def start_key_quit(sway, program):
    open_window(program)
    program.click(START)
    if not wait_until(lambda: program.grab().pixel(IN_TITLE) == FORM_BACK):
        raise Failed("Start does not hide the title")
    before = program.grab()
    if before.blank(TEXT1) or before.blank(TEXT2) or not before.blank(TEXT4) or not before.blank(TEXT7):
        raise Failed("after Start the pair is not shown, or the digit before it or an old answer is")
    program.click(KEY_5)

    # The advance: each digit one box to the left, the answer one box along.
    def moved_on():
        after = program.grab()
        return (after.inside(TEXT1) == before.inside(TEXT2) and after.inside(TEXT5) == before.inside(TEXT6)
                and not after.blank(TEXT4) and not after.blank(TEXT7) and after.blank(TEXT3))
    if not wait_until(moved_on):
        raise Failed("the strip did not move on after the key")
    ms = ends_with_0(program, "Quit", lambda: program.click(QUIT))
    return "app id %s; the strip moved on; exit status 0 after %.1f ms" % (program.app_id, ms)


CASES = [
    ("opened, close request", opened_then_closed, False),
    ("with the desktop entry: Start, key 5, Quit", start_key_quit, True),
]


def run(sway, path, name, case, entry):
    program = Program(sway, path, entry)
    try:
        print("ok    %s: %s" % (name, case(sway, program)))
        return True
    except Failed as what:
        print("FAIL  %s: %s" % (name, what))
        return False
    finally:
        program.end()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: wayland.py PROGRAM")
    needs = ["sway", "swaymsg", "grim"]
    user = None
    if os.geteuid() == 0:
        needs.append("setpriv")
        try:
            user = pwd.getpwnam(USER)
        except KeyError:
            sys.exit("wayland.py: no user %s to run sway as (sway refuses to run as root)" % USER)
    missing = [p for p in needs if shutil.which(p) is None]
    if missing:
        sys.exit("wayland.py: not installed: %s (scripts/install-deps installs what the tests need)"
                 % " ".join(missing))

    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o755)
        sway = Sway(tmp, user)
        pointer = None
        try:
            sway.wait_ready()
            # Before the first client: the program then finds a pointer on the seat from its start.
            pointer = VirtualPointer(sway.display)
            results = [run(sway, program, *case) for case in CASES]
        except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
            sys.exit("wayland.py: %s" % e)
        finally:
            if pointer:
                pointer.close()
            sway.stop()
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("wayland.py: stopped"))
    main()

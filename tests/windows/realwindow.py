#!/usr/bin/python3
"""The Windows program's real window under Wine, driven from outside.

Usage: realwindow.py EXE SCREENSHOTS   (on the X server in $DISPLAY, in the
                                       Wine prefix $WINEPREFIX with Wine's
                                       home $HOME, with xdotool and xwd)
Starts EXE (romachika.exe in the unzipped folder, with only the DLLs beside
it) as a user does, clicks with the X server's own pointer (xdotool) and reads
the window from screenshots (xwd) at places and in colours typed from the
window's design. One whole run: the window opens with its caption and its
elements' colours in place; Start hides the title and shows digits in the
strip; a key press moves the answer along the answer row and the strip along
by one; sixty seconds after Start the results and the rating show; Quit ends
the program with exit status 0. Nothing is written in the Wine prefix or in
Wine's home, which stand for the rest of the system. Keeps the window's screenshots at the
opening and after the run in SCREENSHOTS as PNG files. Prints one line per
check and "N passed, N failed".
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import Checks  # noqa: E402
from screen import Screenshot  # noqa: E402
from design import CAPTION, FORM_BACK, LIGHT_YELLOW, MAGENTA, RATING_BACK, TITLE_BACK, WHITE  # noqa: E402
from waiting import wait_until  # noqa: E402

CLIENT = (7365, 8475)
RUN_S = 60.0
# How long the program may take to show something before a check fails: a
# deadline for waiting on a condition, never a delay of its own.
SETTLE_S = 20.0

# Places in twips (15 to a pixel at 96 dpi): left, top, width, height.
LABEL2 = (1440, 120, 4335, 615)
TEXT4 = (720, 1080, 975, 975)
TEXT1 = (1920, 960, 1215, 1110)
TEXT2 = (3360, 960, 1215, 1110)
TEXT5 = (4800, 1080, 975, 975)
TEXT6 = (6000, 1080, 975, 975)
TEXT8 = (120, 2280, 855, 855)
TEXT7 = (1440, 2280, 855, 855)
TEXT3 = (2760, 2280, 855, 870)
TEXT9 = (240, 4200, 2175, 615)
TEXT11 = (240, 4920, 2175, 615)
TEXT10 = (240, 5640, 2175, 615)
LABEL3 = (2520, 3600, 2775, 2775)
LABEL4 = (4080, 5760, 615, 615)
KEYS = {7: (2640, 3600, 615, 615), 8: (3360, 3600, 615, 615), 9: (4080, 3600, 615, 615),
        4: (2640, 4320, 615, 615), 5: (3360, 4320, 615, 615), 6: (4080, 4320, 615, 615),
        1: (2640, 5040, 615, 615), 2: (3360, 5040, 615, 615), 3: (4080, 5040, 615, 615),
        0: (2640, 5760, 1335, 615)}
COMMAND1 = (5520, 4800, 1335, 615)
COMMAND2 = (5520, 5760, 1335, 615)

# Colours as (red, green, blue).
TITLE_TEXT = (0, 192, 0)
DIM_BACK = (128, 128, 128)
DIM_TEXT = (192, 192, 192)
KEY_BACK = (192, 255, 192)


def px(twips):
    return twips // 15


def rect(place):
    return tuple(px(v) for v in place)


def near(place, dx, dy):
    """A point `dx`, `dy` pixels inside the corner of `place`; negative counts from the far edge."""
    left, top, width, height = rect(place)
    return (left + dx if dx >= 0 else left + width + dx, top + dy if dy >= 0 else top + height + dy)


def centre(place):
    left, top, width, height = rect(place)
    return (left + width // 2, top + height // 2)


class Shot(Screenshot):
    """A screenshot of one window."""

    def __init__(self, window):
        super().__init__("-id", window)

    def box(self, place, margin=4):
        """The pixels inside an element, `margin` pixels clear of its edges, row by row."""
        left, top, width, height = rect(place)
        return [[self(x, y) for x in range(left + margin, left + width - margin)]
                for y in range(top + margin, top + height - margin)]

    def count(self, place, predicate, margin=4):
        return sum(predicate(p) for row in self.box(place, margin) for p in row)



def dark(p):
    return sum(p) < 150


def is_(colour):
    return lambda p: p == colour


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8")).stdout


# The machine's device and driver database, which Wine's own services fill in
# and renew (a monitor's properties, the display driver's date) whenever a
# desktop starts on a display. Older Wine stores it under CurrentControlSet,
# newer Wine (10) under ControlSet001, which CurrentControlSet links to.
WINE_DEVICE_KEYS = ("[System\\\\CurrentControlSet\\\\", "[System\\\\ControlSet001\\\\")


def registry_and_files(prefix, home):
    """What the Wine prefix and Wine's home hold: the files with size and time, the registry values by key."""
    state = {}
    # Not the caches the libraries under Wine keep there, Mesa's shaders among them.
    cache = os.environ.get("XDG_CACHE_HOME", os.path.join(home, ".cache"))
    for top in (os.path.join(prefix, "drive_c"), home):
        for d, dirs, files in os.walk(top):
            dirs[:] = [x for x in dirs if os.path.join(d, x) != cache]
            for f in files:
                path = os.path.join(d, f)
                try:
                    st = os.lstat(path)
                except FileNotFoundError:
                    continue
                state[path] = (st.st_size, st.st_mtime_ns)
    for hive in ("system.reg", "user.reg", "userdef.reg"):
        key = None
        with open(os.path.join(prefix, hive), encoding="utf-8", errors="replace") as f:
            for line in f.read().splitlines():
                if line.startswith("["):
                    # "[name] time": the time of the key's last write, which
                    # Wine renews when it writes an unchanged value again.
                    key = line.rsplit("] ", 1)[0] + "]"
                elif key and line and not line.startswith(("#", ";")) and not key.startswith(WINE_DEVICE_KEYS):
                    state.setdefault("%s %s" % (hive, key), []).append(line)
    return state


def wineserver(*args):
    subprocess.run(["wineserver", *args], check=False)


def main():
    exe, screenshots = sys.argv[1], sys.argv[2]
    prefix = os.environ["WINEPREFIX"]
    os.makedirs(screenshots, exist_ok=True)
    check = Checks()
    finish = check.finish

    # A Wine desktop left from the tests without a display would keep this
    # program off the X server: start from no Wine process at all.
    wineserver("-k")
    wineserver("-w")
    before = registry_and_files(prefix, os.environ["HOME"])
    log = open(os.path.join(screenshots, "wine.log"), "w")
    env = dict(os.environ, WINEDEBUG="-all")
    env.pop("WINEPATH", None)
    proc = subprocess.Popen(["wine", exe], cwd=os.path.dirname(os.path.abspath(exe)), env=env,
                            stdout=log, stderr=subprocess.STDOUT)
    try:
        def mapped():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "ロマチカ"],
                                 capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
            return out.split()[0] if out.split() else None
        window = wait_until(mapped, 60, 0.1)
        if not check(window is not None, "the window appears"):
            finish()
        check(xdotool("getwindowname", window).strip() == CAPTION, "caption %r" % CAPTION)
        geometry = dict(re.findall(r"(\w+)=(\d+)", xdotool("getwindowgeometry", "--shell", window)))
        origin = (int(geometry["X"]), int(geometry["Y"]))
        size = (int(geometry["WIDTH"]), int(geometry["HEIGHT"]))
        check(size == (px(CLIENT[0]), px(CLIENT[1])), "client area %dx%d" % size)

        def click(place):
            x, y = centre(place)
            xdotool("mousemove", origin[0] + x, origin[1] + y, "click", "1")

        def shot_when(predicate, what, timeout=SETTLE_S):
            """The first screenshot that `predicate` holds for, or the last one taken."""
            last = []

            def take():
                last[:] = [Shot(window)]
                return last[0] if predicate(last[0]) else None
            found = wait_until(take, timeout, 0.1)
            check(found is not None, what)
            return found or last[0]

        # Opened: wait until the window is drawn.
        s = shot_when(lambda s: s(*near(LABEL2, 4, 4)) == TITLE_BACK, "the title's light orange is drawn")
        s.png(os.path.join(screenshots, "opening.png"))
        check(s(4, 4) == FORM_BACK and s(px(7200), px(3000)) == FORM_BACK, "form background light grey")
        check(s.count(LABEL2, is_(TITLE_TEXT)) > 50, "the title's text is green")
        for name, place in (("Text4", TEXT4), ("Text5", TEXT5), ("Text6", TEXT6), ("Text8", TEXT8), ("Text7", TEXT7)):
            check(s.count(place, lambda p: p != DIM_BACK) == 0, "%s empty, grey" % name)
        for name, place in (("Text9", TEXT9), ("Text10", TEXT10)):
            check(s(*near(place, -6, 6)) == WHITE, "%s white" % name)
        # Windows' window colour, white unless the user changed it.
        for name, place in (("Text1", TEXT1), ("Text2", TEXT2), ("Text3", TEXT3), ("Text11", TEXT11)):
            check(s(*near(place, -6, 6)) == WHITE, "%s in the window colour (white)" % name)
        for digit, place in KEYS.items():
            check(s(*near(place, 3, 3)) == KEY_BACK and s.count(place, dark) > 20,
                  "key %d light green with its digit" % digit)
        check(s(*near(LABEL4, 3, 3)) == KEY_BACK, "the inert key light green")
        check(s(*near(LABEL3, 2, 2)) == FORM_BACK, "no rating message (form background in its place)")

        # Start: the title goes, the first four digits show.
        click(COMMAND1)
        started = time.monotonic()
        s = shot_when(lambda s: s(*near(LABEL2, 4, 4)) == FORM_BACK, "Start hides the title")
        check(s.count(TEXT1, dark) > 20 and s.count(TEXT2, dark) > 20, "the current pair shows two digits")
        check(s.count(TEXT5, is_(DIM_TEXT)) > 20 and s.count(TEXT6, is_(DIM_TEXT)) > 20,
              "the two digits after the pair show, light grey on grey")
        check(s.count(TEXT4, is_(DIM_TEXT)) == 0, "no digit before the current one yet")
        check(all(s(*near(place, -6, 6)) == FORM_BACK for place in (TEXT9, TEXT11, TEXT10)),
              "the result boxes are hidden")

        # A key press: its digit moves along the answer row, the strip along by one.
        click(KEYS[5])
        after = shot_when(lambda a: a.count(TEXT7, is_(DIM_TEXT)) > 20, "the answer moves on to the previous answer's box")
        check(after.count(TEXT3, dark) == 0, "the answer box is empty again")
        check(after.box(TEXT1) == s.box(TEXT2), "the second digit of the pair became the first")
        check(after.box(TEXT5) == s.box(TEXT6), "the strip moved along by one")
        check(after.count(TEXT4, is_(DIM_TEXT)) > 20, "the digit before the current one shows")
        click(KEYS[7])
        again = shot_when(lambda a: a.count(TEXT8, is_(DIM_TEXT)) > 20, "a second answer pushes the first one along")
        check(again.box(TEXT8) == after.box(TEXT7), "the first answer moved on unchanged")
        check(again.box(TEXT7) != again.box(TEXT8), "the second answer, another digit, in the previous answer's box")

        # Sixty seconds after Start: results, rating, title; no keypad.
        left = RUN_S - (time.monotonic() - started)
        end = shot_when(lambda e: e(*near(LABEL2, 4, 4)) == TITLE_BACK, "the title is back at the end of the run",
                        left + SETTLE_S)
        check(time.monotonic() - started >= RUN_S - 0.5, "the run lasted %.1f s" % (time.monotonic() - started))
        end.png(os.path.join(screenshots, "after-run.png"))
        check(end(*near(LABEL3, -4, -4)) == RATING_BACK and end.count(LABEL3, dark) > 50,
              "the rating message shows on very light grey")
        check(end(*near(KEYS[0], 3, -3)) == RATING_BACK and end(*near(LABEL4, 3, 3)) == RATING_BACK,
              "the keypad is gone")
        check(end(*near(TEXT9, -6, 6)) == MAGENTA, "calculations per minute on magenta (under 30 right)")
        check(end(*near(TEXT10, -6, 6)) in (WHITE, LIGHT_YELLOW),
              "errors on white (one or none) or light yellow (two)")
        check(end(*near(TEXT11, -6, 6)) == WHITE, "correct answers on white")
        for name, place in (("Text9", TEXT9), ("Text10", TEXT10), ("Text11", TEXT11)):
            check(end.count(place, dark) > 20, "%s shows its result" % name)

        # Quit.
        click(COMMAND2)
        try:
            status = proc.wait(timeout=SETTLE_S)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, "Quit ends the program with exit status %s" % status)
        check(wait_until(lambda: mapped() is None, SETTLE_S, 0.1), "the window is gone")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        wineserver("-k")
        wineserver("-w")
        log.close()

    after_state = registry_and_files(prefix, os.environ["HOME"])
    changed = sorted(k for k in set(before) | set(after_state) if before.get(k) != after_state.get(k))
    check(not changed, "nothing written outside the program's folder%s" % (": " + ", ".join(changed) if changed else ""))
    finish()


if __name__ == "__main__":
    main()
